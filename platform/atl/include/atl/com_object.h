// The most derived classes that give an object its IUnknown: a plain object, an
// aggregated one (CComAggObject with its CComContainedObject), a cached class
// object; and the creators that build them.
//
// Creation of every kind runs the same steps: construct (the module's lock count
// rises), raise the count by one, create the object lock, FinalConstruct, lower
// the count; on a failure the object is destroyed and nothing handed out.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>

#include "atl/com_map.h"

namespace ATL {

// The count a dying object is given before FinalRelease, so that a reference
// taken and dropped during final release cannot bring it to 0 a second time.
constexpr LONG kAtlDestroyingRefCount = -(INT32_MAX / 2);

// The construction steps after the constructor. A non-negative result of the
// steps counts as success.
template <class T>
HRESULT AtlInternalFinalConstruct(T* p) {
    HRESULT hr = S_OK;
    p->InternalAddRef();
    p->InternalFinalConstructAddRef();
    try {
        hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = p->FinalConstruct();
        if (SUCCEEDED(hr)) hr = p->_AtlFinalConstruct();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    p->InternalFinalConstructRelease();
    p->InternalRelease();
    return SUCCEEDED(hr) ? S_OK : hr;
}

// A plain object: Release at 0 deletes it; its life holds a module lock.
template <class Base>
class CComObject : public Base {
  public:
    typedef Base _BaseClass;

    explicit CComObject(void* = nullptr) { AtlModuleLock(); }
    virtual ~CComObject() {
        this->m_dwRef = kAtlDestroyingRefCount;
        this->FinalRelease();
        this->_AtlFinalRelease();
        AtlModuleUnlock();
    }

    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override {
        const ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(comrt::uuidof<Q>(), reinterpret_cast<void**>(pp));
    }

    // A new object with count 0 in *pp, or the failure with *pp null.
    static HRESULT WINAPI CreateInstance(CComObject<Base>** pp) {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        CComObject<Base>* p = nullptr;
        try {
            p = new CComObject<Base>();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        p->SetVoid(nullptr);
        const HRESULT hr = AtlInternalFinalConstruct(p);
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return S_OK;
    }
};

// As CComObject, but its life does not hold a module lock.
template <class Base>
class CComObjectNoLock : public Base {
  public:
    typedef Base _BaseClass;

    explicit CComObjectNoLock(void* = nullptr) {}
    virtual ~CComObjectNoLock() {
        this->m_dwRef = kAtlDestroyingRefCount;
        this->FinalRelease();
        this->_AtlFinalRelease();
    }

    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override {
        const ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
};

// The class part of an aggregate: IUnknown goes to the outer unknown.
template <class Base>
class CComContainedObject : public Base {
  public:
    typedef Base _BaseClass;

    explicit CComContainedObject(void* pv) { this->m_pOuterUnknown = static_cast<IUnknown*>(pv); }

    STDMETHOD_(ULONG, AddRef)() override { return this->OuterAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return this->OuterRelease(); }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->OuterQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(comrt::uuidof<Q>(), reinterpret_cast<void**>(pp));
    }

    // Replaces the class's own (DECLARE_GET_CONTROLLING_UNKNOWN) when that is virtual.
    ATL_OVERRIDE_MAY_VARY_BEGIN
    IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
    ATL_OVERRIDE_MAY_VARY_END
};

// An aggregated object: its own IUnknown is the inner unknown that the outer
// object holds; every other interface is the class's, whose IUnknown delegates
// to the outer unknown. Without an outer unknown it is its own outer object.
template <class contained>
class CComAggObject : public IUnknown,
                      public CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> {
  public:
    typedef contained _BaseClass;
    typedef CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> _RootClass;

    explicit CComAggObject(void* pv) : m_contained(pv ? pv : static_cast<IUnknown*>(this)) {
        AtlModuleLock();
    }
    virtual ~CComAggObject() {
        this->m_dwRef = kAtlDestroyingRefCount;
        FinalRelease();
        AtlModuleUnlock();
    }

    HRESULT _AtlInitialConstruct() {
        HRESULT hr = m_contained._AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = _RootClass::_AtlInitialConstruct();
        return hr;
    }
    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }
    HRESULT _AtlFinalConstruct() { return m_contained._AtlFinalConstruct(); }
    void FinalRelease() {
        m_contained.FinalRelease();
        m_contained._AtlFinalRelease();
    }

    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override {
        const ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppvObject = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppvObject);
    }

    // A new aggregate with count 0 in *pp (its inner unknown), or the failure.
    static HRESULT WINAPI CreateInstance(LPUNKNOWN pUnkOuter, CComAggObject<contained>** pp) {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        CComAggObject<contained>* p = nullptr;
        try {
            p = new CComAggObject<contained>(pUnkOuter);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = AtlInternalFinalConstruct(p);
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return S_OK;
    }

    CComContainedObject<contained> m_contained;
};

// A class object kept in the module's cache: the cache's own reference does not
// hold the module lock; every reference beyond it does.
template <class Base>
class CComObjectCached : public Base {
  public:
    typedef Base _BaseClass;

    explicit CComObjectCached(void* = nullptr) {}
    virtual ~CComObjectCached() {
        this->m_dwRef = kAtlDestroyingRefCount;
        this->FinalRelease();
        this->_AtlFinalRelease();
    }

    STDMETHOD_(ULONG, AddRef)() override {
        std::lock_guard<std::mutex> hold(m_csCached);
        const ULONG l = this->InternalAddRef();
        if (l == 2) AtlModuleLock();
        return l;
    }
    STDMETHOD_(ULONG, Release)() override {
        ULONG l;
        {
            std::lock_guard<std::mutex> hold(m_csCached);
            l = this->InternalRelease();
            if (l == 1) AtlModuleUnlock();
        }
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }

  private:
    std::mutex m_csCached;
};

// Creates T1 (a CComObject, CComAggObject or CComObjectCached) with pv and
// hands out the interface riid; the object is destroyed when any step fails.
template <class T1>
class CComCreator {
  public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        T1* p = nullptr;
        try {
            p = new T1(pv);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        p->SetVoid(pv);
        HRESULT hr = AtlInternalFinalConstruct(p);
        if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
        if (FAILED(hr)) {
            *ppv = nullptr;
            delete p;
        }
        return hr;
    }
};

// Refuses creation with hr.
template <HRESULT hr>
class CComFailCreator {
  public:
    static HRESULT WINAPI CreateInstance(void*, REFIID, LPVOID* ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return hr;
    }
};

// T1 without an outer unknown, T2 with one.
template <class T1, class T2>
class CComCreator2 {
  public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
        return pv == nullptr ? T1::CreateInstance(nullptr, riid, ppv) : T2::CreateInstance(pv, riid, ppv);
    }
};

}  // namespace ATL
