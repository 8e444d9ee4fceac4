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

template <class Primary>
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
        return IsEqualIID(riid, comrt::uuidof<Primary>()) ? static_cast<Primary*>(this) : nullptr;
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
