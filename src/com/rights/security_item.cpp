#include "security_item.h"

#include <new>

#include "error_reporting.h"
#include "kestrel/swcharstring_conv.h"
#include "rights2_new_object.h"

using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace {

// A text as a new BSTR in target; false when memory ran out.
bool CopyText(const SWCharString& text, ATL::CComBSTR& target) {
    target.Empty();
    target.Attach(SysAllocStringLen(text.c_str(), static_cast<UINT>(text.length())));
    return target.m_str != nullptr;
}

SWCharString EscapedScope(const SWCharString& scope) {
    SWCharString escaped;
    for (size_t i = 0; i < scope.length(); ++i) {
        const char16_t c = scope.c_str()[i];
        if (c == u'|' || c == u'\\') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

// --- CSecurityItem ---

HRESULT CSecurityItem::InitFromSecurityEntry(const SecurityEntry& entry) {
    m_id = entry.id;
    if (!CopyText(entry.scope, m_scope) || !CopyText(entry.applicableKind, m_kind)) return E_OUTOFMEMORY;
    m_value.Clear();
    m_value.vt = VT_I4;
    m_value.lVal = entry.value;
    return S_OK;
}

STDMETHODIMP CSecurityItem::get_id(LONG* pId) {
    if (!pId) return SDK_REPORT_INVALID_POINTER(pId);
    *pId = m_id;
    return S_OK;
}

STDMETHODIMP CSecurityItem::get_Scope(BSTR* pScope) {
    if (!pScope) return SDK_REPORT_INVALID_POINTER(pScope);
    return Rights2CopyOutText(m_scope, pScope);
}

STDMETHODIMP CSecurityItem::get_ApplicableKind(BSTR* pKind) {
    if (!pKind) return SDK_REPORT_INVALID_POINTER(pKind);
    return Rights2CopyOutText(m_kind, pKind);
}

STDMETHODIMP CSecurityItem::get_Value(VARIANT* pValue) {
    if (!pValue) return SDK_REPORT_INVALID_POINTER(pValue);
    VariantInit(pValue);
    return VariantCopy(pValue, &m_value);
}

// --- CEnumSecurityItems ---

SWCharString CEnumSecurityItems::MakeItemKey(long id, const SWCharString& scope, const SWCharString& kind) {
    SWCharString key = MakeIdKey(id);
    if (scope.isEmpty() && kind.isEmpty()) return key;
    key += u"|";
    key += EscapedScope(scope);
    key += u"|";
    key += kind;
    return key;
}

SWCharString SecurityEntryKey(const SecurityEntry& entry) {
    return CEnumSecurityItems::MakeItemKey(entry.id, entry.scope, entry.applicableKind);
}

HRESULT CEnumSecurityItems::FillFromEntries(const SIArray<SecurityEntry>& entries, LCID locale) {
    m_ObjectLocale = locale;
    return Rights2FillElements<CSecurityItem, ISSecurityItem>(
        *this, entries,
        [](CSecurityItem& item, const SecurityEntry& entry) { return item.InitFromSecurityEntry(entry); },
        [](CEnumSecurityItems& items, int index, const SecurityEntry& entry) {
            items.AddNameKey(index, SecurityEntryKey(entry));
        });
}

HRESULT CEnumSecurityItems::FillFromIds(const SIArray<int32_t>& ids, LCID locale) {
    m_ObjectLocale = locale;
    return Rights2FillElements<CSecurityItem, ISSecurityItem>(
        *this, ids,
        [](CSecurityItem& item, int32_t id) {
            item.InitFromId(id);
            return S_OK;
        },
        [](CEnumSecurityItems& items, int index, int32_t id) { items.AddIdKey(index, id); });
}

STDMETHODIMP CEnumSecurityItems::get_Item(LONG id, BSTR Scope, BSTR ApplicableKind, ISSecurityItem** ppPair) {
    static constexpr const char16_t* kName = u"CEnumSecurityItems::get_Item";
    SDK_TRACE_IN(kName, TraceStringFromLong(id), TraceStringFromBSTR(ApplicableKind));
    if (id < 1) {
        SDK_TRACE_OUT(kName, kEnumIndexSelectsNothing, TraceStringFromLong(id),
                      TraceStringFromBSTR(ApplicableKind));
        return ReportError(kEnumIndexSelectsNothing, kMsgEnumIndexSelectsNothing,
                           Kestrel400::SWCharStringConv::ToString(static_cast<int32_t>(id)).c_str(),
                           IID_ISSecurityItems);
    }
    HRESULT hr = E_OUTOFMEMORY;
    try {
        const SWCharString key =
            MakeItemKey(id, SWCharString::FromBSTR(Scope), SWCharString::FromBSTR(ApplicableKind));
        ATL::CComVariant index;
        index.bstrVal = key.AllocSysString();
        if (index.bstrVal) {
            index.vt = VT_BSTR;
            hr = IEnumImpl::get_Item(index, ppPair);
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    SDK_TRACE_OUT(kName, hr, TraceStringFromLong(id), TraceStringFromBSTR(ApplicableKind),
                  SDK_TRACE_STORED(hr, TraceStringFromOutISSecurityItem(ppPair)));
    return hr;
}
