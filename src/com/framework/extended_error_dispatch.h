// IDispatch of the helper classes' dual interfaces from the type library's
// data linked into this library (VmTypeLibResource), so that answering
// IDispatch never loads the module file through the registry: a type library
// loaded from the module's own path would hold the module loaded from inside
// itself. The kept type information is dropped when the module terminates.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/dispatch_impl.h"
#include "comrt/dispatch_impl.h"

template <class T, const IID* piid>
class SLinkedDispatchImpl : public T {
  public:
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override { return TypeInfo().GetTypeInfoCount(pctinfo); }
    STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override {
        return TypeInfo().GetTypeInfo(itinfo, lcid, pptinfo);
    }
    STDMETHOD(GetIDsOfNames)
    (REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) override {
        return TypeInfo().GetIDsOfNames(riid, rgszNames, cNames, lcid, rgdispid);
    }
    STDMETHOD(Invoke)
    (DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams, VARIANT* pvarResult,
     EXCEPINFO* pexcepinfo, UINT* puArgErr) override {
        return TypeInfo().Invoke(static_cast<T*>(this), dispidMember, riid, lcid, wFlags, pdispparams,
                                 pvarResult, pexcepinfo, puArgErr);
    }

    static comrt::TypeInfoHolder& TypeInfo() {
        static comrt::TypeInfoHolder holder(piid, &VmTypeLibResource);
        static const bool registered = ATL::AtlRegisterTypeInfoHolder(&holder);
        (void)registered;
        return holder;
    }
};
