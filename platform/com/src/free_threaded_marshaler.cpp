// The free-threaded marshaler: an object meant to be aggregated, answering
// IMarshal for its outer object. Every call in this runtime is direct, so its
// presence only marks the outer object as usable from any thread.
#include <atomic>
#include <new>

#include "comrt/activation.h"

namespace {

class FreeThreadedMarshaler final : public IMarshal {
public:
    explicit FreeThreadedMarshaler(IUnknown* outer) : m_inner(this), m_outer(outer ? outer : &m_inner) {}

    IUnknown* Inner() { return &m_inner; }

    // IUnknown of the IMarshal part: the outer object's.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_outer->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }

    // Nothing is ever marshalled through a stream here.
    STDMETHODIMP GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* pCid) override {
        if (pCid) *pCid = GUID_NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* pSize) override {
        if (pSize) *pSize = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnmarshalInterface(IStream*, REFIID, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP DisconnectObject(DWORD) override { return S_OK; }

private:
    // The object's own, non-delegating IUnknown: the one the outer object holds.
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(FreeThreadedMarshaler* owner) : m_owner(owner) {}

        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv) return E_POINTER;
            if (IsEqualIID(riid, IID_IUnknown)) {
                *ppv = static_cast<IUnknown*>(this);
            } else if (IsEqualIID(riid, IID_IMarshal)) {
                *ppv = static_cast<IMarshal*>(m_owner);
            } else {
                *ppv = nullptr;
                return E_NOINTERFACE;
            }
            static_cast<IUnknown*>(*ppv)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
        STDMETHODIMP_(ULONG) Release() override {
            const ULONG refs = --m_refs;
            if (refs == 0) delete m_owner;
            return refs;
        }

    private:
        FreeThreadedMarshaler* m_owner;
        std::atomic<ULONG> m_refs{1};
    };

    InnerUnknown m_inner;
    IUnknown* m_outer;  // not held: the outer object holds this one
};

}  // namespace

COMRT_EXTERN_C HRESULT CoCreateFreeThreadedMarshaler(LPUNKNOWN punkOuter, LPUNKNOWN* ppunkMarshal) {
    if (!ppunkMarshal) return E_INVALIDARG;
    *ppunkMarshal = nullptr;
    auto* marshaler = new (std::nothrow) FreeThreadedMarshaler(punkOuter);
    if (!marshaler) return E_OUTOFMEMORY;
    *ppunkMarshal = marshaler->Inner();  // with its one reference
    return S_OK;
}
