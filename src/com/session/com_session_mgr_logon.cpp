// The session manager's logons: by password (Logon, LogonEx and the older
// interface's GetSession), by logon token (LogonWithToken, LogonWithTokenEx),
// by trusted principal, and the take-up of a serialised session (GetSession).
// Each forwards to the session library's logon and wraps the library session
// it gives in a new user session object.
//
// A password logon the CMS does not grant fails (message 33112,
// E_ACCESSDENIED); a token or a serialised session the library does not take
// is no failure: S_OK with a null session, which callers test for. Either way
// the out-pointer stays null and the library session is released whenever no
// user session is made of it. A serialised text that cannot be parsed fails
// as the wire helper reports it. Passwords, tokens and serialised sessions
// are traced as asterisks only.
#include "session/info_session.h"
#include "session/session_manager.h"
// (the COM layer's headers after it)

#include "atl/com_bstr.h"
#include "com_boundary.h"
#include "com_logon_info.h"
#include "com_meridor_session.h"
#include "com_session_mgr.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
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

// A token or serialised session the library did not take: nothing handed
// out, and no failure.
HRESULT HandNothingOut(IMdrSession* library) {
    CSmartRefCountPtr<IMdrSession> dropped(library);
    return S_OK;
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

HRESULT MdCOMSessionMgr::WrapLibrarySession(IMdrSession* library, bool applyLocale,
                                            ISMeridorSession** meridorSession) {
    CSmartRefCountPtr<IMdrSession> held(library);  // released on every path
    CInfoSession* info = dynamic_cast<CInfoSession*>(library);
    if (!info) {
        if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "false");
        return ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgr, kMsgUnexpectedSession, SIMessageParams(),
                                   E_UNEXPECTED);
    }
    ATL::CComObject<MdCOMMeridorSession>* session = nullptr;
    const HRESULT hr = SComCreateObject(&session);
    if (FAILED(hr)) return hr;
    session->AddRef();
    session->SetImplInfoSession(info);
    session->SetSessionManager(this);
    if (applyLocale) session->put_Locale(static_cast<VmLocale>(info->GetLocale()));
    *meridorSession = session;
    return S_OK;
}

namespace {

// The user's locale becomes the process's locale of error messages. A
// failure is traced only: the session stays handed out.
void AdoptUsersLocale(ISMeridorSession* session) {
    ISUserInfo* info = nullptr;
    VmLocale locale = vmLocaleUserDefault;
    HRESULT hr = session->get_UserInfo(&info);
    if (SUCCEEDED(hr)) {
        hr = info->get_Locale(&locale);
        info->Release();
    }
    if (SUCCEEDED(hr)) {
        Plxlibhelper400::GenericClientException::m_ExceptionLocale = static_cast<unsigned int>(locale);
        return;
    }
    SetErrorInfo(0, nullptr);
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::Logon: the user's locale could not be read: %1",
                       static_cast<int32_t>(hr));
}

// A failed logon hands nothing out.
HRESULT HandNothingOnFailure(HRESULT hr, ISMeridorSession** meridorSession) {
    if (FAILED(hr) && *meridorSession) {
        (*meridorSession)->Release();
        *meridorSession = nullptr;
    }
    return hr;
}

}  // namespace

HRESULT MdCOMSessionMgr::LogonCommon(const SWCharString& user, const SWCharString& password,
                                     const SWCharString& cmsName, const SWCharString& authentication,
                                     bool allowOlderServer, ISMeridorLogonInformation* logonInfo,
                                     bool useLocalHost, ISMeridorSession** meridorSession) {
    if (!meridorSession) return SDK_REPORT_INVALID_POINTER(meridorSession);
    *meridorSession = nullptr;
    if (!m_sessionManager) return RefuseWithoutSessionManager(__LINE__);
    const HRESULT hr = SDK_COM_BOUNDARY(CLSID_SessionMgr, IID_ISSessionMgr, [&]() -> HRESULT {
        const std::string info = PrepareLogonInfo(logonInfo, useLocalHost);
        IMdrSession* library = nullptr;
        const int r = m_sessionManager->Logon(user.c_str(), password.c_str(), cmsName.c_str(),
                                              authentication.c_str(), allowOlderServer, info.c_str(), &library);
        if (r != 1) {
            CSmartRefCountPtr<IMdrSession> dropped(library);
            return RefuseLogon();
        }
        const HRESULT wrapped = WrapLibrarySession(library, false, meridorSession);
        if (SUCCEEDED(wrapped)) AdoptUsersLocale(*meridorSession);
        return wrapped;
    });
    return HandNothingOnFailure(hr, meridorSession);
}

HRESULT MdCOMSessionMgr::LogonWithTokenCommon(const SWCharString& token, ISMeridorLogonInformation* logonInfo,
                                              bool useLocalHost, ISMeridorSession** meridorSession) {
    *meridorSession = nullptr;
    if (!m_sessionManager) return RefuseWithoutSessionManager(__LINE__);
    const HRESULT hr = SDK_COM_BOUNDARY(CLSID_SessionMgr, IID_ISSessionMgr, [&]() -> HRESULT {
        const std::string info = PrepareLogonInfo(logonInfo, useLocalHost);
        IMdrSession* library = nullptr;
        const int r = m_sessionManager->LogonWithToken(token.c_str(), false, info.c_str(), &library);
        if (r != 1) return HandNothingOut(library);
        return WrapLibrarySession(library, false, meridorSession);
    });
    return HandNothingOnFailure(hr, meridorSession);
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

STDMETHODIMP MdCOMSessionMgr::GetSession(BSTR serializedMeridorSession, ISMeridorSession** meridorSession) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::GetSession", SDK_TRACE_SECRET);
    if (!meridorSession) return SDK_REPORT_INVALID_POINTER(meridorSession);
    *meridorSession = nullptr;
    if (!m_sessionManager) return RefuseWithoutSessionManager(__LINE__);
    const SWCharString serialized = Text(serializedMeridorSession);
    HRESULT hr = SDK_COM_BOUNDARY(CLSID_SessionMgr, IID_ISSessionMgr, [&]() -> HRESULT {
        IMdrSession* library = nullptr;
        const int r = m_sessionManager->ReestablishSession(serialized, &library);
        if (r != 1) return HandNothingOut(library);
        return WrapLibrarySession(library, true, meridorSession);
    });
    hr = HandNothingOnFailure(hr, meridorSession);
    SDK_TRACE_OUT(u"MdCOMSessionMgr::GetSession", hr, SDK_TRACE_SECRET, SessionText(hr, meridorSession));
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
