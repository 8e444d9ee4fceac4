// CScriptingHelper (class ScriptingHelper): QueryInterface for callers that
// speak only IDispatch. Given an object and the name of an interface, it finds
// the name in the object's own type library and queries the object for the
// interface it names. Creatable, also as a part of an aggregate; stateless.
// Its method returns plain HRESULTs and sets no error object.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "scomobjectbase.h"

class CScriptingHelper
    : public SComObjectBase,
      public ATL::IDispatchImpl<ISScriptingHelper, &IID_ISScriptingHelper, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::ISupportErrorInfoImpl<&IID_ISScriptingHelper> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CScriptingHelper)
    COM_INTERFACE_ENTRY(ISScriptingHelper)
    COM_INTERFACE_ENTRY2(IDispatch, ISScriptingHelper)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // E_INVALIDARG for a null object or name (before E_POINTER for a null out
    // pointer); else the interface with a reference added, or the failure.
    STDMETHODIMP GetInterface(IDispatch* CurrentInterface, BSTR InterfaceToObtain,
                              IDispatch** ppReturnedInterface) override;

    // The look-up on one dispatch object: its type information (index 0), the
    // containing type library, FindName, and a query for the interface found
    // when it is of the dispatch kind (E_NOINTERFACE otherwise).
    virtual HRESULT GetInterfaceFromTypeLib(IDispatch* pDispatch, BSTR name, IDispatch** ppReturnedInterface);
};

// The interface through which objects of other components hand out the
// dispatch object whose type library names their interfaces.
extern const IID IID_ScriptingHelperAlternateDispatch;  // {1E45F804-D354-11D2-902D-00A0C9DAC8C2}
