// What the user session's getters and its reconnect share about the
// session-library objects behind its rights, cache and service
// administration children.
//
// Include after the session library's headers (their broker stubs have names
// that the COM headers define as macros).
#pragma once

#include "kestrel/swcharstring.h"
#include "session/info_session.h"
#include "session/server.h"
#include "session/service_admin.h"

inline constexpr unsigned int kMsgAdminServiceUnknown = 42184;     // E_INVALIDARG
inline constexpr unsigned int kMsgAdminServiceNotCreated = 42183;  // E_FAIL

// What a service administration object is bound to: the server, the ProgID
// of the service's administration and the worker (none for the report
// processing kinds of server, whose objects serve the repository road only).
struct SAdminServiceBinding {
    CServerPtr server;
    Kestrel400::SWCharString progId;
    CInfoServiceAdminPtr worker;
};

// The binding of serviceName on serverName (empty: the session's CMS; a named
// server is looked up in a fresh server list when refresh is true). 0 when
// found, else the message to report with E_INVALIDARG: 42191 without a
// server, 42184 when the server has no such administration service. A server
// the session library does not know raises its exception.
unsigned int FindAdminService(CInfoSession& session, const Kestrel400::SWCharString& serverName,
                              const Kestrel400::SWCharString& serviceName, bool refresh,
                              SAdminServiceBinding* binding);
