// COMLsids: the list of locale identifiers (class Lsids) that the language
// manager hands out; a value collection whose every value also has its id
// key ("#" and the value in decimal).
#pragma once

#include "VantixMeridorLib.h"
#include "enum_types_impl.h"

class COMLsids
    : public IEnumTypesImpl<COMLsids, ISLsids, LONG, &CLSID_Lsids, &IID_ISLsids, &LIBID_VantixMeridorLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(COMLsids)
    COM_INTERFACE_ENTRY(ISLsids)
    COM_INTERFACE_ENTRY2(IDispatch, ISLsids)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Appends a value (not part of ISLsids: for the code that builds the
    // list); its id key then selects it, the later of two equal values.
    virtual HRESULT Add(LONG value);
};
