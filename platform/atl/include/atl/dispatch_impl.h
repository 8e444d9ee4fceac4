// IDispatch of a dual interface from the type information of the registered
// type library (LIBID and version): found the first time it is needed, kept per
// interface, and dropped when the module terminates.
#pragma once

#include "atl/module_base.h"
#include "comrt/dispatch_impl.h"

namespace ATL {

// Has the module drop the holder's type information at Term (when there is a
// module); true.
bool AtlRegisterTypeInfoHolder(comrt::TypeInfoHolder* pHolder);

template <class T, const IID* piid, const GUID* plibid, WORD wMajor = 1, WORD wMinor = 0>
class IDispatchImpl : public T {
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

    // The interface's type information holder, one per interface and library.
    static comrt::TypeInfoHolder& TypeInfo() {
        static comrt::TypeInfoHolder holder(piid, plibid, wMajor, wMinor);
        static const bool registered = AtlRegisterTypeInfoHolder(&holder);
        (void)registered;
        return holder;
    }
};

}  // namespace ATL
