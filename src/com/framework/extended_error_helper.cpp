// The extended error helper.
#include "extended_error_helper.h"

#include "atl/com_ptr.h"
#include "extended_error_info.h"
#include "kestrel/sassert.h"

namespace {

// Fills the new object from the thread's error object, stopping at the first
// failure.
HRESULT Fill(ISCreateExtendedErrorInfo* create, IErrorInfo* error) {
    BSTR description = nullptr;
    BSTR source = nullptr;
    GUID guid = GUID_NULL;
    HRESULT hr = error->GetDescription(&description);
    if (SUCCEEDED(hr)) {
        BSTR empty = description ? nullptr : SysAllocString(u"");
        hr = description || empty ? create->SetMsgString(description ? description : empty) : E_OUTOFMEMORY;
        SysFreeString(empty);
    }
    if (SUCCEEDED(hr)) hr = create->SetDiscriminant(vmSupplErrNotUsed);
    if (SUCCEEDED(hr)) {
        VARIANT none;
        VariantInit(&none);
        hr = create->SetBatchInfo(none);
    }
    if (SUCCEEDED(hr)) hr = error->GetGUID(&guid);
    if (SUCCEEDED(hr)) {
        VARIANT byReference;
        VariantInit(&byReference);
        byReference.vt = VT_BYREF;
        byReference.byref = &guid;
        hr = create->SetInterfaceGUID(byReference);
    }
    if (SUCCEEDED(hr)) hr = error->GetSource(&source);
    if (SUCCEEDED(hr)) {
        BSTR empty = source ? nullptr : SysAllocString(u"");
        hr = source || empty ? create->SetSource(source ? source : empty) : E_OUTOFMEMORY;
        SysFreeString(empty);
    }
    SysFreeString(description);
    SysFreeString(source);
    return hr;
}

}  // namespace

STDMETHODIMP CPelloranErrorHelper::GetMeridorError(ISExtendedErrorInfo** ppExtendedErrorInfo) {
    if (!ppExtendedErrorInfo) {
        if (Kestrel400::ShouldAssert())
            Kestrel400::SAssert(__FILE__, __LINE__, "Invalid pointer ppExtendedErrorInfo");
        return E_POINTER;
    }
    *ppExtendedErrorInfo = nullptr;

    ATL::CComObject<CPelloranErrorInfo>* object = nullptr;
    HRESULT hr = SComCreateObject(&object);
    if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    object->m_ObjectLocale = m_ObjectLocale;
    hr = object->QueryInterface(IID_ISExtendedErrorInfo, reinterpret_cast<void**>(ppExtendedErrorInfo));
    if (FAILED(hr)) {
        *ppExtendedErrorInfo = nullptr;
        delete object;  // no reference was taken
        return hr;
    }

    IErrorInfo* error = nullptr;
    hr = GetErrorInfo(0, &error);
    if (hr == S_OK && error) {
        hr = Fill(static_cast<ISCreateExtendedErrorInfo*>(object), error);
        error->Release();
    } else if (SUCCEEDED(hr)) {
        return S_FALSE;  // no error on the thread: the empty object
    }
    if (FAILED(hr)) {
        (*ppExtendedErrorInfo)->Release();
        *ppExtendedErrorInfo = nullptr;
    }
    return hr;
}

STDMETHODIMP CPelloranErrorHelper::PrivateNotImplemented(LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG,
                                                         LONG) {
    return E_NOTIMPL;
}
