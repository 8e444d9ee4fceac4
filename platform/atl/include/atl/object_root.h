// The root of every object: its reference count, its object lock, and the
// query through the object's interface map.
#pragma once

#include "atl/module_base.h"
#include "atl/thread_model.h"
#include "comrt/interfaces.h"

namespace ATL {

// One entry of an interface map. A plain entry turns the object pointer into
// the interface pointer (pCast); any other entry answers the query itself
// (pFunc, given the object, the IID and dw). The map ends with an entry
// without either.
typedef HRESULT(WINAPI _ATL_CREATORARGFUNC)(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR dw);
typedef void*(_ATL_CASTFUNC)(void* pThis);

struct _ATL_INTMAP_ENTRY {
    const IID* piid;
    _ATL_CASTFUNC* pCast;
    _ATL_CREATORARGFUNC* pFunc;
    DWORD_PTR dw;
};

struct _ATL_CATMAP_ENTRY {
    int iType;
    const GUID* pcatid;
};

class CComObjectRootBase {
  public:
    CComObjectRootBase() : m_dwRef(0), m_pOuterUnknown(nullptr) {}

    // Hooks of the creation and destruction of an object; a class hides the
    // ones it needs.
    HRESULT FinalConstruct() { return S_OK; }
    HRESULT _AtlFinalConstruct() { return S_OK; }
    void FinalRelease() {}
    void _AtlFinalRelease() {}
    void SetVoid(void*) {}
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructRelease() {}
    static void WINAPI ObjectMain(bool) {}
    static const _ATL_CATMAP_ENTRY* GetCategoryMap() { return nullptr; }

    // The outer unknown of an aggregated object.
    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppvObject) {
        return m_pOuterUnknown->QueryInterface(iid, ppvObject);
    }

    // A query through an interface map: IID_IUnknown gives the first entry;
    // an interface that is not in the map gives E_NOINTERFACE with *ppvObject
    // null.
    static HRESULT WINAPI InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID iid,
                                                 void** ppvObject) {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (!pEntries || !pEntries->pCast) return E_NOINTERFACE;
        if (IsEqualIID(iid, IID_IUnknown)) {
            auto* p = static_cast<IUnknown*>(pEntries->pCast(pThis));
            p->AddRef();
            *ppvObject = p;
            return S_OK;
        }
        for (; pEntries->pCast || pEntries->pFunc; ++pEntries) {
            if (!pEntries->piid) {  // a chain to another map: its failure is no answer
                if (pEntries->pFunc && pEntries->pFunc(pThis, iid, ppvObject, pEntries->dw) == S_OK)
                    return S_OK;
                *ppvObject = nullptr;
                continue;
            }
            if (!IsEqualIID(*pEntries->piid, iid)) continue;
            if (pEntries->pCast) {
                auto* p = static_cast<IUnknown*>(pEntries->pCast(pThis));
                p->AddRef();
                *ppvObject = p;
                return S_OK;
            }
            const HRESULT hr = pEntries->pFunc(pThis, iid, ppvObject, pEntries->dw);
            if (hr == S_OK) return S_OK;
            *ppvObject = nullptr;
            if (FAILED(hr)) return hr;
        }
        return E_NOINTERFACE;
    }

    // Answers a query through an aggregated object's inner unknown.
    static HRESULT Delegate(IUnknown* pInner, REFIID iid, void** ppvObject) {
        if (!pInner) return E_NOINTERFACE;
        return pInner->QueryInterface(iid, ppvObject);
    }

    // The reference count; the outer unknown when the object is aggregated.
    LONG m_dwRef;
    IUnknown* m_pOuterUnknown;
};

template <class ThreadModel>
class CComObjectRootEx;

// Holds the lock of an object for a scope.
template <class ThreadModel>
class CComObjectLockT {
  public:
    explicit CComObjectLockT(CComObjectRootEx<ThreadModel>* p) : m_p(p) {
        if (m_p) m_p->Lock();
    }
    ~CComObjectLockT() {
        if (m_p) m_p->Unlock();
    }
    CComObjectLockT(const CComObjectLockT&) = delete;
    CComObjectLockT& operator=(const CComObjectLockT&) = delete;

  private:
    CComObjectRootEx<ThreadModel>* m_p;
};

// The object root of a threading model: counts changed as the model says, and
// an object lock that the creation of the object makes (_AtlInitialConstruct),
// not the constructor; the lock is deleted with the object if it was made.
template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
  public:
    typedef ThreadModel _ThreadModel;
    typedef typename ThreadModel::AutoCriticalSection _CritSec;
    typedef typename ThreadModel::AutoDeleteCriticalSection _AutoDelCritSec;
    typedef CComObjectLockT<ThreadModel> ObjectLock;

    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }

    HRESULT _AtlInitialConstruct() { return m_critsec.Init(); }
    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }
    bool IsLockCreated() const { return m_critsec.IsInitialized(); }

  private:
    _AutoDelCritSec m_critsec;
};

}  // namespace ATL
