// Class objects and the class part of a creatable class.
#pragma once

#include "atl/com_object.h"
#include "comrt/interfaces.h"

namespace ATL {

// The standard class object: CreateInstance runs the instance creator it was
// made with, LockServer moves the module's lock count.
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
  public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    CComClassFactory() : m_pfnCreateInstance(nullptr) {}
    virtual ~CComClassFactory() = default;

    STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, void** ppvObj) override {
        if (!ppvObj) return E_POINTER;
        *ppvObj = nullptr;
        if (!m_pfnCreateInstance) return E_FAIL;
        // An aggregated object can be asked for its inner unknown only.
        if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return m_pfnCreateInstance(pUnkOuter, riid, ppvObj);
    }
    STDMETHOD(LockServer)(BOOL fLock) override {
        if (fLock)
            AtlModuleLock();
        else
            AtlModuleUnlock();
        return S_OK;
    }

    // The creator comes in as the construction argument.
    void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

    _ATL_CREATORFUNC* m_pfnCreateInstance;
};

// Sets the thread's error object (description, the interface, and the ProgID of
// clsid as its source) and returns hRes, or DISP_E_EXCEPTION when hRes is 0.
HRESULT AtlReportError(const CLSID& clsid, LPCOLESTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0);

// The class part of a creatable class: its CLSID, its class object and its
// creators (aggregatable unless the class declares otherwise).
template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
  public:
    DECLARE_CLASSFACTORY()
    DECLARE_AGGREGATABLE(T)
    typedef T _CoClass;

    static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }
    static LPCOLESTR WINAPI GetObjectDescription() { return nullptr; }

    static HRESULT WINAPI Error(LPCOLESTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0) {
        return AtlReportError(GetObjectCLSID(), lpszDesc, iid, hRes);
    }

    template <class Q>
    static HRESULT CreateInstance(IUnknown* punkOuter, Q** pp) {
        return T::_CreatorClass::CreateInstance(punkOuter, comrt::uuidof<Q>(), reinterpret_cast<void**>(pp));
    }
    template <class Q>
    static HRESULT CreateInstance(Q** pp) {
        return T::_CreatorClass::CreateInstance(nullptr, comrt::uuidof<Q>(), reinterpret_cast<void**>(pp));
    }
};

}  // namespace ATL
