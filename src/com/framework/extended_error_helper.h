// CPelloranErrorHelper (class ExtendedErrorHelper): takes the calling thread's
// COM error object and hands its contents out as a new extended error object.
// Creatable, also as a part of an aggregate; keeps no state between calls.
// Its methods return plain HRESULTs and set no error object.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/dispatch_impl.h"
#include "scomobjectbase.h"

class CPelloranErrorHelper : public SComObjectBase,
                             public ATL::IDispatchImpl<ISExtendedErrorHelper, &IID_ISExtendedErrorHelper,
                                                       &LIBID_VantixMeridorLib, 1, 0>,
                             public ISPrivateExtendedErrorHelper {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CPelloranErrorHelper)
    COM_INTERFACE_ENTRY(ISPrivateExtendedErrorHelper)
    COM_INTERFACE_ENTRY(ISExtendedErrorHelper)
    COM_INTERFACE_ENTRY2(IDispatch, ISExtendedErrorHelper)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // A new error object with the thread's error (which this takes off the
    // thread): S_OK; S_FALSE and an empty object when the thread has none. A
    // null description or source reads as the empty text. On any failure the
    // new object is released and *ppExtendedErrorInfo is null.
    STDMETHODIMP GetMeridorError(ISExtendedErrorInfo** ppExtendedErrorInfo) override;

    // Reads none of its arguments: E_NOTIMPL.
    STDMETHODIMP PrivateNotImplemented(LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG) override;
};
