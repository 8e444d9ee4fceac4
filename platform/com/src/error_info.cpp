// Error objects: the standard object made by CreateErrorInfo and the one error
// object each thread holds.
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "comrt/activation.h"
#include "comrt/bstr.h"
#include "comrt/errorinfo.h"
#include "kernel_text.h"

namespace {

// One object answering ICreateErrorInfo (to fill it) and IErrorInfo (to read
// it); free-threaded, with the free-threaded marshaler aggregated.
class ErrorInfo final : public ICreateErrorInfo, public IErrorInfo {
public:
    HRESULT Init() { return CoCreateFreeThreadedMarshaler(static_cast<ICreateErrorInfo*>(this), &m_marshaler); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICreateErrorInfo)) {
            *ppv = static_cast<ICreateErrorInfo*>(this);
        } else if (IsEqualIID(riid, IID_IErrorInfo)) {
            *ppv = static_cast<IErrorInfo*>(this);
        } else if (IsEqualIID(riid, IID_IMarshal) && m_marshaler) {
            return m_marshaler->QueryInterface(riid, ppv);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }

    // ICreateErrorInfo
    STDMETHODIMP SetGUID(REFGUID rguid) override {
        std::lock_guard lock(m_lock);
        m_guid = rguid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR szSource) override { return SetText(m_source, szSource); }
    STDMETHODIMP SetDescription(LPOLESTR szDescription) override { return SetText(m_description, szDescription); }
    STDMETHODIMP SetHelpFile(LPOLESTR szHelpFile) override { return SetText(m_helpFile, szHelpFile); }
    STDMETHODIMP SetHelpContext(DWORD dwHelpContext) override {
        std::lock_guard lock(m_lock);
        m_helpContext = dwHelpContext;
        return S_OK;
    }

    // IErrorInfo
    STDMETHODIMP GetGUID(GUID* pGUID) override {
        if (!pGUID) return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        *pGUID = m_guid;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* pBstrSource) override { return GetText(m_source, pBstrSource); }
    STDMETHODIMP GetDescription(BSTR* pBstrDescription) override { return GetText(m_description, pBstrDescription); }
    STDMETHODIMP GetHelpFile(BSTR* pBstrHelpFile) override { return GetText(m_helpFile, pBstrHelpFile); }
    STDMETHODIMP GetHelpContext(DWORD* pdwHelpContext) override {
        if (!pdwHelpContext) return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        *pdwHelpContext = m_helpContext;
        return S_OK;
    }

private:
    ~ErrorInfo() {
        if (m_marshaler) m_marshaler->Release();
    }

    using Text = std::optional<std::u16string>;

    HRESULT SetText(Text& field, LPCOLESTR text) {
        try {
            Text value;
            if (text) value.emplace(text, comrt::kernel::WideLength(text));
            std::lock_guard lock(m_lock);
            field = std::move(value);
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT GetText(const Text& field, BSTR* out) {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        std::lock_guard lock(m_lock);
        if (!field) return S_OK;  // never set: a null string
        *out = SysAllocStringLen(field->data(), static_cast<UINT>(field->size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    std::atomic<ULONG> m_refs{1};
    IUnknown* m_marshaler = nullptr;
    std::mutex m_lock;
    GUID m_guid = GUID_NULL;
    Text m_source;
    Text m_description;
    Text m_helpFile;
    DWORD m_helpContext = 0;
};

// The calling thread's error object; the reference it holds goes with the thread.
struct ThreadErrorInfo {
    IErrorInfo* errorInfo = nullptr;
    ~ThreadErrorInfo() {
        if (errorInfo) errorInfo->Release();
    }
};
thread_local ThreadErrorInfo t_errorInfo;

}  // namespace

COMRT_EXTERN_C HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = nullptr;
    auto* object = new (std::nothrow) ErrorInfo;
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->Init();
    if (FAILED(hr)) {
        object->Release();
        return hr;
    }
    *pperrinfo = object;
    return S_OK;
}

COMRT_EXTERN_C HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0) return E_INVALIDARG;
    if (perrinfo) perrinfo->AddRef();
    IErrorInfo* previous = t_errorInfo.errorInfo;
    t_errorInfo.errorInfo = perrinfo;
    if (previous) previous->Release();  // last, in case its release reaches this thread's slot again
    return S_OK;
}

COMRT_EXTERN_C HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = nullptr;
    if (dwReserved != 0) return E_INVALIDARG;
    // The thread's reference passes to the caller; the thread is left without one.
    *pperrinfo = t_errorInfo.errorInfo;
    t_errorInfo.errorInfo = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}
