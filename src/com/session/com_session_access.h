// SSessionAccess: what the user session lends the helpers that list the
// platform around it and hand out objects made elsewhere (the cluster,
// server and service listings, service and plug-in manager objects, the
// system information): its library session, its reconnect, its locale and
// itself. The session fills one in (Init of each helper) when it creates the
// helper and keeps it current: the library session is fetched anew on every
// call, so a reconnect or a logoff between two calls is seen by the next.
//
// The session fills it in along these lines:
//   SSessionAccess access;
//   access.infoSession = [this] { return ImplInfoSessionPtr(); };
//   access.tryReconnect = [this](const GenericClientException& e) { return TryReconnect(e); };
//   access.locale = [this] { return GetObjectLocale(); };
//   access.comSession = static_cast<ISMeridorSession*>(this);
//   m_listings.Init(access);   // and so on for each helper
// and its members call the helper after their frame and logged-off test,
// tracing entry and exit under their own names.
//
// Every failure these helpers report goes out for the session's class and
// interface (CLSID_MeridorSession, IID_ISMeridorSession).
#pragma once

#include <functional>
#include <utility>

#include "VantixMeridorLib.h"
#include "enum_impl_base.h"
#include "plxhelper/generic_client_exception.h"
#include "session/info_session.h"

inline constexpr unsigned int kMsgNoServerChosen = 42191;       // E_INVALIDARG
inline constexpr unsigned int kMsgInvalidArgument = 42503;      // E_INVALIDARG
inline constexpr unsigned int kMsgServiceNotCreated = 50033;    // the creation's code, or E_INVALIDARG
inline constexpr unsigned int kMsgSessionLoggedOff = 61207;     // 0x80042AA4

struct SSessionAccess {
    // The library session with a reference for the caller; raises the
    // library's exception (0x80042AA4, 61207) once the user has logged off.
    std::function<CInfoSessionPtr()> infoSession;
    // After a library exception: true when it was a communication failure
    // and the session logged on again, so the call may run once more. Empty:
    // never.
    std::function<bool(const Plxlibhelper400::GenericClientException&)> tryReconnect;
    // The session's current locale: that of its messages and of the objects
    // made for it. Empty: 0.
    std::function<LCID()> locale;
    // The session's own interface, given to the objects made for it. Not
    // counted: the session owns its helpers and outlives them.
    ISMeridorSession* comSession = nullptr;

    LCID Locale() const { return locale ? locale() : 0; }
    bool TryReconnect(const Plxlibhelper400::GenericClientException& e) const {
        return tryReconnect && tryReconnect(e);
    }
};

// A failure of the session: message messageId with params, reported for the
// session's class and interface; answers hr.
HRESULT ReportSessionError(unsigned int messageId, HRESULT hr, const SEnumMessageParams& params = {});
// A library exception that reached the session: traced ("Exception: Reason:
// %1. Detail: %2" at level 0) and reported as it is.
HRESULT ReportSessionException(const Plxlibhelper400::GenericClientException& e, const char* file, int line);

// The retry rule of the session's listings: body runs; a library exception
// that the session's reconnect cures (when retry is true, once) makes it run
// again, any other is reported. Exceptions of no other kind are left to the
// caller.
template <class Body>
HRESULT SessionCallWithRetry(const SSessionAccess& access, bool retry, const char* file, int line, Body&& body) {
    for (bool retried = !retry;;) {
        try {
            return body();
        } catch (const Plxlibhelper400::GenericClientException& e) {
            if (retried || !access.TryReconnect(e)) return ReportSessionException(e, file, line);
            retried = true;
        }
    }
}
