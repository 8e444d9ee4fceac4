#include "role_info.h"

#include <new>

#include "error_reporting.h"
#include "kestrel/swcharstring_conv.h"
#include "rights2_new_object.h"

using Kestrel400::SIArray;
using Kestrel400::SWCharString;

// --- CRoleInfo ---

HRESULT CRoleInfo::InitFromRoleItem(const SecurityRoleItem& item) {
    m_id = item.roleId;
    m_cuid.Attach(SysAllocStringLen(item.cuid.c_str(), static_cast<UINT>(item.cuid.length())));
    return m_cuid.m_str ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CRoleInfo::get_id(LONG* pId) {
    if (!pId) return SDK_REPORT_INVALID_POINTER(pId);
    *pId = m_id;
    return S_OK;
}

STDMETHODIMP CRoleInfo::get_CUID(BSTR* pCUID) {
    if (!pCUID) return SDK_REPORT_INVALID_POINTER(pCUID);
    return Rights2CopyOutText(m_cuid, pCUID);
}

// --- CEnumRoleInfos ---

HRESULT CEnumRoleInfos::FillFromRoleItems(const SIArray<SecurityRoleItem>& roles, LCID locale) {
    m_ObjectLocale = locale;
    return Rights2FillElements<CRoleInfo, ISRoleInfo>(
        *this, roles,
        [](CRoleInfo& info, const SecurityRoleItem& role) { return info.InitFromRoleItem(role); },
        [](CEnumRoleInfos& infos, int index, const SecurityRoleItem& role) {
            infos.AddIdKey(index, role.roleId);
        });
}

STDMETHODIMP CEnumRoleInfos::get_Item(LONG id, ISRoleInfo** ppInfo) {
    static constexpr const char16_t* kName = u"CEnumRoleInfos::get_Item";
    SDK_TRACE_IN(kName, TraceStringFromLong(id));
    if (id < 1) {
        SDK_TRACE_OUT(kName, kEnumIndexSelectsNothing, TraceStringFromLong(id));
        return ReportError(kEnumIndexSelectsNothing, kMsgEnumIndexSelectsNothing,
                           Kestrel400::SWCharStringConv::ToString(static_cast<int32_t>(id)).c_str(),
                           IID_ISRoleInfos);
    }
    HRESULT hr = E_OUTOFMEMORY;
    try {
        ATL::CComVariant index;
        index.bstrVal = MakeIdKey(id).AllocSysString();
        if (index.bstrVal) {
            index.vt = VT_BSTR;
            hr = IEnumImpl::get_Item(index, ppInfo);
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    SDK_TRACE_OUT(kName, hr, TraceStringFromLong(id),
                  SDK_TRACE_STORED(hr, TraceStringFromOutISRoleInfo(ppInfo)));
    return hr;
}
