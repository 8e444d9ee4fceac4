#include "principal2.h"

#include <new>

#include "error_reporting.h"
#include "rights2_new_object.h"
#include "scommethodguard.h"
#include "security_item.h"

using Kestrel400::SIArray;
using Kestrel400::SIMap;
using Kestrel400::SISet;

// --- CPrincipal2 ---

void CPrincipal2::Init(LONG principalId, const Entries& rights, const Entries& limits, const Entries& roles,
                       LCID locale) {
    m_ObjectLocale = locale;
    m_id = principalId;
    m_rights = rights;
    m_limits = limits;
    m_roles = roles;
}

STDMETHODIMP CPrincipal2::get_id(LONG* pId) {
    if (!pId) return SDK_REPORT_INVALID_POINTER(pId);
    *pId = m_id;
    return S_OK;
}

STDMETHODIMP CPrincipal2::get_Name(BSTR* pName) {
    if (!pName) return SDK_REPORT_INVALID_POINTER(pName);
    return Rights2CopyOutText(m_name, pName);
}

HRESULT CPrincipal2::NewItems(const Entries& entries, ISSecurityItems** out) {
    ATL::CComObject<CEnumSecurityItems>* items = nullptr;
    ATL::CComPtr<ISSecurityItems> held;
    HRESULT hr = Rights2NewObject(GetObjectLocale(), &items, held);
    if (FAILED(hr)) return hr;
    hr = items->FillFromEntries(entries, GetObjectLocale());
    if (FAILED(hr)) return hr;
    *out = held.Detach();
    return S_OK;
}

STDMETHODIMP CPrincipal2::get_Rights(ISSecurityItems** rights) {
    SComMethodGuard guard(this);
    if (!rights) return SDK_REPORT_INVALID_POINTER(rights);
    return NewItems(m_rights, rights);
}

STDMETHODIMP CPrincipal2::get_limits(ISSecurityItems** limits) {
    SComMethodGuard guard(this);
    if (!limits) return SDK_REPORT_INVALID_POINTER(limits);
    return NewItems(m_limits, limits);
}

STDMETHODIMP CPrincipal2::get_Roles(ISSecurityItems** roles) {
    SComMethodGuard guard(this);
    if (!roles) return SDK_REPORT_INVALID_POINTER(roles);
    return NewItems(m_roles, roles);
}

// --- CEnumPrincipals2 ---

namespace {

typedef SIMap<int32_t, CPrincipal2::Entries> EntriesByPrincipal;

void GroupByPrincipal(const CPrincipal2::Entries& entries, EntriesByPrincipal& groups, SISet<int32_t>& ids) {
    for (const SecurityEntry& entry : entries) {
        groups[entry.principalId].Add(entry);
        ids.Add(entry.principalId);
    }
}

const CPrincipal2::Entries& GroupOf(const EntriesByPrincipal& groups, int32_t id) {
    static const CPrincipal2::Entries kNone;
    const CPrincipal2::Entries* group = groups.Lookup(id);
    return group ? *group : kNone;
}

}  // namespace

HRESULT CEnumPrincipals2::FillFromExplicitEntries(const CPrincipal2::Entries& rights,
                                                  const CPrincipal2::Entries& limits,
                                                  const CPrincipal2::Entries& roles, LCID locale) {
    m_ObjectLocale = locale;
    EntriesByPrincipal rightsOf, limitsOf, rolesOf;
    SISet<int32_t> ids;  // ordered: the principals come out in ascending id
    try {
        GroupByPrincipal(rights, rightsOf, ids);
        GroupByPrincipal(limits, limitsOf, ids);
        GroupByPrincipal(roles, rolesOf, ids);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return Rights2FillElements<CPrincipal2, ISPrincipal2>(
        *this, ids,
        [&](CPrincipal2& principal, int32_t id) {
            principal.Init(id, GroupOf(rightsOf, id), GroupOf(limitsOf, id), GroupOf(rolesOf, id), locale);
            return S_OK;
        },
        [](CEnumPrincipals2& principals, int index, int32_t id) { principals.AddIdKey(index, id); });
}
