// The principals of the rights-2 object: CPrincipal2, one user or group with
// its rights, limits and roles on an object, and CEnumPrincipals2, the
// principals that have explicit entries on an object, in ascending id,
// looked up by position or by "#" and the principal id. Snapshots, filled
// once, never created by a caller.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/com_bstr.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "enum_impl.h"
#include "kestrel/containers.h"
#include "rights/rights2_records.h"
#include "scomobjectbase.h"

class CPrincipal2 : public SComObjectBase,
                    public ATL::CComCoClass<CPrincipal2, &CLSID_Principal2>,
                    public ATL::IDispatchImpl<ISPrincipal2, &IID_ISPrincipal2, &LIBID_VantixMeridorLib, 1, 0>,
                    public ATL::ISupportErrorInfoImpl<&IID_ISPrincipal2> {
  public:
    typedef Kestrel400::SIArray<SecurityEntry> Entries;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CPrincipal2)
    COM_INTERFACE_ENTRY(ISPrincipal2)
    COM_INTERFACE_ENTRY2(IDispatch, ISPrincipal2)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Keeps copies of the three lists; the name stays null.
    void Init(LONG principalId, const Entries& rights, const Entries& limits, const Entries& roles,
              LCID locale);

    STDMETHOD(get_id)(LONG* pId) override;
    STDMETHOD(get_Name)(BSTR* pName) override;
    // Each call makes a new collection with new items.
    STDMETHOD(get_Rights)(ISSecurityItems** rights) override;
    STDMETHOD(get_limits)(ISSecurityItems** limits) override;
    STDMETHOD(get_Roles)(ISSecurityItems** roles) override;

  private:
    HRESULT NewItems(const Entries& entries, ISSecurityItems** out);

    LONG m_id = 0;
    ATL::CComBSTR m_name;
    Entries m_rights;
    Entries m_limits;
    Entries m_roles;
};

class CEnumPrincipals2 : public IEnumImpl<CEnumPrincipals2, ISPrincipals2, ISPrincipal2, &CLSID_Principals2,
                                          &IID_ISPrincipals2, &LIBID_VantixMeridorLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CEnumPrincipals2)
    COM_INTERFACE_ENTRY2(IDispatch, ISPrincipals2)
    COM_INTERFACE_ENTRY(ISPrincipals2)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // One principal per principal id found in any of the three lists, in
    // ascending id, each with its records of each list in list order. A
    // failure stops the fill and is returned: the collection must then be
    // dropped.
    HRESULT FillFromExplicitEntries(const CPrincipal2::Entries& rights, const CPrincipal2::Entries& limits,
                                    const CPrincipal2::Entries& roles, LCID locale);
};

SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISPrincipal2, CPrincipal2)
