// The security items of the rights-2 object: CSecurityItem, one right, limit
// or role with its id, scope, applicable kind and value, and
// CEnumSecurityItems, a collection of them looked up by id, scope and
// applicable kind. Both are snapshots: filled once from the records the
// rights-2 implementation answered, never changed afterwards, never created
// by a caller.
//
// An item's key joins its id, scope and applicable kind so that no two
// different triples share one: "#" and the id in decimal alone when scope
// and kind are both empty (the key of an id), else "#" id "|" scope "|" kind,
// with "|" and "\" inside the scope escaped by a "\". Keys compare without
// regard to case; of two items with one key the later one is found.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/com_bstr.h"
#include "atl/com_variant.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "enum_impl.h"
#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"
#include "rights/rights2_records.h"
#include "scomobjectbase.h"

class CSecurityItem
    : public SComObjectBase,
      public ATL::CComCoClass<CSecurityItem, &CLSID_SecurityItem>,
      public ATL::IDispatchImpl<ISSecurityItem, &IID_ISSecurityItem, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::ISupportErrorInfoImpl<&IID_ISSecurityItem> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CSecurityItem)
    COM_INTERFACE_ENTRY(ISSecurityItem)
    COM_INTERFACE_ENTRY2(IDispatch, ISSecurityItem)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // The id, scope, applicable kind and (VT_I4) value of entry; E_OUTOFMEMORY
    // when a text could not be copied.
    HRESULT InitFromSecurityEntry(const SecurityEntry& entry);
    // Only the id: scope and kind stay null, the value VT_EMPTY.
    void InitFromId(LONG id) { m_id = id; }

    STDMETHOD(get_id)(LONG* pId) override;
    STDMETHOD(get_Scope)(BSTR* pScope) override;
    STDMETHOD(get_ApplicableKind)(BSTR* pKind) override;
    STDMETHOD(get_Value)(VARIANT* pValue) override;

  private:
    LONG m_id = 0;
    ATL::CComBSTR m_scope;
    ATL::CComBSTR m_kind;
    ATL::CComVariant m_value;
};

class CEnumSecurityItems
    : public IEnumImpl<CEnumSecurityItems, ISSecurityItems, ISSecurityItem, &CLSID_SecurityItems,
                       &IID_ISSecurityItems, &LIBID_VantixMeridorLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CEnumSecurityItems)
    COM_INTERFACE_ENTRY2(IDispatch, ISSecurityItems)
    COM_INTERFACE_ENTRY(ISSecurityItems)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // The item of id, Scope and ApplicableKind (null texts count as empty);
    // an id below 1, or a triple no item has, fails with 0x80042A37
    // (message 42208).
    STDMETHOD(get_Item)(LONG id, BSTR Scope, BSTR ApplicableKind, ISSecurityItem** ppPair) override;
    using IEnumImpl::get_Item;

    // One item per record, in list order, keyed by SecurityEntryKey. A
    // failure stops the fill and is returned: the collection must then be
    // dropped.
    HRESULT FillFromEntries(const Kestrel400::SIArray<SecurityEntry>& entries, LCID locale);
    // One item per id (only the id set), keyed by MakeIdKey.
    HRESULT FillFromIds(const Kestrel400::SIArray<int32_t>& ids, LCID locale);

    static Kestrel400::SWCharString MakeItemKey(long id, const Kestrel400::SWCharString& scope,
                                                const Kestrel400::SWCharString& kind);
};

// The key of the item made from entry.
Kestrel400::SWCharString SecurityEntryKey(const SecurityEntry& entry);

SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISSecurityItem, CSecurityItem)
