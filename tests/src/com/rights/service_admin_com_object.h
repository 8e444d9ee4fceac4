// A small in-process COM object for the tests: an interlocked count and a
// QueryInterface over the interfaces the derived class lists; IDispatch's
// own members answer E_NOTIMPL (the objects are called through their
// virtual tables).
#pragma once

#include <atomic>
#include <initializer_list>
#include <utility>

#include "comrt/comrt.h"

namespace ServiceAdminTest {

// ownIid: whether the object answers its primary interface's own IID (one
// registered with COMRT_INTERFACE_IID).
template <class Primary, bool ownIid = true>
class TestComObject : public Primary {
  public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
            *ppv = static_cast<Primary*>(this);
        else
            *ppv = Find(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

  protected:
    virtual ~TestComObject() = default;
    // The interface pointer for riid besides IUnknown and IDispatch, or null.
    virtual void* Find(REFIID riid) {
        if constexpr (ownIid) {
            if (IsEqualIID(riid, comrt::uuidof<Primary>())) return static_cast<Primary*>(this);
        }
        return nullptr;
    }

  private:
    std::atomic<ULONG> m_refs{0};
};

// A new object with one reference for the caller.
template <class T, class... Args>
T* NewComObject(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->AddRef();
    return object;
}

}  // namespace ServiceAdminTest

// For a class with a second interface derived from IDispatch: its IUnknown
// and IDispatch members answer as the primary ones.
#define SERVICE_ADMIN_FORWARD_DISPATCH(Base)                                                                 \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Base::QueryInterface(riid, ppv); } \
    STDMETHODIMP_(ULONG) AddRef() override { return Base::AddRef(); }                                         \
    STDMETHODIMP_(ULONG) Release() override { return Base::Release(); }                                       \
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return Base::GetTypeInfoCount(n); }                     \
    STDMETHODIMP GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return Base::GetTypeInfo(i, l, t); }   \
    STDMETHODIMP GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {                  \
        return Base::GetIDsOfNames(r, n, c, l, d);                                                            \
    }                                                                                                         \
    STDMETHODIMP Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e, UINT* a) \
        override {                                                                                            \
        return Base::Invoke(d, r, l, f, p, v, e, a);                                                          \
    }
