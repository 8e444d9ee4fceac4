// The CMS's system information as a read-only collection of name/value
// pairs: CCOMSystemInfoProperty (ISSystemInfoProperty), one name and one
// value, and CComSystemInfoProperties (ISSystemInfoProperties), the
// collection of them keyed by name (without regard to case; a later element
// of the same name takes the key). Neither is creatable by callers.
//
// The text is a serialised property bag whose property SI_SYSTEM_INFO holds
// a second serialised bag, whose properties are the elements, in the bag's
// order, each under the wire helper's name of its id. The product property
// (SI_PRODUCT, the id of the product's display name) gives two elements:
// "SI_PRODUCT_ID" with the number, then the product's name from the
// resource manager. An empty or unreadable text gives an empty collection.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/com_bstr.h"
#include "atl/com_variant.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "com_session_access.h"
#include "enum_impl.h"
#include "kestrel/swcharstring.h"
#include "scomobjectbase.h"
#include "trace_formatters.h"

inline constexpr unsigned int kMsgSystemInfoElementNotCreated = 42502;  // E_OUTOFMEMORY
inline constexpr char16_t kSystemInfoProductIdName[] = u"SI_PRODUCT_ID";

class CCOMSystemInfoProperty
    : public SComObjectBase,
      public ATL::CComCoClass<CCOMSystemInfoProperty, &CLSID_SystemInfoProperty>,
      public ATL::IDispatchImpl<ISSystemInfoProperty, &IID_ISSystemInfoProperty, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::ISupportErrorInfoImpl<&IID_ISSystemInfoProperty> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CCOMSystemInfoProperty)
    COM_INTERFACE_ENTRY(ISSystemInfoProperty)
    COM_INTERFACE_ENTRY2(IDispatch, ISSystemInfoProperty)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Keeps copies of name and value (before the element is handed out);
    // E_OUTOFMEMORY, or the copy's failure, when one could not be made.
    HRESULT Init(BSTR name, const VARIANT& value);

    STDMETHOD(get_Value)(VARIANT* pValue) override;
    STDMETHOD(get_Name)(BSTR* pName) override;

  private:
    ATL::CComVariant m_value;
    ATL::CComBSTR m_name;
};

class CComSystemInfoProperties
    : public IEnumImpl<CComSystemInfoProperties, ISSystemInfoProperties, ISSystemInfoProperty,
                       &CLSID_SystemInfoProperties, &IID_ISSystemInfoProperties, &LIBID_VantixMeridorLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComSystemInfoProperties)
    COM_INTERFACE_ENTRY(ISSystemInfoProperties)
    COM_INTERFACE_ENTRY2(IDispatch, ISSystemInfoProperties)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Fills the new collection from the system-information text, its
    // messages in locale. An element that cannot be made is reported
    // (42502, E_OUTOFMEMORY) and its failure returned: drop the collection.
    HRESULT Init(const Kestrel400::SWCharString& systemInfo, LCID locale);

    // An element of another collection stands for its name.
    HRESULT GetIndexFromElementObject(ISSystemInfoProperty*& element, VARIANT& varIndex) override;

  private:
    HRESULT Append(BSTR name, const VARIANT& value);
};

SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISSystemInfoProperty, CCOMSystemInfoProperty)

// A new collection over systemInfo in *ppSystemInfoProperties (one reference
// for the caller); on failure nothing is handed out and the failure is
// returned.
HRESULT CreateSystemInfoProperties(const Kestrel400::SWCharString& systemInfo, LCID locale,
                                   ISSystemInfoProperties** ppSystemInfoProperties);

// The body of the session's get_SystemInfoProperties after its frame and
// logged-off test: the null out-pointer (42505), the library session's
// system information, the collection, and the one retry after a reconnect.
HRESULT GetSessionSystemInfoProperties(const SSessionAccess& access,
                                       ISSystemInfoProperties** pSystemInfoProperties);
