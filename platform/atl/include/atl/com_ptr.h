// Smart interface pointers, and the adapter that lets a class with operator&
// live in a container.
#pragma once

#include <memory>
#include <utility>

#include "comrt/activation.h"
#include "comrt/interfaces.h"

namespace ATL {

// Holds one reference to an interface.
template <class T>
class CComPtr {
  public:
    typedef T _PtrClass;

    CComPtr() : p(nullptr) {}
    // Takes its own reference, so the caller keeps the one it had and must still release it.
    CComPtr(T* lp) : p(lp) {  // NOLINT: converting, as callers expect
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr<T>& lp) : CComPtr(lp.p) {}
    // Moves the reference without touching the count; the emptied source then has nothing to
    // release in its destructor.
    CComPtr(CComPtr<T>&& lp) noexcept : p(lp.p) { lp.p = nullptr; }
    ~CComPtr() {
        if (p) p->Release();
    }

    CComPtr<T>& operator=(T* lp) {
        if (p != lp) {
            // The new object is referenced before the old one is released, because the old object
            // may be all that keeps the new one alive. p is already changed when the old object
            // goes, so code run by that Release sees the new pointer.
            if (lp) lp->AddRef();
            T* old = p;
            p = lp;
            if (old) old->Release();
        }
        return *this;
    }
    CComPtr<T>& operator=(const CComPtr<T>& lp) { return *this = lp.p; }
    CComPtr<T>& operator=(CComPtr<T>&& lp) noexcept {
        // std::addressof is needed because operator& is overloaded here and yields the address of
        // p, a T**, not that of the smart pointer.
        if (this != std::addressof(lp)) {
            T* old = p;
            p = lp.p;
            lp.p = nullptr;
            if (old) old->Release();
        }
        return *this;
    }

    // Lends the pointer without a reference; it stays valid only while someone holds one.
    operator T*() const { return p; }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
    // For an out parameter; the pointer must be empty.
    T** operator&() { return &p; }
    bool operator!() const { return p == nullptr; }
    bool operator<(T* pT) const { return p < pT; }
    bool operator==(T* pT) const { return p == pT; }
    bool operator!=(T* pT) const { return p != pT; }

    void Release() {
        T* old = p;
        if (old) {
            // Emptied before the call, so that a destructor that comes back to this pointer finds
            // it null and does not release twice.
            p = nullptr;
            old->Release();
        }
    }
    // Takes over a reference.
    void Attach(T* p2) {
        // No AddRef on p2: the reference the caller owned is now this pointer's, and the caller
        // must not release it.
        if (p) p->Release();
        p = p2;
    }
    // Gives up the reference.
    T* Detach() {
        // The count is unchanged; the caller now owes the Release.
        T* pt = p;
        p = nullptr;
        return pt;
    }
    HRESULT CopyTo(T** ppT) const {
        if (!ppT) return E_POINTER;
        *ppT = p;
        // The caller gets a reference of its own. An empty pointer hands out null and still
        // returns S_OK.
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        // An empty pointer gives the same E_POINTER as a null pp, but with *pp set to null.
        if (!p) return E_POINTER;
        return p->QueryInterface(comrt::uuidof<Q>(), reinterpret_cast<void**>(pp));
    }
    // Whether both are the same object (same IUnknown).
    bool IsEqualObject(IUnknown* pOther) const {
        if (!p && !pOther) return true;
        if (!p || !pOther) return false;
        // COM promises one fixed IUnknown pointer per object, while its other interface pointers
        // may differ, so only the results of these queries can be compared. a and b release their
        // references on return.
        CComPtr<IUnknown> a, b;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        return a.p == b.p;
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr,
                             DWORD dwClsContext = CLSCTX_ALL) {
        // Refused when filled, since the call writes straight into p and the reference held there
        // would be lost.
        if (p) return E_UNEXPECTED;
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, comrt::uuidof<T>(),
                                  reinterpret_cast<void**>(&p));
    }

    T* p;
};

// A CComPtr that fills itself by QueryInterface from any interface (IID piid,
// by default that of T).
template <class T, const IID* piid = nullptr>
class CComQIPtr : public CComPtr<T> {
  public:
    CComQIPtr() {}
    // A T* is already the right interface, so it is only referenced, with no query.
    CComQIPtr(T* lp) : CComPtr<T>(lp) {}  // NOLINT
    CComQIPtr(const CComQIPtr<T, piid>& lp) : CComPtr<T>(lp.p) {}
    CComQIPtr(IUnknown* lp) {  // NOLINT
        // The reference that QueryInterface adds is the one held, so no AddRef follows. The
        // query's result is not reported: an unsupported interface shows as a null pointer.
        if (lp) lp->QueryInterface(Iid(), reinterpret_cast<void**>(&this->p));
    }
    // Goes through IUnknown, so a pointer to another interface is queried for this one and not
    // cast.
    template <class Q, const IID* qiid>
    CComQIPtr(const CComQIPtr<Q, qiid>& lp) : CComQIPtr(static_cast<IUnknown*>(lp.p)) {}

    CComQIPtr<T, piid>& operator=(T* lp) {
        CComPtr<T>::operator=(lp);
        return *this;
    }
    CComQIPtr<T, piid>& operator=(const CComQIPtr<T, piid>& lp) {
        CComPtr<T>::operator=(lp.p);
        return *this;
    }
    CComQIPtr<T, piid>& operator=(IUnknown* lp) {
        // Queried into a local first, so the old object is released only after the new reference
        // is held. If the query fails, q is null and the pointer ends up empty.
        T* q = nullptr;
        if (lp) lp->QueryInterface(Iid(), reinterpret_cast<void**>(&q));
        this->Attach(q);
        return *this;
    }

    static const IID& Iid() {
        // The branch not chosen is not instantiated, so a T without a uuidof works as long as piid
        // is given.
        if constexpr (piid != nullptr)
            return *piid;
        else
            return comrt::uuidof<T>();
    }
};

// IUnknown: every interface is one.
template <>
class CComQIPtr<IUnknown, nullptr> : public CComPtr<IUnknown> {
  public:
    // This case is written out because with T as IUnknown the T* and IUnknown* overloads of the
    // general template would be the same function declared twice.
    CComQIPtr() {}
    CComQIPtr(IUnknown* lp) {  // NOLINT
        if (lp) lp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&p));
    }
    CComQIPtr(const CComQIPtr<IUnknown, nullptr>& lp) : CComPtr<IUnknown>(lp.p) {}
    CComQIPtr<IUnknown, nullptr>& operator=(IUnknown* lp) {
        IUnknown* q = nullptr;
        if (lp) lp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&q));
        Attach(q);
        return *this;
    }
    CComQIPtr<IUnknown, nullptr>& operator=(const CComQIPtr<IUnknown, nullptr>& lp) {
        CComPtr<IUnknown>::operator=(lp.p);
        return *this;
    }
};

// Wraps a value whose operator& is overloaded (CComPtr, CComBSTR), so that
// containers can take its address.
template <class T>
class CAdapt {
  public:
    CAdapt() : m_T() {}
    CAdapt(const T& rSrc) : m_T(rSrc) {}        // NOLINT
    CAdapt(T&& rSrc) : m_T(std::move(rSrc)) {}  // NOLINT
    CAdapt(const CAdapt& rSrCA) : m_T(rSrCA.m_T) {}
    // noexcept lets std::vector move its elements when it grows; otherwise it would copy them,
    // with an AddRef and Release for each CComPtr.
    CAdapt(CAdapt&& rSrCA) noexcept : m_T(std::move(rSrCA.m_T)) {}
    CAdapt& operator=(const T& rSrc) {
        m_T = rSrc;
        return *this;
    }
    CAdapt& operator=(const CAdapt& rSrc) {
        m_T = rSrc.m_T;
        return *this;
    }
    CAdapt& operator=(CAdapt&& rSrc) noexcept {
        m_T = std::move(rSrc.m_T);
        return *this;
    }
    // Ordered containers compare two CAdapt values through this too: the right one converts to
    // const T&.
    bool operator<(const T& rSrc) const { return m_T < rSrc; }
    bool operator==(const T& rSrc) const { return m_T == rSrc; }
    operator T&() { return m_T; }
    operator const T&() const { return m_T; }

    T m_T;
};

}  // namespace ATL
