// The principals collection and its builders.
#include "enum_principals.h"

#include "principal.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace {

// Keyed by principal id; the pointer lets a record outlive this map, which lasts only for one
// build.
typedef Kestrel400::SIMap<SWCharString, CSmartRefCountPtr<PrincipalRights>> RightsByPrincipal;

// Looking up an id not seen before leaves an empty pointer in the map, filled here on first use.
// Later items of that id, rights or limits, get the same record.
PrincipalRights& RecordOf(RightsByPrincipal& records, const SWCharString& principal) {
    CSmartRefCountPtr<PrincipalRights>& record = records[principal];
    if (!record) {
        record = CSmartRefCountPtr<PrincipalRights>(new PrincipalRights);
        record->m_Principal = principal;
    }
    return *record;
}

// A new principal with the collection's locale, filled by fill, stored at
// index and keyed by key.
template <class Fill>
HRESULT AddPrincipal(CEnumPrincipals* collection, size_t index, const SWCharString& key, const Fill& fill) {
    ATL::CComObject<CPrincipal>* principal = nullptr;
    const HRESULT hr = SComCreateObject(&principal);
    if (FAILED(hr)) return hr;
    // Keeps a reference while the principal is filled and stored, so that a throw from fill still
    // drops it.
    ATL::CComPtr<ISPrincipal> held(static_cast<ISPrincipal*>(principal));
    principal->m_ObjectLocale = collection->m_ObjectLocale;
    fill(*principal);
    // The index counts from 0 here, although clients count positions from 1.
    collection->AddNameKey(static_cast<int>(index), Kestrel400::SWCharStringCI(key));
    collection->SetElement(index, held);
    return S_OK;
}

}  // namespace

HRESULT CEnumPrincipals::FillFromPrincipals(CEnumPrincipals* collection,
                                            const SIArray<PrincipalItem>& principals, LCID locale) {
    collection->m_ObjectLocale = locale;
    // Must come before the loop, since SetElement writes into places that already exist.
    collection->SetElementCount(principals.size());
    for (size_t i = 0; i < principals.size(); ++i) {
        const PrincipalItem& item = principals[i];
        const HRESULT hr = AddPrincipal(collection, i, item.m_Name,
                                        [&](CPrincipal& p) { p.SetIdAndName(item.m_Name, item.m_Value); });
        if (FAILED(hr)) return hr;
    }
    collection->Reset();
    return S_OK;
}

// Groups both lists by principal id: rights for A and B with a limit for A give two principals, A
// with one right and one limit, B with one right and no limits.
HRESULT CEnumPrincipals::FillFromExplicitRights(CEnumPrincipals* collection,
                                                const SIArray<ExplicitRightItem>& rights,
                                                const SIArray<ExplicitRightItem>& limits, LCID locale) {
    collection->m_ObjectLocale = locale;
    RightsByPrincipal records;
    for (const ExplicitRightItem& item : rights) {
        PrincipalRights& record = RecordOf(records, item.m_PrincipalId);
        // The three Adds go together: position i of the ids, values and ProgIDs describes one
        // right.
        record.m_RightIds.Add(static_cast<int32_t>(item.m_RightId));
        // Any nonzero value, 1 as well as 4, becomes -1, the value of VARIANT_TRUE.
        record.m_RightValues.Add(static_cast<int16_t>(item.m_RightValue != 0 ? -1 : 0));
        record.m_RightProgIds.Add(item.m_ObjectType);
    }
    for (const ExplicitRightItem& item : limits) {
        // A principal that has only limits gets its record here, with empty rights arrays.
        PrincipalRights& record = RecordOf(records, item.m_PrincipalId);
        record.m_LimitIds.Add(static_cast<int32_t>(item.m_RightId));
        record.m_LimitValues.Add(static_cast<int32_t>(item.m_RightValue));
        record.m_LimitProgIds.Add(item.m_ObjectType);
    }
    // Counted only after both loops, because the limits can add principals.
    collection->SetElementCount(records.size());
    size_t index = 0;
    for (const auto& [principal, record] : records) {
        // The principal shares the record instead of copying it and keeps it alive after the map
        // is gone.
        const HRESULT hr = AddPrincipal(collection, index++, principal,
                                        [&](CPrincipal& p) { p.SetPrincipalRights(record); });
        if (FAILED(hr)) return hr;
    }
    collection->Reset();
    return S_OK;
}
