// The service administration object: binding, the parameters road, the
// plug-in's administration object and the commit.
#include "service_admin.h"

#include "com_boundary.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/any_to_variant.h"
#include "scommethodguard.h"
#include "string_conversion.h"
#include "string_enum.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// The size of the service URI buffer, terminator included.
constexpr int URI_SIZE = 512;

void AssertText(const char* file, int line, const SWCharString& text) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(AnsiToSWCharString(file), line, text);
}
#define SA_ASSERT(text) AssertText(__FILE__, __LINE__, SWCharString(text))

SWCharString BSTRToSWCharString(BSTR text) { return text ? SWCharString(text, SysStringLen(text)) : SWCharString(); }

HRESULT Report(unsigned int messageId, HRESULT hr) {
    return ReportPelloranError(CLSID_ServiceAdmin, IID_ISServiceAdmin, messageId, SIMessageParams(), hr);
}

// A value of the server's parameters as a VARIANT; a nested bag has no such
// form and is refused, the VARIANT untouched.
bool AnyToVariant(const CORBA::Any& any, VARIANT* value) {
    KESTREL_ASSERT(value != NULL);
    if (!value) return false;
    const PLX_SeqProperty* nested = nullptr;
    if (any >>= nested) {
        KESTREL_ASSERT(false);
        return false;
    }
    return Plxlibhelper400::sicCORBA_AnyToVARIANT(any, value);
}

}  // namespace

MdCOMServiceAdmin::MdCOMServiceAdmin() = default;

MdCOMServiceAdmin::~MdCOMServiceAdmin() { SDK_TRACE_DESTRUCTOR(this, u"MdCOMServiceAdmin"); }

void MdCOMServiceAdmin::FinalRelease() {
    ReleaseSession();
    SComObjectBase::FinalRelease();
}

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------

HRESULT MdCOMServiceAdmin::SetWorkerObjects(CInfoServiceAdmin* itf, CServer* server_impl,
                                            const SWCharString& prog_id, ISMeridorSession* pSession, LCID locale,
                                            bool firstBinding) {
    if (!server_impl) return SDK_REPORT_INVALID_PARAMETER(pServer);
    if (!pSession) return SDK_REPORT_INVALID_PARAMETER(pSession);
    CServerPtr oldServer;
    CInfoServiceAdminPtr oldWorker;
    {
        SObjectLock lock(this);
        // the connection of the server held so far is gone: its administration
        // objects are not the server's to free any more
        if (!firstBinding && m_pServer) m_pServer->SetFreeOnDestroy(false);
        oldServer = m_pServer;
        oldWorker = m_pWorker;
        m_pServer = CServerPtr::AddRef(server_impl);
        m_pWorker = CInfoServiceAdminPtr::AddRef(itf);
        m_serviceProgId = prog_id;
        if (!m_spSession) m_spSession = pSession;
        m_ObjectLocale = locale;
    }
    return S_OK;  // the old objects are released outside the lock
}

void MdCOMServiceAdmin::SetNames(const SWCharString& serverName, const SWCharString& serviceName) {
    SObjectLock lock(this);
    m_serverName = serverName;
    m_serviceName = serviceName;
}

void MdCOMServiceAdmin::GetNames(SWCharString* serverName, SWCharString* serviceName) const {
    SObjectLock lock(const_cast<MdCOMServiceAdmin*>(this));
    if (serverName) *serverName = m_serverName;
    if (serviceName) *serviceName = m_serviceName;
}

CInfoServiceAdminPtr MdCOMServiceAdmin::ImplWorkerPtr() const {
    CInfoServiceAdminPtr worker;
    {
        SObjectLock lock(const_cast<MdCOMServiceAdmin*>(this));
        worker = m_pWorker;
    }
    if (!worker) SdkRaiseInvalidImplementation("m_pWorker", __FILE__, __LINE__, "Invalid internal m_pWorker");
    return worker;
}

CServerPtr MdCOMServiceAdmin::ImplServerPtr() const {
    CServerPtr server;
    {
        SObjectLock lock(const_cast<MdCOMServiceAdmin*>(this));
        server = m_pServer;
    }
    if (!server) SdkRaiseInvalidImplementation("m_pServer", __FILE__, __LINE__, "Invalid internal m_pServer");
    return server;
}

ATL::CComPtr<ISMeridorSession> MdCOMServiceAdmin::SessionPtr() const {
    SObjectLock lock(const_cast<MdCOMServiceAdmin*>(this));
    return m_spSession;
}

ATL::CComBSTR MdCOMServiceAdmin::ProgIdCopy() const {
    SObjectLock lock(const_cast<MdCOMServiceAdmin*>(this));
    return ATL::CComBSTR(m_serviceProgId.c_str());
}

// ---------------------------------------------------------------------------
// The parameters road
// ---------------------------------------------------------------------------

bool MdCOMServiceAdmin::FetchServerProperty(const SWCharString& name, VARIANT* value) {
    KESTREL_ASSERT(value != NULL);
    CORBA::Any any;
    if (!ImplWorkerPtr()->GetServerProperty(name, any)) return false;
    return AnyToVariant(any, value);
}

bool MdCOMServiceAdmin::StoreServerProperty(const SWCharString& name, const VARIANT* value) {
    KESTREL_ASSERT(value != NULL);
    if (!value) return false;
    return ImplWorkerPtr()->SetServerProperty(name, *value);
}

STDMETHODIMP MdCOMServiceAdmin::get_ServerProperty(BSTR Name, VARIANT* pValue) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_ServerProperty", TraceStringFromBSTR(Name), SDK_TRACE_NOT_STORED);
    HRESULT hr;
    if (!pValue) {
        hr = SdkReportInvalidPointer("value", __FILE__, __LINE__);
    } else {
        hr = SDK_CALL_WITH_RECONNECT(IID_ISServiceAdmin, [&]() -> HRESULT {
            const SWCharString name = BSTRToSWCharString(Name);
            if (FetchServerProperty(name, pValue)) return S_OK;
            SA_ASSERT(name);
            return Report(kMsgUnknownServerProperty, E_INVALIDARG);
        });
    }
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ServerProperty", hr, TraceStringFromBSTR(Name),
                  SDK_TRACE_STORED(hr, TraceStringFromOutVariant(pValue)));
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::put_ServerProperty(BSTR Name, VARIANT value) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::put_ServerProperty", TraceStringFromBSTR(Name), TraceStringFromVariant(&value));
    const HRESULT hr = SDK_CALL_WITH_RECONNECT(IID_ISServiceAdmin, [&]() -> HRESULT {
        if (StoreServerProperty(BSTRToSWCharString(Name), &value)) return S_OK;
        SA_ASSERT(u"Could not set property value");
        return Report(kMsgServerPropertyRefused, E_INVALIDARG);
    });
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::put_ServerProperty", hr, TraceStringFromBSTR(Name),
                  TraceStringFromVariant(&value));
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::SetServerProperty(BSTR Name, VARIANT Value) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::SetServerProperty", TraceStringFromBSTR(Name), TraceStringFromVariant(&Value));
    const HRESULT hr = static_cast<ISServiceAdmin*>(this)->put_ServerProperty(Name, Value);
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::SetServerProperty", hr, TraceStringFromBSTR(Name),
                  TraceStringFromVariant(&Value));
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::get_ServerPropertyNames(ISStringEnum** property_enum) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_ServerPropertyNames", SDK_TRACE_NOT_STORED);
    HRESULT hr;
    if (!property_enum) {
        hr = SDK_REPORT_INVALID_POINTER(property_enum);
    } else {
        *property_enum = nullptr;
        hr = SDK_CALL_WITH_RECONNECT(IID_ISServiceAdmin, [&]() -> HRESULT {
            CInfoServiceAdmin::NameList names;
            if (!ImplWorkerPtr()->GetServerPropertyNames(names)) {
                SA_ASSERT(u"Could not create enumeration object");
                return Report(kMsgNamesNotObtained, E_FAIL);
            }
            return CreateStringEnum(property_enum, names, m_ObjectLocale);
        });
    }
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_ServerPropertyNames", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromOutPointer(property_enum)));
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::RefreshValues() {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::RefreshValues");
    const HRESULT hr = SDK_CALL_WITH_RECONNECT(IID_ISServiceAdmin, [&]() -> HRESULT {
        ImplWorkerPtr()->RefreshValues();
        return S_OK;
    });
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::RefreshValues", hr);
    return hr;
}

STDMETHODIMP MdCOMServiceAdmin::get_MeridorSession(ISMeridorSession** pMdrSession) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_MeridorSession");
    HRESULT hr = S_OK;
    if (!pMdrSession)
        hr = SDK_REPORT_INVALID_POINTER(pMdrSession);
    else
        *pMdrSession = SessionPtr().Detach();
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_MeridorSession", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromOutPointer(pMdrSession)));
    return hr;
}

// ---------------------------------------------------------------------------
// The plug-in's administration object
// ---------------------------------------------------------------------------

STDMETHODIMP MdCOMServiceAdmin::get_AdminObject(ISAdministratable** pAdminObject) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::get_AdminObject");
    HRESULT hr;
    if (!pAdminObject) {
        hr = SDK_REPORT_INVALID_POINTER(pAdminObject);
    } else {
        *pAdminObject = nullptr;
        hr = SDK_COM_BOUNDARY(CLSID_ServiceAdmin, IID_ISServiceAdmin, [&]() -> HRESULT {
            ATL::CComPtr<ISMeridorSession> session = SessionPtr();
            if (!session) return E_POINTER;
            ATL::CComPtr<ISPluginManager> manager;
            HRESULT result = session->get_PluginManager(&manager);
            if (FAILED(result)) return result;
            if (!manager) return E_POINTER;

            VARIANT progId;
            VariantInit(&progId);
            progId.vt = VT_BSTR;
            progId.bstrVal = ProgIdCopy().Detach();
            ATL::CComPtr<IDispatch> plugin;
            result = manager->GetPlugin(progId, &plugin);
            VariantClear(&progId);
            if (SUCCEEDED(result) && plugin)
                result = plugin->QueryInterface(IID_ISAdministratable, reinterpret_cast<void**>(pAdminObject));
            if (FAILED(result) || !plugin || !*pAdminObject) {
                if (*pAdminObject) (*pAdminObject)->Release();
                *pAdminObject = nullptr;
                return Report(kMsgAdminObjectNotObtained, E_FAIL);
            }

            ATL::CComPtr<ISInternalAdminObject> init;
            result = (*pAdminObject)->QueryInterface(IID_ISInternalAdminObject, reinterpret_cast<void**>(&init));
            if (FAILED(result)) return result;
            const CServerPtr server = ImplServerPtr();
            ATL::CComBSTR reference(server->GetServerIOR().c_str());
            char16_t uri[URI_SIZE];
            if (!server->GetServiceURI(uri, URI_SIZE)) {
                SA_ASSERT(u"ImplServerPtr()->GetServiceURI( service_uri, URI_SIZE)");
                uri[0] = 0;
            }
            ATL::CComBSTR serviceUri(uri);
            return init->InitAdminObject(reference, serviceUri, static_cast<ISServiceAdmin*>(this));
        });
    }
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::get_AdminObject", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromOutPointer(pAdminObject)));
    return hr;
}

// ---------------------------------------------------------------------------
// Commit
// ---------------------------------------------------------------------------

STDMETHODIMP MdCOMServiceAdmin::CommitChanges() {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"MdCOMServiceAdmin::CommitChanges");
    const HRESULT hr = SDK_CALL_WITH_RECONNECT(IID_ISServiceAdmin, [&]() -> HRESULT {
        ATL::CComPtr<ISMeridorSession> session = SessionPtr();
        if (!session) return E_POINTER;
        ATL::CComPtr<ISRights> rights;
        HRESULT result = session->get_Rights(&rights);
        if (FAILED(result)) return result;
        if (!rights) return E_POINTER;
        const uint32_t serverId = static_cast<uint32_t>(ImplServerPtr()->GetObjectId());
        ATL::CComBSTR objectId((SWCharString(u"#") + Kestrel400::SWCharStringConv::ToString(serverId)).c_str());
        ATL::CComBSTR kind(kServerObjectKind);
        VmSecStatus status = vmSecUnknown;
        result = rights->CheckBool(kRightAdministerServer, objectId, kind, &status);
        if (FAILED(result)) return result;
        if (status != vmSecGranted) return Report(kMsgCommitNotGranted, kCommitNotGranted);

        if (m_spRuduZadar && m_spServerObject && m_spServerQueryResult) return CommitServerObject();
        ImplWorkerPtr()->Commit();  // a commit before any read sends nothing
        return S_OK;
    });
    SDK_TRACE_OUT(u"MdCOMServiceAdmin::CommitChanges", hr);
    return hr;
}
