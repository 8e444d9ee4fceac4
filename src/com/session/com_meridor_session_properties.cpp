// The user session's properties, answered from the library session: CMS and
// cluster, version, session id and URI, locale and time zone, the server
// logon flag, the serialised session and the effective viewing locale.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/info_session.h"
// (the COM layer's headers after it)

#include "com_boundary.h"
#include "com_meridor_session.h"
#include "com_user_info.h"
#include "error_reporting.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// Gives every refusal in this section the same class, interface and E_INVALIDARG, so callers
// differ only in the message id and its parameters. The result is meant to be returned from a body
// as an ordinary HRESULT; no exception is needed to refuse a value.
HRESULT Refuse(unsigned int messageId, const SIMessageParams& params = SIMessageParams()) {
    return ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, messageId, params, E_INVALIDARG);
}

// The new string belongs to the COM caller, who frees it with SysFreeString. *out is written in
// both cases: when the allocation yields null, the caller finds null there together with
// E_OUTOFMEMORY.
HRESULT NewBSTR(const SWCharString& text, BSTR* out) {
    *out = text.AllocSysString();
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// The frame of a property: the per-call frame, the logged-off test, the
// entry line, the out-pointer test; then body(session) under the boundary
// and the exit line with the out-value.
#define SESSION_PROPERTY(name, out, formatter, body)                                           \
    SComMethodGuard guard(this);                                                               \
    if (IsLoggedOff()) return ReportLoggedOff();                                               \
    SDK_TRACE_IN(name);                                                                        \
    if (!(out)) return SDK_REPORT_INVALID_POINTER(out);                                        \
    const HRESULT hr = Boundary([&]() -> HRESULT {                                             \
        CSmartRefCountPtr<CInfoSession> session = ImplInfoSessionPtr();                        \
        return body(*session);                                                                 \
    });                                                                                        \
    SDK_TRACE_OUT(name, hr, SDK_TRACE_STORED(hr, formatter(out)));                             \
    return hr

// The pattern of all getters built on SESSION_PROPERTY: the body works on a counted pointer, so
// the library session stays alive for the call even if Logoff or Reconnect replaces it meanwhile.
// A Logoff that slips in between the IsLoggedOff test and the fetch makes ImplInfoSessionPtr
// raise, and Boundary turns that into the returned report. After Logoff the frame returns before
// it looks at the out-pointer, so even a null pointer gets the logged-off result.
STDMETHODIMP MdCOMMeridorSession::get_APSName(BSTR* apsName) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_APSName", apsName, TraceStringFromOutBSTR,
                     [&](CInfoSession& s) { return NewBSTR(s.GetAPSName(), apsName); });
}

STDMETHODIMP MdCOMMeridorSession::get_ClusterName(BSTR* clusterName) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_ClusterName", clusterName, TraceStringFromOutBSTR,
                     [&](CInfoSession& s) { return NewBSTR(s.GetClusterName(), clusterName); });
}

STDMETHODIMP MdCOMMeridorSession::get_SessionID(BSTR* sessionID) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_SessionID", sessionID, TraceStringFromOutBSTR,
                     [&](CInfoSession& s) { return NewBSTR(s.GetSessionID(), sessionID); });
}

STDMETHODIMP MdCOMMeridorSession::get_SerializedSession(BSTR* pSerializedMeridorSession) {
    // The formatter is what keeps the text out of the trace. With TraceStringFromOutBSTR, as the
    // other string getters use, the whole serialised session would be written to it.
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_SerializedSession", pSerializedMeridorSession,
                     TraceStringFromSecret, [&](CInfoSession& s) {
                         return NewBSTR(s.GetSerializedSession(), pSerializedMeridorSession);
                     });
}

// SessionURIText is also what a reconnect hands to the service children as their session URI, so a
// change to that text reaches both the callers of this getter and those services.
STDMETHODIMP MdCOMMeridorSession::get_SessionURI(BSTR* sessionURI) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_SessionURI", sessionURI, TraceStringFromOutSessionURI,
                     [&](CInfoSession& s) { return NewBSTR(SessionURIText(s), sessionURI); });
}

namespace {
// These four formatters write the bare number of the enum value, for example 1033 for a locale of
// that value, and an empty text for a null pointer.
SWCharString LocaleText(const VmLocale* value) {
    return value ? TraceStringFromLong(static_cast<LONG>(*value)) : SWCharString();
}
SWCharString TimeZoneText(const VmTimeZone* value) {
    return value ? TraceStringFromLong(static_cast<LONG>(*value)) : SWCharString();
}
SWCharString VersionText(const VmAPSVersion* value) {
    return value ? TraceStringFromLong(static_cast<LONG>(*value)) : SWCharString();
}
SWCharString MeridorVersionText(const VmMeridorVersion* value) {
    return value ? TraceStringFromLong(static_cast<LONG>(*value)) : SWCharString();
}
}  // namespace

// Answers the library session's locale, not m_ObjectLocale; put_Locale sets both.
STDMETHODIMP MdCOMMeridorSession::get_Locale(VmLocale* pLocale) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_Locale", pLocale, LocaleText, [&](CInfoSession& s) {
        *pLocale = static_cast<VmLocale>(s.GetLocale());
        return S_OK;
    });
}

STDMETHODIMP MdCOMMeridorSession::get_TimeZone(VmTimeZone* pTimeZone) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_TimeZone", pTimeZone, TimeZoneText, [&](CInfoSession& s) {
        *pTimeZone = static_cast<VmTimeZone>(s.GetTimeZone());
        return S_OK;
    });
}

STDMETHODIMP MdCOMMeridorSession::get_APSVersion(VmAPSVersion* pVersion) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_APSVersion", pVersion, VersionText, [&](CInfoSession& s) {
        *pVersion = static_cast<VmAPSVersion>(s.GetVersion());
        return S_OK;
    });
}

// Reads the same GetVersion() as get_APSVersion and only casts it to another enum, so both getters
// answer the same number and the two enums must keep matching values.
STDMETHODIMP MdCOMMeridorSession::get_MeridorVersion(VmMeridorVersion* pVersion) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::get_MeridorVersion", pVersion, MeridorVersionText,
                     [&](CInfoSession& s) {
                         *pVersion = static_cast<VmMeridorVersion>(s.GetVersion());
                         return S_OK;
                     });
}

// The bool is mapped explicitly because VARIANT_TRUE is -1: a plain conversion would store 1,
// which fails a caller's comparison with VARIANT_TRUE.
STDMETHODIMP MdCOMMeridorSession::IsServerLogonSession(VARIANT_BOOL* val) {
    SESSION_PROPERTY(u"MdCOMMeridorSession::IsServerLogonSession", val, TraceStringFromOutBool,
                     [&](CInfoSession& s) {
                         *val = s.IsServerLogonSession() ? VARIANT_TRUE : VARIANT_FALSE;
                         return S_OK;
                     });
}

STDMETHODIMP MdCOMMeridorSession::get_CMSName(BSTR* cmsName) {
    SDK_TRACE_IN(u"MdCOMMeridorSession::get_CMSName");
    // The logged-off test, the null out-pointer test and the exception boundary all come from
    // get_APSName, so a change there changes this property too. One call leaves two nested pairs
    // of trace lines.
    const HRESULT hr = static_cast<ISMeridorSession*>(this)->get_APSName(cmsName);
    SDK_TRACE_OUT(u"MdCOMMeridorSession::get_CMSName", hr, SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(cmsName)));
    return hr;
}

STDMETHODIMP MdCOMMeridorSession::put_Locale(VmLocale locale) {
    SDK_TRACE_IN(u"MdCOMMeridorSession::put_Locale", TraceStringFromLong(static_cast<LONG>(locale)));
    if (IsLoggedOff()) return ReportLoggedOff();
    const HRESULT hr = Boundary([&]() -> HRESULT {
        CSmartRefCountPtr<CInfoSession> session = ImplInfoSessionPtr();
        // The library session decides first. If it refuses the value, the body returns here and
        // m_ObjectLocale keeps its old value, so the two do not drift apart on a refusal.
        if (!session->SetLocale(static_cast<LCID>(locale))) return Refuse(kMsgValueRefused);
        // Taken only after SetLocale has returned: the library session's own lock must come last,
        // so the object lock may not be requested while that one is held.
        SObjectLock hold(this);
        m_ObjectLocale = static_cast<LCID>(locale);
        return S_OK;
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::put_Locale", hr, SWCharString());
    return hr;
}

STDMETHODIMP MdCOMMeridorSession::put_TimeZone(VmTimeZone timeZone) {
    SComMethodGuard guard(this);
    if (IsLoggedOff()) return ReportLoggedOff();
    SDK_TRACE_IN(u"MdCOMMeridorSession::put_TimeZone", TraceStringFromLong(static_cast<LONG>(timeZone)));
    const HRESULT hr = Boundary([&]() -> HRESULT {
        CSmartRefCountPtr<CInfoSession> session = ImplInfoSessionPtr();
        // The session judges the range of the value; false becomes message 42503 with
        // E_INVALIDARG. Unlike the locale, the time zone has no copy in this object to keep in
        // step.
        return session->SetTimeZone(static_cast<int32_t>(timeZone)) ? S_OK : Refuse(kMsgValueRefused);
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::put_TimeZone", hr, SWCharString());
    return hr;
}

STDMETHODIMP MdCOMMeridorSession::SetSystemInfoDirty() {
    SComMethodGuard guard(this);
    if (IsLoggedOff()) return ReportLoggedOff();
    SDK_TRACE_IN(u"MdCOMMeridorSession::SetSystemInfoDirty");
    const HRESULT hr = Boundary([&]() -> HRESULT {
        ImplInfoSessionPtr()->SetSystemInfoDirty();
        return S_OK;
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::SetSystemInfoDirty", hr, SWCharString());
    return hr;
}

// Looks in two places: the user's preferred viewing locale, then the session's locale if the user
// has no such entry. With no entry and a session locale of 1033 the answer is 1033; if the value
// found is vmLocaleUserDefault, the call fails with message 61235 and E_INVALIDARG.
STDMETHODIMP MdCOMMeridorSession::get_EffectivePreferredViewingLocale(VmLocale* pLocale) {
    SComMethodGuard guard(this);
    if (IsLoggedOff()) return ReportLoggedOff();
    SDK_TRACE_IN(u"MdCOMMeridorSession::get_EffectivePreferredViewingLocale");
    if (!pLocale) return SDK_REPORT_INVALID_POINTER(pLocale);
    ISUserInfo* info = nullptr;
    HRESULT hr = static_cast<ISMeridorSession*>(this)->get_UserInfo(&info);
    // Starts as the value that counts as no locale, so a getter that succeeded without storing
    // anything would end in the refusal below.
    VmLocale locale = vmLocaleUserDefault;
    if (SUCCEEDED(hr)) {
        hr = info->get_PreferredViewingLocale(&locale);
        // Only a missing entry leads to the fallback. Any other failure is kept in hr, skips both
        // later tests and is returned as it is.
        if (hr == kUserInfoNoSuchEntry) {
            // The failed getter may have left an error object on this thread. It is cleared
            // because the fallback can still succeed, and a successful call should not leave a
            // stale error for the caller to find.
            SetErrorInfo(0, nullptr);
            hr = static_cast<ISMeridorSession*>(this)->get_Locale(&locale);
        }
        // Reached on success and failure of the getter alike, since get_UserInfo handed over a
        // reference that this method has to give back.
        info->Release();
    }
    // Applies to both sources: a user entry that itself holds vmLocaleUserDefault is refused here
    // without trying the session's locale.
    if (SUCCEEDED(hr) && locale == vmLocaleUserDefault) {
        SDK_TRACE_PROGRESS("MdComMeridorSession::getEffectivePreferredViewingLocale() cannot obtain valid locale.");
        SIMessageParams params;
        params.push_back(SWCharString(u"EffectivePreferredViewingLocale"));
        hr = Refuse(kMsgNoViewingLocale, params);
    }
    // The caller's variable is written only now, so a failed call leaves it untouched.
    if (SUCCEEDED(hr)) *pLocale = locale;
    SDK_TRACE_OUT(u"MdCOMMeridorSession::get_EffectivePreferredViewingLocale", hr,
                  SDK_TRACE_STORED(hr, LocaleText(pLocale)));
    return hr;
}
