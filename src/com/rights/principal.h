// CPrincipal (class Principal, ISPrincipal): one principal of a principals
// collection of the rights object - its id, its name and, for the principals
// with explicit rights, a PrincipalRights record with those rights and limits.
// A principal is filled once by the collection builders and read-only after.
#pragma once

#include <cstdint>

#include "VantixMeridorLib.h"
#include "atl/com_bstr.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "scomobjectbase.h"

// The explicit rights and limits of one principal. The three arrays of each
// group are parallel: index i of each describes the same right or limit.
class PrincipalRights : public Kestrel400::CRefCount {
  public:
    Kestrel400::SWCharString m_Principal;  // the principal's id
    Kestrel400::SIArray<int32_t> m_RightIds;
    Kestrel400::SIArray<int16_t> m_RightValues;  // -1 granted, 0 denied
    Kestrel400::SIArray<Kestrel400::SWCharString> m_RightProgIds;
    Kestrel400::SIArray<int32_t> m_LimitIds;
    Kestrel400::SIArray<int32_t> m_LimitValues;
    Kestrel400::SIArray<Kestrel400::SWCharString> m_LimitProgIds;
};

class CPrincipal : public SComObjectBase,
                   public ATL::IDispatchImpl<ISPrincipal, &IID_ISPrincipal, &LIBID_VantixMeridorLib, 1, 0>,
                   public ATL::ISupportErrorInfoImpl<&IID_ISPrincipal> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CPrincipal)
    COM_INTERFACE_ENTRY(ISPrincipal)
    COM_INTERFACE_ENTRY2(IDispatch, ISPrincipal)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Filling, before the principal is handed out: the id and the name; or
    // the record, whose principal text becomes the id (the name stays empty).
    void SetIdAndName(const Kestrel400::SWCharString& id, const Kestrel400::SWCharString& name);
    void SetPrincipalRights(const Kestrel400::CSmartRefCountPtr<PrincipalRights>& rights);

    STDMETHODIMP get_id(BSTR* principalId) override;
    STDMETHODIMP get_Name(BSTR* principalName) override;
    // Each out VARIANT is cleared and receives a one-dimensional SAFEARRAY
    // of VARIANTs (lower bound 1, one element per entry, in record order):
    // the ids (VT_I4), the ProgIDs (VT_BSTR) and the values (VT_I2 for
    // rights, VT_I4 for limits). A null pointer is E_POINTER (message 42505);
    // a principal without a record answers E_FAIL, the VARIANTs untouched.
    STDMETHODIMP GetRights(VARIANT* Rights, VARIANT* progid, VARIANT* values) override;
    STDMETHODIMP GetLimits(VARIANT* limits, VARIANT* progid, VARIANT* values) override;

  private:
    template <class Group>
    HRESULT HandOutChecked(const char* const (&names)[3], VARIANT* (&out)[3], const Group& group);

    ATL::CComBSTR m_id;
    ATL::CComBSTR m_name;
    Kestrel400::CSmartRefCountPtr<PrincipalRights> m_rights;
};
