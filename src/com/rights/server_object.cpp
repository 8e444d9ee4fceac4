// The repository road of the service administration object: the server's
// object in the repository, the metrics of this service in it, the server's
// configured services and container, and their commit.
//
// Each of these is loaded once and kept for the object's life; only
// put_ServerObject and put_ConfiguredServices replace what is held. A
// reconnect of the session leaves all of it in place.
#include <cstdio>

#include "com_boundary.h"
#include "error_reporting.h"
#include "plxhelper/property_names.h"
#include "plxhelper/service_names.h"
#include "property_helper.h"
#include "repository_service_report.h"
#include "scommethodguard.h"
#include "service_admin.h"
#include "string_enum.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::NativeChar_Services;

namespace {

const char16_t kServerQueryText[] =
    u"select SI_METRICS,SI_HOSTED_SERVICES,SI_CONFIGURED_CONTAINERS,SI_FRIENDLY_NAME from CI_SYSTEMOBJS "
    u"where SI_KIND = 'Server' and SI_ID = ";

VARIANT Ordinal(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// The object a VARIANT entry holds (one reference), or null when it holds none.
IUnknown* EntryObject(const VARIANT& entry) {
    IUnknown* object = nullptr;
    if (entry.vt == VT_DISPATCH)
        object = entry.pdispVal;
    else if (entry.vt == VT_UNKNOWN)
        object = entry.punkVal;
    if (object) object->AddRef();
    return object;
}

// The service entry whose metrics belong to a service: the cache and page
// servers keep theirs under the older service names.
SWCharString MetricsEntryName(const SWCharString& serviceName) {
    if (Kestrel400::CompareNoCase(serviceName.str(), NativeChar_Services::PLXa_CacheServerServiceAdmin) == 0)
        return SWCharString(NativeChar_Services::PLXa_Talvo21CacheServiceAdmin);
    if (Kestrel400::CompareNoCase(serviceName.str(), NativeChar_Services::PLXa_PageServerServiceAdmin) == 0)
        return SWCharString(NativeChar_Services::PLXa_Talvo21ProcServiceAdmin);
    return serviceName;
}

bool SameText(BSTR a, BSTR b) {
    const UINT length = SysStringLen(a);
    if (length != SysStringLen(b)) return false;
    for (UINT i = 0; i < length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

std::vector<LONG> SafeArrayToIds(SAFEARRAY* array) {
    std::vector<LONG> ids;
    LONG lower = 0, upper = -1;
    VARTYPE vt = VT_EMPTY;
    if (!array || FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) ||
        FAILED(SafeArrayGetVartype(array, &vt)))
        return ids;
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        if (vt == VT_VARIANT) {
            if (FAILED(SafeArrayGetElement(array, &i, &element))) continue;
        } else {
            // the element's bytes go into the value part of a VARIANT of that type
            if (FAILED(SafeArrayGetElement(array, &i, &element.lVal))) continue;
            element.vt = vt;
        }
        if (SUCCEEDED(VariantChangeType(&element, &element, 0, VT_I4))) ids.push_back(element.lVal);
        VariantClear(&element);
    }
    return ids;
}

SWCharString MdCOMServiceAdmin::ServerObjectQuery(int32_t serverId) {
    char number[20];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(serverId));
    SWCharString query(kServerQueryText);
    for (const char* p = number; *p; ++p) query += static_cast<char16_t>(*p);
    return query;
}

HRESULT MdCOMServiceAdmin::GetRuduZadar(ISRuduZadarService** pISRuduzadar) {
    if (!pISRuduzadar) return SDK_REPORT_INVALID_POINTER(pISRuduzadar);
    if (m_spRuduZadar) return m_spRuduZadar.CopyTo(pISRuduzadar);
    ATL::CComPtr<ISMeridorSession> session = SessionPtr();
    if (!session) return E_FAIL;
    ATL::CComBSTR cms(u"");
    ATL::CComBSTR service(NativeChar_Services::PLXi_IRuduZadar);
    ATL::CComPtr<IDispatch> object;
    HRESULT hr = session->get_Service(cms, service, &object);
    if (FAILED(hr)) return ReportRepositoryServiceNotCreated(hr);
    if (!object) return ReportRepositoryServiceNotCreated(E_FAIL);
    ATL::CComPtr<ISRuduZadarService> ruduZadar;
    hr = object->QueryInterface(IID_ISRuduZadarService, reinterpret_cast<void**>(&ruduZadar));
    if (FAILED(hr)) return ReportRepositoryServiceWithoutInterface(hr);
    if (!ruduZadar) return ReportRepositoryServiceWithoutInterface(E_FAIL);
    m_spRuduZadar = ruduZadar;
    return m_spRuduZadar.CopyTo(pISRuduzadar);
}

STDMETHODIMP MdCOMServiceAdmin::get_ServerObject(IDispatch** ppISServer) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_ServerObject");
    if (!ppISServer) {
        const HRESULT hr = SdkReportInvalidPointer("pIServer", __FILE__, __LINE__);
        SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ServerObject", hr, SDK_TRACE_NOT_STORED);
        return hr;
    }
    *ppISServer = nullptr;
    HRESULT hr = S_OK;
    if (!m_spServerObject) {
        ATL::CComPtr<ISRuduZadarService> ruduZadar;
        if (FAILED(GetRuduZadar(&ruduZadar))) {
            SDK_TRACE_EXIT(this, u"MdCOMServiceAdmin::get_ServerObject GetRuduzadar failed", E_FAIL,
                           TraceStringFromPointer(ruduZadar.p));
            return E_FAIL;
        }
        int32_t serverId = 0;
        hr = SDK_COM_BOUNDARY(CLSID_ServiceAdmin, IID_ISServiceAdmin, [&]() -> HRESULT {
            serverId = ImplServerPtr()->GetObjectId();
            return S_OK;
        });
        if (FAILED(hr)) return hr;
        ATL::CComBSTR query(ServerObjectQuery(serverId).c_str());
        ATL::CComPtr<IDispatch> found;
        hr = ruduZadar->Query(query, &found);
        if (SUCCEEDED(hr) && !found) hr = E_FAIL;
        m_spServerQueryResult.Release();
        if (SUCCEEDED(hr))
            hr = found->QueryInterface(IID_ISInfoObjectCollection, reinterpret_cast<void**>(&m_spServerQueryResult));
        if (FAILED(hr)) {
            SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ServerObject", hr, SDK_TRACE_NOT_STORED);
            return hr;
        }
        LONG count = 0;
        if (FAILED(m_spServerQueryResult->get_Count(&count)) || count <= 0) {
            SDK_TRACE_EXIT(this, u"MdCOMServiceAdmin::get_ServerObject get_Count returned 0", E_FAIL,
                           TraceStringFromLong(count));
            return E_FAIL;
        }
        ATL::CComPtr<IDispatch> item;
        hr = m_spServerQueryResult->get_Item(Ordinal(1), &item);
        if (SUCCEEDED(hr) && !item) hr = E_FAIL;
        if (FAILED(hr)) {
            SDK_TRACE_EXIT(this, u"MdCOMServiceAdmin::get_ServerObject get_Item failed ", hr);
            return hr;
        }
        hr = item->QueryInterface(IID_ISInfoObject, reinterpret_cast<void**>(&m_spServerObject));
        if (SUCCEEDED(hr)) PopulateMetrics();  // the metrics are not needed for the object
    }
    if (m_spServerObject) hr = m_spServerObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppISServer));
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ServerObject", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromOutPointer(ppISServer)));
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::put_ServerObject(IDispatch* pIServer) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::put_ServerObject");
    if (!pIServer) return SdkReportInvalidPointer("pIServer", __FILE__, __LINE__);
    m_spServerObject.Release();
    return pIServer->QueryInterface(IID_ISInfoObject, reinterpret_cast<void**>(&m_spServerObject));
}

// ---------------------------------------------------------------------------
// Metrics
// ---------------------------------------------------------------------------

HRESULT MdCOMServiceAdmin::PopulateMetrics() {
    if (!m_spServerObject) return E_FAIL;
    ATL::CComPtr<ISProperties> bag;
    HRESULT hr = m_spServerObject->get_Properties(&bag);
    if (FAILED(hr)) return hr;
    if (!bag) return E_FAIL;
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(Plxlibhelper400::WP_SI_METRICS_W);
    ATL::CComPtr<ISProperty> property;
    hr = bag->get_Item(name, &property);
    VariantClear(&name);
    if (FAILED(hr)) return hr;
    if (!property) return E_FAIL;
    ATL::CComPtr<IDispatch> nested;
    hr = property->get_Properties(&nested);
    if (FAILED(hr)) return hr;
    if (!nested) return E_FAIL;
    ATL::CComPtr<ISMetricsBag> services;
    if (FAILED(nested->QueryInterface(IID_ISMetricsBag, reinterpret_cast<void**>(&services))) || !services)
        return E_FAIL;
    hr = services->SetCountName(ATL::CComBSTR(Plxlibhelper400::WP_SI_TOTAL_T), ATL::CComBSTR(u""));
    if (FAILED(hr)) return hr;

    LONG count = 0;
    hr = services->get_Count(&count);
    const SWCharString target = MetricsEntryName(m_serviceName);
    for (LONG i = 1; i <= count && hr == S_OK; ++i) {
        VARIANT entry;
        VariantInit(&entry);
        hr = services->get_Item(Ordinal(i), &entry);
        if (FAILED(hr)) return hr;
        ATL::CComPtr<IUnknown> object;
        object.Attach(EntryObject(entry));
        VariantClear(&entry);
        if (!object) continue;
        CPropertiesHelper service;
        hr = service.Attach(object);
        if (FAILED(hr)) return hr;
        SWCharString serviceName;
        if (!service.GetPropertyString(SWCharString(Plxlibhelper400::WP_SI_NAME_W), &serviceName)) return E_FAIL;
        CPropertiesHelper metrics;
        if (!service.GetOrAddPropertyBag(SWCharString(Plxlibhelper400::WP_SI_METRICS_W), &metrics)) return E_FAIL;
        if (Kestrel400::CompareNoCase(serviceName.str(), target.str()) == 0) {
            if (!m_metrics.empty()) return S_OK;
            IDispatch* metricsBag = metrics.GetBag();
            return FillMetricsInfo(&metricsBag);
        }
    }
    return hr;
}

HRESULT MdCOMServiceAdmin::FillMetricsInfo(IDispatch** ptrMetricsBag) {
    if (!ptrMetricsBag || !*ptrMetricsBag) return SDK_REPORT_INVALID_PARAMETER(ptrMetricsBag);
    ATL::CComPtr<ISMetricsBag> metrics;
    if (FAILED((*ptrMetricsBag)->QueryInterface(IID_ISMetricsBag, reinterpret_cast<void**>(&metrics))) || !metrics)
        return E_FAIL;
    metrics->SetCountName(ATL::CComBSTR(Plxlibhelper400::WP_SI_TOTAL_W), ATL::CComBSTR(u""));
    LONG count = 0;
    HRESULT hr = metrics->get_Count(&count);
    for (LONG i = 1; i <= count; ++i) {
        VARIANT entry;
        VariantInit(&entry);
        hr = metrics->get_Item(Ordinal(i), &entry);
        if (FAILED(hr)) return hr;
        ATL::CComPtr<IUnknown> object;
        object.Attach(EntryObject(entry));
        VariantClear(&entry);
        if (!object) continue;
        ATL::CComPtr<IDispatch> properties;
        if (FAILED(object->QueryInterface(IID_ISProperties, reinterpret_cast<void**>(&properties)))) continue;
        SWCharString name, value;
        hr = GetIndividualMetricFromPropertyBag(&properties.p, &name, &value);
        if (SUCCEEDED(hr)) m_metrics[name] = value;
    }
    return hr;
}

HRESULT MdCOMServiceAdmin::GetIndividualMetricFromPropertyBag(IDispatch** entry, SWCharString* name,
                                                              SWCharString* value) {
    if (!entry || !*entry || !name || !value) return E_FAIL;
    CPropertiesHelper metric;
    const HRESULT hr = metric.Attach(*entry);
    if (FAILED(hr)) return hr;
    SWCharString metricName, metricValue;
    if (!metric.GetPropertyString(SWCharString(Plxlibhelper400::WP_SI_NAME_W), &metricName)) return E_FAIL;
    if (!metric.GetPropertyString(SWCharString(u"SI_VALUE"), &metricValue)) return E_FAIL;
    *name = metricName;
    *value = metricValue;
    return S_OK;
}

STDMETHODIMP MdCOMServiceAdmin::get_Metric(BSTR Name, VARIANT* pValue) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_Metric", TraceStringFromBSTR(Name), SDK_TRACE_NOT_STORED);
    HRESULT hr = S_OK;
    if (!pValue) {
        hr = SdkReportInvalidPointer("value", __FILE__, __LINE__);
        SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_Metric", hr, TraceStringFromBSTR(Name));
        return hr;
    }
    if (!m_spServerObject) {
        ATL::CComPtr<IDispatch> server;
        hr = static_cast<ISServiceAdmin*>(this)->get_ServerObject(&server);
        if (SUCCEEDED(hr) && !server) hr = E_FAIL;
        if (FAILED(hr)) {
            SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_Metric", hr, TraceStringFromBSTR(Name));
            return hr;
        }
    }
    const auto found = m_metrics.find(Name ? SWCharString(Name, SysStringLen(Name)) : SWCharString());
    if (found == m_metrics.end()) {
        SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_Metric", E_FAIL, TraceStringFromBSTR(Name));
        return E_FAIL;
    }
    VariantInit(pValue);
    pValue->vt = VT_BSTR;
    pValue->bstrVal = SysAllocStringLen(found->second.c_str(), static_cast<UINT>(found->second.length()));
    if (!pValue->bstrVal) {
        pValue->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
    }
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_Metric", S_OK, TraceStringFromBSTR(Name), TraceStringFromOutVariant(pValue));
    return S_OK;
}

STDMETHODIMP MdCOMServiceAdmin::get_MetricNames(ISStringEnum** property_enum) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_MetricNames", SDK_TRACE_NOT_STORED);
    HRESULT hr;
    if (!property_enum) {
        hr = SDK_REPORT_INVALID_POINTER(property_enum);
    } else {
        *property_enum = nullptr;
        hr = SDK_COM_BOUNDARY(CLSID_ServiceAdmin, IID_ISServiceAdmin, [&]() -> HRESULT {
            std::vector<SWCharString> names;
            for (const auto& metric : m_metrics) names.push_back(metric.first);
            return CreateStringEnum(property_enum, names, m_ObjectLocale);
        });
    }
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_MetricNames", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromOutPointer(property_enum)));
    return hr;
}

// ---------------------------------------------------------------------------
// The server plug-in: kind, configured services, container
// ---------------------------------------------------------------------------

STDMETHODIMP MdCOMServiceAdmin::get_ServerKind(BSTR* pKind) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_ServerKind", SDK_TRACE_NOT_STORED);
    HRESULT hr;
    if (!pKind) {
        hr = SDK_REPORT_INVALID_POINTER(pKind);
    } else if (m_spServerObject) {
        ATL::CComPtr<ISServerPlugin> plugin;
        hr = m_spServerObject->QueryInterface(IID_ISServerPlugin, reinterpret_cast<void**>(&plugin));
        hr = (SUCCEEDED(hr) && plugin) ? plugin->get_ServerKind(pKind) : E_FAIL;
    } else {
        hr = SDK_COM_BOUNDARY(CLSID_ServiceAdmin, IID_ISServiceAdmin, [&]() -> HRESULT {
            const SWCharString kind = ImplServerPtr()->GetServerKind();
            *pKind = SysAllocStringLen(kind.c_str(), static_cast<UINT>(kind.length()));
            return *pKind ? S_OK : E_OUTOFMEMORY;
        });
    }
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ServerKind", hr, SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(pKind)));
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::get_ConfiguredServices(IDispatch** ptrIDispConfiguredServices) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_ConfiguredServices");
    const HRESULT hr = [&]() -> HRESULT {
        if (!ptrIDispConfiguredServices) return SDK_REPORT_INVALID_POINTER(ptrIDispConfiguredServices);
        *ptrIDispConfiguredServices = nullptr;
        if (!m_spConfiguredServices) {
            ATL::CComPtr<IDispatch> server;
            HRESULT result = static_cast<ISServiceAdmin*>(this)->get_ServerObject(&server);
            if (FAILED(result)) return result;
            if (!server) return E_FAIL;
            ATL::CComPtr<ISServerPlugin> plugin;
            result = server->QueryInterface(IID_ISServerPlugin, reinterpret_cast<void**>(&plugin));
            if (FAILED(result)) return result;
            ATL::CComPtr<IDispatch> services;
            result = plugin->get_ConfiguredServices(&services);
            if (FAILED(result)) return result;
            if (!services) return E_FAIL;
            result = services->QueryInterface(IID_ISConfiguredServices,
                                              reinterpret_cast<void**>(&m_spConfiguredServices));
            if (FAILED(result)) return result;
        }
        return m_spConfiguredServices->QueryInterface(IID_IDispatch,
                                                      reinterpret_cast<void**>(ptrIDispConfiguredServices));
    }();
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ConfiguredServices", hr);
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::put_ConfiguredServices(IDispatch* ptrIDispConfiguredServices) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::put_ConfiguredServices");
    HRESULT hr;
    if (!ptrIDispConfiguredServices) {
        hr = SDK_REPORT_INVALID_PARAMETER(ptrIDispConfiguredServices);
    } else {
        m_spConfiguredServices.Release();
        hr = ptrIDispConfiguredServices->QueryInterface(IID_ISConfiguredServices,
                                                        reinterpret_cast<void**>(&m_spConfiguredServices));
    }
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::put_ConfiguredServices", hr);
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::get_Container(IDispatch** ppIConfiguredContainer) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_Container");
    const HRESULT hr = [&]() -> HRESULT {
        if (!ppIConfiguredContainer) return SDK_REPORT_INVALID_POINTER(ppIConfiguredContainer);
        *ppIConfiguredContainer = nullptr;
        ATL::CComPtr<IDispatch> server;
        HRESULT result = static_cast<ISServiceAdmin*>(this)->get_ServerObject(&server);
        if (FAILED(result)) return result;
        ATL::CComPtr<ISServerPlugin> plugin;
        if (server) result = server->QueryInterface(IID_ISServerPlugin, reinterpret_cast<void**>(&plugin));
        // a server object that is no server plug-in has no container: a
        // failure, never a success without an object
        if (FAILED(result) || !plugin) return FAILED(result) ? result : E_NOINTERFACE;
        if (!m_spContainer) {
            result = plugin->get_ConfiguredContainers(&m_spContainer);
            if (FAILED(result)) return result;
        }
        ATL::CComPtr<IDispatch> container;
        result = plugin->get_Container(&container);
        if (FAILED(result)) return result;
        if (!container) return E_FAIL;
        return container->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppIConfiguredContainer));
    }();
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_Container", hr);
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::get_ServiceConfigProperties(BSTR bstrCUID, IDispatch** ppIServiceConfigProperties) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_ServiceConfigProperties", TraceStringFromBSTR(bstrCUID));
    const HRESULT hr = [&]() -> HRESULT {
        if (!bstrCUID) return SDK_REPORT_INVALID_POINTER(bstrCUID);
        if (!ppIServiceConfigProperties) return SDK_REPORT_INVALID_POINTER(ppIServiceConfigProperties);
        *ppIServiceConfigProperties = nullptr;
        ATL::CComPtr<IDispatch> held;
        HRESULT result = static_cast<ISServiceAdmin*>(this)->get_ConfiguredServices(&held);
        if (FAILED(result) || !held) return FAILED(result) ? result : E_FAIL;
        ATL::CComPtr<ISConfiguredServices> services;
        result = held->QueryInterface(IID_ISConfiguredServices, reinterpret_cast<void**>(&services));
        if (FAILED(result) || !services) return FAILED(result) ? result : E_FAIL;
        VARIANT idsValue;
        VariantInit(&idsValue);
        result = services->get_IDs(&idsValue);
        if (FAILED(result)) return result;
        const std::vector<LONG> ids = (idsValue.vt & VT_ARRAY) && !(idsValue.vt & VT_BYREF)
                                          ? SafeArrayToIds(idsValue.parray)
                                          : std::vector<LONG>();
        VariantClear(&idsValue);
        for (const LONG id : ids) {
            ATL::CComPtr<IDispatch> service;
            if (FAILED(services->get_Item(id, &service)) || !service) continue;
            ATL::CComPtr<ISServiceConfiguration> configuration;
            if (FAILED(service->QueryInterface(IID_ISServiceConfiguration,
                                               reinterpret_cast<void**>(&configuration))) ||
                !configuration)
                continue;
            ATL::CComBSTR cuid;
            if (FAILED(configuration->get_CUID(&cuid)) || !SameText(cuid, bstrCUID)) continue;
            ATL::CComPtr<IDispatch> properties;
            result = configuration->get_ConfigProperties(&properties);
            if (SUCCEEDED(result) && properties)
                result =
                    properties->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppIServiceConfigProperties));
            return result;
        }
        return E_FAIL;  // no ids, or no service of that CUID
    }();
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ServiceConfigProperties", hr, TraceStringFromBSTR(bstrCUID),
                  SDK_TRACE_STORED(hr, TraceStringFromOutPointer(ppIServiceConfigProperties)));
    return hr;
}

// ---------------------------------------------------------------------------
// The commit of the repository road
// ---------------------------------------------------------------------------

HRESULT MdCOMServiceAdmin::CommitServerObject() {
    if (!m_spConfiguredServices && !m_spContainer) return E_FAIL;  // nothing to commit
    if (m_spConfiguredServices) m_spConfiguredServices->Save();
    if (m_spContainer) {
        ATL::CComPtr<ISConfiguredContainers> containers;
        if (SUCCEEDED(m_spContainer->QueryInterface(IID_ISConfiguredContainers, reinterpret_cast<void**>(&containers))) &&
            containers)
            containers->Save();
    }
    m_spServerObject->PrepareCommit();
    ATL::CComPtr<IDispatch> object;
    if (SUCCEEDED(m_spServerObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object))))
        m_spServerQueryResult->MarkChanged(object);
    ATL::CComPtr<IDispatch> collection;
    HRESULT hr = m_spServerQueryResult->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&collection));
    if (SUCCEEDED(hr)) hr = m_spRuduZadar->Commit(collection);
    if (FAILED(hr)) SDK_TRACE_OUT(u"MdCOMServiceAdmin::CommitChanges", hr);
    return hr;
}
