// CEnumPrincipals (class Principals, ISPrincipals): the principals collection
// of the rights object, and the two builders that fill one from the answers
// of the get-rights implementation. Items are found by 1-based position, by
// principal id (without regard to case) or by the element object.
#pragma once

#include "VantixMeridorLib.h"
#include "enum_impl.h"
#include "kestrel/containers.h"
#include "rights/rights_items.h"

class CEnumPrincipals : public IEnumImpl<CEnumPrincipals, ISPrincipals, ISPrincipal, &CLSID_Principals,
                                         &IID_ISPrincipals, &LIBID_VantixMeridorLib> {
  public:
    CEnumPrincipals() = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CEnumPrincipals)
    COM_INTERFACE_ENTRY(ISPrincipals)
    COM_INTERFACE_ENTRY2(IDispatch, ISPrincipals)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // One principal per item, in input order: id m_Name, name m_Value, keyed
    // by m_Name (a later item of the same id takes the key). Answers the
    // failure to create a principal at once.
    static HRESULT FillFromPrincipals(CEnumPrincipals* collection,
                                      const Kestrel400::SIArray<PrincipalItem>& principals, LCID locale);
    // One principal per principal id of the explicit rights, in the order of
    // the ids, carrying its boolean rights (-1 granted, 0 denied) and its
    // numeric rights (limits), keyed by the id.
    static HRESULT FillFromExplicitRights(CEnumPrincipals* collection,
                                          const Kestrel400::SIArray<ExplicitRightItem>& rights,
                                          const Kestrel400::SIArray<ExplicitRightItem>& limits, LCID locale);

    // Building: the element array made n long (empty places), then each place
    // filled once.
    void SetElementCount(size_t n) {
        SObjectLock hold(this);
        m_elements.SetSize(static_cast<int>(n));
    }
    void SetElement(size_t index, ISPrincipal* element) {
        SObjectLock hold(this);
        m_elements[index].m_T = element;
    }
};
