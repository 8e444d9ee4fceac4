// The known roles of the rights-2 object: CRoleInfo, one role with its id and
// CUID, and CEnumRoleInfos, the collection of them looked up by role id.
// Snapshots, filled once, never created by a caller.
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

class CRoleInfo : public SComObjectBase,
                  public ATL::CComCoClass<CRoleInfo, &CLSID_RoleInfo>,
                  public ATL::IDispatchImpl<ISRoleInfo, &IID_ISRoleInfo, &LIBID_VantixMeridorLib, 1, 0>,
                  public ATL::ISupportErrorInfoImpl<&IID_ISRoleInfo> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CRoleInfo)
    COM_INTERFACE_ENTRY(ISRoleInfo)
    COM_INTERFACE_ENTRY2(IDispatch, ISRoleInfo)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // E_OUTOFMEMORY when the CUID could not be copied.
    HRESULT InitFromRoleItem(const SecurityRoleItem& item);

    STDMETHOD(get_id)(LONG* pId) override;
    STDMETHOD(get_CUID)(BSTR* pCUID) override;

  private:
    LONG m_id = 0;
    ATL::CComBSTR m_cuid;
};

class CEnumRoleInfos : public IEnumImpl<CEnumRoleInfos, ISRoleInfos, ISRoleInfo, &CLSID_RoleInfos,
                                        &IID_ISRoleInfos, &LIBID_VantixMeridorLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CEnumRoleInfos)
    COM_INTERFACE_ENTRY2(IDispatch, ISRoleInfos)
    COM_INTERFACE_ENTRY(ISRoleInfos)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // The role whose role id is id, wherever it stands; an id below 1, or
    // one no role has, fails with 0x80042A37 (message 42208).
    STDMETHOD(get_Item)(LONG id, ISRoleInfo** ppInfo) override;
    using IEnumImpl::get_Item;

    // One role info per record, in list order, keyed by its role id. A
    // failure stops the fill and is returned: the collection must then be
    // dropped.
    HRESULT FillFromRoleItems(const Kestrel400::SIArray<SecurityRoleItem>& roles, LCID locale);
};

SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISRoleInfo, CRoleInfo)
