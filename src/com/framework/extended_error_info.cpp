// The extended error object.
#include "extended_error_info.h"

#include "kestrel/sassert.h"
#include "trace_macros.h"

namespace {

void AssertPointer(const char* file, int line, const char* name) {
    if (Kestrel400::ShouldAssert())
        Kestrel400::SAssert(Kestrel400::SWCharString(file), line,
                            Kestrel400::SWCharString(u"Invalid pointer ") + Kestrel400::SWCharString(name));
}

// A copy of text for the caller: null stays null; E_OUTOFMEMORY when the copy
// could not be made.
HRESULT CopyText(BSTR text, BSTR* out) {
    *out = nullptr;
    if (!text) return S_OK;
    *out = SysAllocStringLen(text, SysStringLen(text));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The setters' copy: the text up to its first NUL.
HRESULT ReplaceText(BSTR* member, const OLECHAR* text) {
    BSTR copy = SysAllocString(text ? text : u"");
    if (!copy) return E_OUTOFMEMORY;
    SysFreeString(*member);
    *member = copy;
    return S_OK;
}

}  // namespace

CPelloranErrorInfo::CPelloranErrorInfo()
    : m_interfaceGuid(nullptr),
      m_source(nullptr),
      m_errorStrings(nullptr),
      m_message(nullptr),
      m_discriminant(vmSupplErrNotUsed) {
    VariantInit(&m_batchInfo);
}

CPelloranErrorInfo::~CPelloranErrorInfo() {
    VariantClear(&m_batchInfo);
    SysFreeString(m_interfaceGuid);
    SysFreeString(m_source);
    SysFreeString(m_message);
    if (m_errorStrings) m_errorStrings->Release();
}

STDMETHODIMP CPelloranErrorInfo::get_InterfaceGUID(BSTR* pGUID) {
    if (!pGUID) {
        AssertPointer(__FILE__, __LINE__, "pGUID");
        return E_POINTER;
    }
    return CopyText(m_interfaceGuid, pGUID);
}

STDMETHODIMP CPelloranErrorInfo::get_Source(BSTR* pBstrSource) {
    if (!pBstrSource) return E_POINTER;
    return CopyText(m_source, pBstrSource);
}

STDMETHODIMP CPelloranErrorInfo::get_ErrorStringsEnum(ISErrorStringsEnum** ppErrorStringsEnum) {
    if (!ppErrorStringsEnum) {
        AssertPointer(__FILE__, __LINE__, "ppErrorStringsEnum");
        return E_POINTER;
    }
    *ppErrorStringsEnum = m_errorStrings;
    if (m_errorStrings) m_errorStrings->AddRef();
    return S_OK;
}

STDMETHODIMP CPelloranErrorInfo::get_MsgString(BSTR* pBstrMsgString) {
    if (!pBstrMsgString) {
        AssertPointer(__FILE__, __LINE__, "pBstrMsgString");
        return E_POINTER;
    }
    return CopyText(m_message, pBstrMsgString);
}

STDMETHODIMP CPelloranErrorInfo::get_Discriminant(VmSupplErrDiscr* pSED) {
    if (!pSED) {
        AssertPointer(__FILE__, __LINE__, "pSED");
        return E_POINTER;
    }
    *pSED = static_cast<VmSupplErrDiscr>(m_discriminant);
    return S_OK;
}

// Supplemental information is only the object itself (undefined or not used);
// batch information (and any other value, compared unsigned) is refused.
STDMETHODIMP CPelloranErrorInfo::get_SupplErrInfo(IDispatch** ppSupplErrInfo) {
    if (!ppSupplErrInfo) {
        AssertPointer(__FILE__, __LINE__, "ppSupplErrInfo");
        return E_POINTER;
    }
    *ppSupplErrInfo = nullptr;
    if (static_cast<ULONG>(m_discriminant) > static_cast<ULONG>(vmSupplErrNotUsed)) {
        if (Kestrel400::ShouldAssert())
            Kestrel400::SAssert(__FILE__, __LINE__, "m_discriminant <= vmSupplErrNotUsed",
                                "batch error information is not supported");
        return E_FAIL;
    }
    return _InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppSupplErrInfo));
}

STDMETHODIMP CPelloranErrorInfo::get_FailedItems(VARIANT*) { return E_NOTIMPL; }

STDMETHODIMP CPelloranErrorInfo::get_FailureCodes(VARIANT*) { return E_NOTIMPL; }

STDMETHODIMP CPelloranErrorInfo::get_UntriedItems(VARIANT*) { return E_NOTIMPL; }

STDMETHODIMP CPelloranErrorInfo::MessageForErrorCode(LONG FailureCode, BSTR* pMessage) {
    SDK_TRACE_IN(u"CPelloranErrorInfo::MessageForErrorCode", TraceStringFromLong(FailureCode),
                 SDK_TRACE_NOT_STORED);
    HRESULT hr = E_POINTER;
    if (pMessage) hr = CopyText(m_message, pMessage);
    SDK_TRACE_OUT(u"CPelloranErrorInfo::MessageForErrorCode", hr, TraceStringFromLong(FailureCode),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(pMessage)));
    return hr;
}

STDMETHODIMP CPelloranErrorInfo::SetInterfaceGUID(VARIANT guid) {
    if (guid.vt == VT_BSTR) return ReplaceText(&m_interfaceGuid, guid.bstrVal);
    if (guid.vt != VT_BYREF || !guid.byref) return E_INVALIDARG;
    OLECHAR text[40] = {};
    if (StringFromGUID2(*static_cast<const GUID*>(guid.byref), text, 40) <= 0) return E_INVALIDARG;
    return ReplaceText(&m_interfaceGuid, text);
}

STDMETHODIMP CPelloranErrorInfo::SetSource(BSTR source) {
    if (!source) return E_POINTER;
    return ReplaceText(&m_source, source);
}

STDMETHODIMP CPelloranErrorInfo::SetErrorStringsEnum(ISErrorStringsEnum* pErrorStringsEnum) {
    if (!pErrorStringsEnum) return E_POINTER;
    pErrorStringsEnum->AddRef();
    if (m_errorStrings) m_errorStrings->Release();
    m_errorStrings = pErrorStringsEnum;
    return S_OK;
}

STDMETHODIMP CPelloranErrorInfo::SetMsgString(BSTR msgString) {
    if (!msgString) return E_POINTER;
    return ReplaceText(&m_message, msgString);
}

STDMETHODIMP CPelloranErrorInfo::SetDiscriminant(LONG discriminant) {
    m_discriminant = discriminant;
    return S_OK;
}

// Copied aside first, so that a value sharing its contents with the one held
// (a copy onto itself) is never freed before it is read.
STDMETHODIMP CPelloranErrorInfo::SetBatchInfo(VARIANT batchInfo) {
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &batchInfo);
    if (FAILED(hr)) return hr;
    VariantClear(&m_batchInfo);
    m_batchInfo = copy;
    return S_OK;
}
