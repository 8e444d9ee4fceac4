// SComObjectBase: the common base of the library's COM objects - an
// interlocked reference count, an object lock, the aggregated free-threaded
// marshaler and the locale in which the object's messages are produced - and
// the creation pattern every such object goes through.
//
//   class CFoo : public SComObjectBase, public ISFoo {
//   public:
//       DECLARE_GET_CONTROLLING_UNKNOWN()
//       BEGIN_COM_MAP(CFoo)
//           COM_INTERFACE_ENTRY(ISFoo)
//           COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
//       END_COM_MAP()
//   };
//   ATL::CComObject<CFoo>* p;
//   HRESULT hr = SComCreateObject(&p);   // count 0; set m_ObjectLocale, then QueryInterface
#pragma once

#include <exception>
#include <new>

#include "atl/com_map.h"
#include "atl/com_object.h"
#include "atl/object_root.h"
#include "comrt/comrt.h"

class SComObjectBase : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel> {
  public:
    // Takes the object's lock for a scope (re-entrant for the owning thread).
    typedef ATL::CComObjectLockT<ATL::CComMultiThreadModel> SObjectLock;

    SComObjectBase();
    // Releases the marshaler if final release did not; the object lock is
    // deleted with the base if it was created.
    virtual ~SComObjectBase();
    SComObjectBase(const SComObjectBase&) = delete;
    SComObjectBase& operator=(const SComObjectBase&) = delete;

    // The object's primary IUnknown, or the outer unknown when the object is
    // aggregated: every derived class declares it (DECLARE_GET_CONTROLLING_UNKNOWN).
    virtual IUnknown* GetControllingUnknown() = 0;

    // The locale the per-call frame installs. Still 0 (never set) is reported as
    // a broken expectation; the answer is 0 all the same.
    LCID GetObjectLocale() const;

    // Aggregates the free-threaded marshaler with the controlling unknown.
    // Derived classes with their own FinalConstruct call this one first.
    HRESULT FinalConstruct();
    // Releases the marshaler. Derived classes with their own FinalRelease call
    // this one last.
    void FinalRelease();

    IUnknown* m_pUnkMarshaler;
    LCID m_ObjectLocale;
};

// Creates the free-threaded marshaler for an object; tests replace it to make
// the aggregation fail. Null restores CoCreateFreeThreadedMarshaler. Answers the
// function used before.
typedef HRESULT (*SComMarshalerFactory)(IUnknown* pUnkOuter, IUnknown** ppUnkMarshal);
SComMarshalerFactory SComSetMarshalerFactory(SComMarshalerFactory factory);

namespace SComDetail {

// Keeps a new object's count raised by one while it is finally constructed.
template <class TObject>
class FinalConstructRef {
  public:
    explicit FinalConstructRef(TObject* p) : m_p(p) { m_p->InternalAddRef(); }
    ~FinalConstructRef() { m_p->InternalRelease(); }
    FinalConstructRef(const FinalConstructRef&) = delete;
    FinalConstructRef& operator=(const FinalConstructRef&) = delete;

  private:
    TObject* m_p;
};

// Destroys a new object unless it is handed out.
template <class TObject>
class NewObject {
  public:
    explicit NewObject(TObject* p) : m_p(p) {}
    ~NewObject() { delete m_p; }
    NewObject(const NewObject&) = delete;
    NewObject& operator=(const NewObject&) = delete;
    TObject* get() const { return m_p; }
    TObject* release() {
        TObject* p = m_p;
        m_p = nullptr;
        return p;
    }

  private:
    TObject* m_p;
};

}  // namespace SComDetail

// The construction after the constructor: with the count raised by one, the
// object lock is created (E_OUTOFMEMORY when no memory was left for it), then
// FinalConstruct runs; a non-negative result counts as S_OK.
template <class TObject>
HRESULT SComFinalConstruct(TObject* p) {
    SComDetail::FinalConstructRef<TObject> hold(p);
    HRESULT hr = E_OUTOFMEMORY;
    try {
        hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = p->FinalConstruct();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    return SUCCEEDED(hr) ? S_OK : hr;
}

// A new, finally constructed object with count 0 in *ppObject; on any failure
// the object is destroyed, *ppObject stays null and the failure is returned
// (E_OUTOFMEMORY when nothing could be allocated).
template <class T>
HRESULT SComCreateObject(ATL::CComObject<T>** ppObject) {
    if (!ppObject) return E_POINTER;
    *ppObject = nullptr;
    ATL::CComObject<T>* raw = nullptr;
    try {
        raw = new ATL::CComObject<T>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    SComDetail::NewObject<ATL::CComObject<T>> p(raw);
    const HRESULT hr = SComFinalConstruct(p.get());
    if (FAILED(hr)) return hr;
    *ppObject = p.release();
    return S_OK;
}

// The same for an aggregated object: *ppObject is the inner unknown of the
// aggregate; the marshaler is aggregated with pUnkOuter as its controlling
// unknown. Without an outer unknown the aggregate is its own outer object.
template <class T>
HRESULT SComCreateAggObject(IUnknown* pUnkOuter, ATL::CComAggObject<T>** ppObject) {
    if (!ppObject) return E_POINTER;
    *ppObject = nullptr;
    ATL::CComAggObject<T>* raw = nullptr;
    try {
        raw = new ATL::CComAggObject<T>(pUnkOuter);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    SComDetail::NewObject<ATL::CComAggObject<T>> p(raw);
    const HRESULT hr = SComFinalConstruct(p.get());
    if (FAILED(hr)) return hr;
    *ppObject = p.release();
    return S_OK;
}

// The instance creator of an aggregatable class of the object map: a plain
// object without an outer unknown, an aggregate with one; then the interface
// riid. The new object is destroyed when any step fails.
template <class T>
class SComCreator {
  public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (pv == nullptr) {
            ATL::CComObject<T>* p = nullptr;
            HRESULT hr = SComCreateObject(&p);
            if (FAILED(hr)) return hr;
            return Hand(p, riid, ppv);
        }
        ATL::CComAggObject<T>* p = nullptr;
        HRESULT hr = SComCreateAggObject(static_cast<IUnknown*>(pv), &p);
        if (FAILED(hr)) return hr;
        return Hand(p, riid, ppv);
    }

  private:
    template <class TObject>
    static HRESULT Hand(TObject* p, REFIID riid, LPVOID* ppv) {
        const HRESULT hr = p->QueryInterface(riid, ppv);
        if (FAILED(hr)) {
            *ppv = nullptr;
            delete p;  // its count is still 0
        }
        return hr;
    }
};
