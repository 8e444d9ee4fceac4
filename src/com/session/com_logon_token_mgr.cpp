// The logon token manager object.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/logon_token.h"
// (the COM layer's headers after it)

#include <algorithm>

#include "com_boundary.h"
#include "com_logon_token_mgr.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "scommethodguard.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

constexpr char16_t kWcaMarker[] = u"ONEOFF";

HRESULT FromStatus(int32_t status) {
    return status == 0 ? S_OK
                       : ReportPelloranError(CLSID_LogonTokenMgr, IID_ISLogonTokenMgr, 42508,
                                             SIMessageParams(), E_FAIL);
}

// The token buffer of one request, wiped when the request is done.
struct TokenBuffer {
    TokenBuffer() { text[0] = 0; }
    ~TokenBuffer() { std::fill(std::begin(text), std::end(text), char16_t(0)); }
    char16_t text[kTokenBufferSize];
};

}  // namespace

CComLogonTokenMgr::CComLogonTokenMgr() = default;
CComLogonTokenMgr::~CComLogonTokenMgr() = default;

void CComLogonTokenMgr::FinalRelease() {
    ReleaseSession();
    SComObjectBase::FinalRelease();
}

void CComLogonTokenMgr::SetImpl(CLogonTokenMgr* tokenMgr, LCID locale, const SWCharString& defaultToken) {
    SObjectLock hold(this);
    if (tokenMgr) tokenMgr->addRef();
    m_LogonTokenMgr_impl = tokenMgr;
    m_ObjectLocale = locale;
    m_defaultToken = defaultToken;
}

CSmartRefCountPtr<CLogonTokenMgr> CComLogonTokenMgr::GetImpl() const {
    CSmartRefCountPtr<CLogonTokenMgr> copy;
    {
        SObjectLock hold(const_cast<CComLogonTokenMgr*>(this));
        copy = m_LogonTokenMgr_impl;
    }
    if (!copy)
        SdkRaiseInvalidImplementation("m_LogonTokenMgr_impl", __FILE__, __LINE__,
                                      "Invalid internal m_LogonTokenMgr_impl");
    return copy;
}

bool CComLogonTokenMgr::HasImpl() const {
    SObjectLock hold(const_cast<CComLogonTokenMgr*>(this));
    return !m_LogonTokenMgr_impl.isNull();
}

HRESULT CComLogonTokenMgr::RefuseWithoutImpl(int line) const {
    if (Kestrel400::ShouldAssert())
        Kestrel400::SAssert(__FILE__, line, "Invalid implementation object m_LogonTokenMgr_impl");
    return ReportPelloranError(GUID_NULL, GUID_NULL, kMsgNoTokenImplementation, SIMessageParams(),
                               E_UNEXPECTED);
}

HRESULT CComLogonTokenMgr::RequestToken(BSTR computer, LONG validity, LONG logons, BSTR* out,
                                        const char* outName, Validity kind, bool wca, int line) {
    SComMethodGuard guard(this);
    if (!out) return SdkReportInvalidPointer(outName, __FILE__, line);
    if (!HasImpl()) return RefuseWithoutImpl(line);
    *out = nullptr;
    const SWCharString computerName = SWCharString::FromBSTR(computer);
    return SDK_CALL_WITH_RECONNECT(IID_ISLogonTokenMgr, [&]() -> HRESULT {
        const CSmartRefCountPtr<CLogonTokenMgr> impl = GetImpl();
        TokenBuffer buffer;
        const int32_t status =
            kind == Validity::Days
                ? impl->GetLogonToken(computerName.c_str(), validity, logons, buffer.text, kTokenBufferSize)
                : impl->GetLogonTokenEx(computerName.c_str(), validity, logons, buffer.text,
                                        kTokenBufferSize);
        if (status != 0) return FromStatus(status);
        SWCharString token(buffer.text);
        if (wca) token += kWcaMarker;
        *out = token.AllocSysString();
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

STDMETHODIMP CComLogonTokenMgr::CreateLogonToken(BSTR ClientComputerName, LONG ValidDays,
                                                 LONG ValidNumOfLogons, BSTR* logon_token) {
    return RequestToken(ClientComputerName, ValidDays, ValidNumOfLogons, logon_token, "logon_token",
                        Validity::Days, false, __LINE__);
}

STDMETHODIMP CComLogonTokenMgr::CreateLogonTokenEx(BSTR ClientComputerName, LONG ValidMinutes,
                                                   LONG ValidNumOfLogons, BSTR* outToken) {
    return RequestToken(ClientComputerName, ValidMinutes, ValidNumOfLogons, outToken, "outToken",
                        Validity::Minutes, false, __LINE__);
}

STDMETHODIMP CComLogonTokenMgr::CreateWCAToken(BSTR ClientComputerName, LONG ValidDays, LONG ValidNumOfLogons,
                                               BSTR* outToken) {
    return RequestToken(ClientComputerName, ValidDays, ValidNumOfLogons, outToken, "outToken", Validity::Days,
                        true, __LINE__);
}

STDMETHODIMP CComLogonTokenMgr::CreateWCATokenEx(BSTR ClientComputerName, LONG ValidMinutes,
                                                 LONG ValidNumOfLogons, BSTR* outToken) {
    return RequestToken(ClientComputerName, ValidMinutes, ValidNumOfLogons, outToken, "outToken",
                        Validity::Minutes, true, __LINE__);
}

STDMETHODIMP CComLogonTokenMgr::ReleaseToken(BSTR InToken) {
    SComMethodGuard guard(this);
    if (!HasImpl()) return RefuseWithoutImpl(__LINE__);
    const SWCharString token = SWCharString::FromBSTR(InToken);
    return SDK_CALL_WITH_RECONNECT(
        IID_ISLogonTokenMgr, [&]() -> HRESULT { return FromStatus(GetImpl()->ReleaseToken(token.c_str())); });
}

STDMETHODIMP CComLogonTokenMgr::get_DefaultToken(BSTR* pToken) {
    SComMethodGuard guard(this);
    if (!pToken) return SDK_REPORT_INVALID_POINTER(pToken);
    SWCharString token;
    {
        SObjectLock hold(this);
        token = m_defaultToken;
    }
    *pToken = token.AllocSysString();
    return *pToken ? S_OK : E_OUTOFMEMORY;
}

HRESULT CComLogonTokenMgr::GetV7LogonToken(BSTR text, BSTR* logon_token) {
    SComMethodGuard guard(this);
    if (!logon_token) return SDK_REPORT_INVALID_POINTER(logon_token);
    if (!HasImpl()) return RefuseWithoutImpl(__LINE__);
    *logon_token = nullptr;
    const SWCharString source = SWCharString::FromBSTR(text);
    return SDK_COM_BOUNDARY(CLSID_LogonTokenMgr, IID_ISLogonTokenMgr, [&]() -> HRESULT {
        TokenBuffer buffer;
        const int32_t status = GetImpl()->GetV7LogonToken(source.c_str(), buffer.text, kTokenBufferSize);
        if (status != 0) return FromStatus(status);
        *logon_token = SWCharString(buffer.text).AllocSysString();
        return *logon_token ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CreateLogonTokenMgrObject(CLogonTokenMgr* tokenMgr, LCID locale, const SWCharString& defaultToken,
                                  IUnknown* session, ISLogonTokenMgr** ppTokenMgr) {
    if (!ppTokenMgr) return E_POINTER;
    *ppTokenMgr = nullptr;
    ATL::CComObject<CComLogonTokenMgr>* p = nullptr;
    HRESULT hr = SComCreateObject(&p);
    if (FAILED(hr)) return hr;
    p->SetImpl(tokenMgr, locale, defaultToken);
    hr = p->QueryInterface(IID_ISLogonTokenMgr, reinterpret_cast<void**>(ppTokenMgr));
    if (FAILED(hr)) {
        *ppTokenMgr = nullptr;
        delete p;
        return hr;
    }
    p->SetSession(session);
    return S_OK;
}
