// The session manager's logons: by password (Logon, LogonEx and the older
// interface's GetSession), by logon token (LogonWithToken, LogonWithTokenEx),
// by trusted principal, and the take-up of a serialised session (GetSession).
//
// Until the user session object exists, no logon is granted: every one
// answers the refusal of a logon that was not granted (message 33112,
// E_ACCESSDENIED) with a null session, after the argument checks.
//
// Passwords, tokens and serialised sessions are traced as asterisks only.
#include "session/session_manager.h"
// (the COM layer's headers after it)

#include "atl/com_bstr.h"
#include "com_logon_info.h"
#include "com_session_mgr.h"
#include "error_reporting.h"
#include "plxhelper/property_names.h"
#include "string_conversion.h"
#include "trace_macros.h"
#include "trusted_principal.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// The session an out-parameter holds, as its exit line shows it.
SWCharString SessionText(HRESULT hr, ISMeridorSession* const* session) {
    return SDK_TRACE_STORED(hr, TraceStringFromOutPointer(session));
}

HRESULT RefuseLogon() {
    return ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgrBackwardCompatible, kMsgLogonNotGranted,
                               SIMessageParams(), E_ACCESSDENIED);
}

SWCharString Text(BSTR value) { return SWCharString::FromBSTR(value); }

}  // namespace

std::string MdCOMSessionMgr::PrepareLogonInfo(ISMeridorLogonInformation* logonInfo, bool useLocalHost) const {
    std::string text;
    if (!m_sessionManager) return text;
    CSmartRefCountPtr<CLogonInfo> info;
    if (ComLogonInfo* own = ComLogonInfo::FromInterface(logonInfo)) info = own->GetLogonInfo();
    MakeClientLogonInfoURL(text, info, useLocalHost);
    return text;
}

HRESULT MdCOMSessionMgr::LogonCommon(const SWCharString&, const SWCharString&, const SWCharString&,
                                     const SWCharString&, bool, ISMeridorLogonInformation*, bool,
                                     ISMeridorSession** meridorSession) {
    if (!meridorSession) return SDK_REPORT_INVALID_POINTER(meridorSession);
    *meridorSession = nullptr;
    if (!m_sessionManager) return RefuseWithoutSessionManager(__LINE__);
    return RefuseLogon();
}

HRESULT MdCOMSessionMgr::LogonWithTokenCommon(const SWCharString&, ISMeridorLogonInformation*, bool,
                                              ISMeridorSession** meridorSession) {
    *meridorSession = nullptr;
    if (!m_sessionManager) return RefuseWithoutSessionManager(__LINE__);
    return RefuseLogon();
}

HRESULT MdCOMSessionMgr::PasswordLogon(BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication,
                                       ISMeridorLogonInformation* logonInfo, bool useLocalHost,
                                       ISMeridorSession** meridorSession) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::Logon", TraceStringFromBSTR(UserName), SDK_TRACE_SECRET,
                 TraceStringFromBSTR(CMSName), TraceStringFromBSTR(Authentication));
    const HRESULT hr = LogonCommon(Text(UserName), Text(Password), Text(CMSName), Text(Authentication), false,
                                   logonInfo, useLocalHost, meridorSession);
    SDK_TRACE_OUT(u"MdCOMSessionMgr::Logon", hr, TraceStringFromBSTR(UserName), SDK_TRACE_SECRET,
                  TraceStringFromBSTR(CMSName), TraceStringFromBSTR(Authentication),
                  SessionText(hr, meridorSession));
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::Logon(BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication,
                                    ISMeridorSession** meridorSession) {
    return PasswordLogon(UserName, Password, CMSName, Authentication, nullptr, true, meridorSession);
}

STDMETHODIMP MdCOMSessionMgr::LogonEx(BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication,
                                      ISMeridorLogonInformation* logonInfo,
                                      ISMeridorSession** meridorSession) {
    return PasswordLogon(UserName, Password, CMSName, Authentication, logonInfo, false, meridorSession);
}

STDMETHODIMP MdCOMSessionMgr::GetSession(BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication,
                                         BSTR TargetId, ISMeridorSession** meridorSession) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::GetSession", TraceStringFromBSTR(UserName), SDK_TRACE_SECRET,
                 TraceStringFromBSTR(CMSName), TraceStringFromBSTR(Authentication),
                 TraceStringFromBSTR(TargetId));
    const bool allowOlderServer = Text(TargetId) == SWCharString(Plxlibhelper400::WP_SI_TARGETID_W);
    const HRESULT hr = LogonCommon(Text(UserName), Text(Password), Text(CMSName), Text(Authentication),
                                   allowOlderServer, nullptr, true, meridorSession);
    SDK_TRACE_OUT(u"MdCOMSessionMgr::GetSession", hr, TraceStringFromBSTR(UserName), SDK_TRACE_SECRET,
                  TraceStringFromBSTR(CMSName), TraceStringFromBSTR(Authentication),
                  TraceStringFromBSTR(TargetId), SessionText(hr, meridorSession));
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::LogonWithToken(BSTR token, ISMeridorSession** meridorSession) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::LogonWithToken", SDK_TRACE_SECRET);
    if (!meridorSession) return SDK_REPORT_INVALID_POINTER(meridorSession);
    const HRESULT hr = LogonWithTokenCommon(Text(token), nullptr, true, meridorSession);
    SDK_TRACE_OUT(u"MdCOMSessionMgr::LogonWithToken", hr, SDK_TRACE_SECRET, SessionText(hr, meridorSession));
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::LogonWithTokenEx(BSTR token, ISMeridorLogonInformation* logonInfo,
                                               ISMeridorSession** meridorSession) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::LogonWithTokenEx", SDK_TRACE_SECRET);
    if (!meridorSession) return SDK_REPORT_INVALID_POINTER(meridorSession);
    const HRESULT hr = LogonWithTokenCommon(Text(token), logonInfo, false, meridorSession);
    SDK_TRACE_OUT(u"MdCOMSessionMgr::LogonWithTokenEx", hr, SDK_TRACE_SECRET,
                  SessionText(hr, meridorSession));
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::GetSession(BSTR, ISMeridorSession** meridorSession) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::GetSession", SDK_TRACE_SECRET);
    if (!meridorSession) return SDK_REPORT_INVALID_POINTER(meridorSession);
    *meridorSession = nullptr;
    if (!m_sessionManager) return RefuseWithoutSessionManager(__LINE__);
    const HRESULT hr = RefuseLogon();
    SDK_TRACE_OUT(u"MdCOMSessionMgr::GetSession", hr, SDK_TRACE_SECRET);
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::LogonTrustedPrincipal(ISTrustedPrincipal* principal,
                                                    ISMeridorSession** meridorSession) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::LogonTrustedPrincipal", TraceStringFromPointer(principal));
    // A principal of another implementation is refused as a missing one: its
    // password could not be a trusted one.
    TrustedPrincipal* own = TrustedPrincipal::FromInterface(principal);
    if (!own) return SdkReportInvalidParameter("principal", __FILE__, __LINE__);
    if (!meridorSession) return SDK_REPORT_INVALID_POINTER(meridorSession);
    ATL::CComBSTR name, cmsName, password;
    HRESULT hr = own->get_Name(&name);
    if (SUCCEEDED(hr)) hr = own->get_CMSName(&cmsName);
    if (SUCCEEDED(hr)) hr = own->get_Password(&password);
    if (SUCCEEDED(hr)) {
        ATL::CComBSTR method(u"secMeridor");
        hr = Logon(name, password, cmsName, method, meridorSession);
    }
    SDK_TRACE_OUT(u"MdCOMSessionMgr::LogonTrustedPrincipal", hr, TraceStringFromPointer(principal),
                  SessionText(hr, meridorSession));
    return hr;
}
