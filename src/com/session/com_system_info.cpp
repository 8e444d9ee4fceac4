#include "com_system_info.h"

#include <new>

#include "error_reporting.h"
#include "kestrel/sresmanager.h"
#include "plxhelper/wire_object.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CWireObject;

namespace {

constexpr unsigned int kSystemInfoBagId = 248;  // SI_SYSTEM_INFO
constexpr unsigned int kProductId = 252;        // SI_PRODUCT

// The bag of text; the empty bag when the text cannot be read.
void ParseBag(const SWCharString& text, CPropWireObject& bag) {
    try {
        bag.Set(text);
    } catch (const Plxlibhelper400::GenericClientException&) {
        bag.RemoveAll();
    }
}

}  // namespace

// --- CCOMSystemInfoProperty ---

HRESULT CCOMSystemInfoProperty::Init(BSTR name, const VARIANT& value) {
    m_name.Empty();
    if (name) {
        m_name.Attach(SysAllocStringLen(name, SysStringLen(name)));
        if (!m_name.m_str) return E_OUTOFMEMORY;
    }
    return m_value.Copy(&value);
}

STDMETHODIMP CCOMSystemInfoProperty::get_Value(VARIANT* pValue) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CCOMSystemInfoProperty::get_Value");
    if (!pValue) return SDK_REPORT_INVALID_POINTER(pValue);
    VariantInit(pValue);
    const HRESULT hr = VariantCopy(pValue, &m_value);
    SDK_TRACE_OUT(u"CCOMSystemInfoProperty::get_Value", hr);
    return hr;
}

STDMETHODIMP CCOMSystemInfoProperty::get_Name(BSTR* pName) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CCOMSystemInfoProperty::get_Name");
    if (!pName) return SDK_REPORT_INVALID_POINTER(pName);
    *pName = nullptr;
    HRESULT hr = S_OK;
    if (m_name.m_str) {
        *pName = SysAllocStringLen(m_name.m_str, m_name.Length());
        if (!*pName) hr = E_OUTOFMEMORY;
    }
    SDK_TRACE_OUT(u"CCOMSystemInfoProperty::get_Name", hr, TraceStringFromOutBSTR(pName));
    return hr;
}

// --- CComSystemInfoProperties ---

HRESULT CComSystemInfoProperties::Append(BSTR name, const VARIANT& value) {
    ATL::CComObject<CCOMSystemInfoProperty>* element = nullptr;
    HRESULT hr = SComCreateObject(&element);
    if (FAILED(hr) || !element)
        return ReportError(E_OUTOFMEMORY, kMsgSystemInfoElementNotCreated, nullptr, IID_ISSystemInfoProperties);
    element->m_ObjectLocale = m_ObjectLocale;
    element->AddRef();
    hr = element->Init(name, value);
    if (SUCCEEDED(hr)) {
        try {
            const int index = AddElement(element);
            AddNameKey(index, Kestrel400::SWCharStringCI(SWCharString::FromBSTR(name)));
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
    }
    element->Release();
    if (FAILED(hr))
        return ReportError(E_OUTOFMEMORY, kMsgSystemInfoElementNotCreated, nullptr, IID_ISSystemInfoProperties);
    return S_OK;
}

HRESULT CComSystemInfoProperties::Init(const SWCharString& systemInfo, LCID locale) {
    m_ObjectLocale = locale;
    CPropWireObject outer;
    ParseBag(systemInfo, outer);
    SWCharString innerText;
    outer.GetPropString(kSystemInfoBagId, innerText);
    CPropWireObject inner;
    ParseBag(innerText, inner);

    Kestrel400::SIArray<unsigned int> ids;
    inner.GetPropertyArray(ids);
    for (unsigned int id : ids) {
        ATL::CComVariant value;
        if (id == kProductId) {
            int32_t product = 0;
            inner.GetPropLong(id, product);
            ATL::CComVariant number(static_cast<LONG>(product));
            const HRESULT hr = Append(ATL::CComBSTR(kSystemInfoProductIdName), number);
            if (FAILED(hr)) return hr;
            value = Kestrel400::SResManager::LoadStringW(static_cast<unsigned int>(product), 0).c_str();
        } else {
            inner.GetPropVARIANT(id, &value);
        }
        const HRESULT hr = Append(ATL::CComBSTR(CWireObject::LookupProperty(id).c_str()), value);
        if (FAILED(hr)) return hr;
    }
    m_position = 0;
    return S_OK;
}

HRESULT CComSystemInfoProperties::GetIndexFromElementObject(ISSystemInfoProperty*& element, VARIANT& varIndex) {
    BSTR name = nullptr;
    const HRESULT hr = element->get_Name(&name);
    if (FAILED(hr)) return hr;
    VariantClear(&varIndex);
    varIndex.vt = VT_BSTR;
    varIndex.bstrVal = name ? name : SysAllocString(u"");
    return S_OK;
}

HRESULT CreateSystemInfoProperties(const SWCharString& systemInfo, LCID locale,
                                   ISSystemInfoProperties** ppSystemInfoProperties) {
    *ppSystemInfoProperties = nullptr;
    ATL::CComObject<CComSystemInfoProperties>* collection = nullptr;
    HRESULT hr = SComCreateObject(&collection);
    if (FAILED(hr) || !collection) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    collection->AddRef();
    hr = collection->Init(systemInfo, locale);
    if (SUCCEEDED(hr))
        hr = collection->QueryInterface(IID_ISSystemInfoProperties,
                                        reinterpret_cast<void**>(ppSystemInfoProperties));
    collection->Release();
    return hr;
}

HRESULT GetSessionSystemInfoProperties(const SSessionAccess& access,
                                       ISSystemInfoProperties** pSystemInfoProperties) {
    if (!pSystemInfoProperties) return SDK_REPORT_INVALID_POINTER(pSystemInfoProperties);
    *pSystemInfoProperties = nullptr;
    return SessionCallWithRetry(access, true, __FILE__, __LINE__, [&] {
        const SWCharString text = access.infoSession()->GetSystemInfo();
        return CreateSystemInfoProperties(text, access.Locale(), pSystemInfoProperties);
    });
}
