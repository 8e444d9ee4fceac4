// CreateStringEnum.
#include "string_enum.h"

#include "scomobjectbase.h"

HRESULT CreateStringEnum(ISStringEnum** ppEnum, const std::vector<Kestrel400::SWCharString>& names,
                         LCID locale) {
    if (!ppEnum) return E_POINTER;
    ATL::CComObject<CComStringEnum>* p = nullptr;
    const HRESULT hr = SComCreateObject(&p);
    if (FAILED(hr) || !p)
        return SEnumReportError(CLSID_Strings, IID_ISStringEnum, kMsgStringEnumNotCreated,
                                SEnumMessageParams(), FAILED(hr) ? hr : E_OUTOFMEMORY);
    p->AddRef();
    try {
        p->Fill(names);
    } catch (const std::bad_alloc&) {
        p->Release();
        return E_OUTOFMEMORY;
    }
    p->m_ObjectLocale = locale;
    *ppEnum = static_cast<ISStringEnum*>(p);
    return S_OK;
}
