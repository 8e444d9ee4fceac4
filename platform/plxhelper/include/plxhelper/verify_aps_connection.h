// VerifyAPSConnection: whether the members a CMS reported belong to the name
// that was asked for, so that a connection that ended at another cluster's
// CMS is recognised.
#pragma once

#include <string>

#include "kestrel/containers.h"
#include "kestrel/swcharstring_ci.h"

namespace Plxlibhelper400 {

// Member name (compared without regard to case) to its IOR (narrow text).
typedef Kestrel400::SIMap<Kestrel400::SWCharStringCI, std::string> APSMemberIORMap;

// requestedName: a cluster name ("@...") or a CMS name (host, optional ":"
// and port, 6400 when none). A cluster name holds when it equals clusterName
// and the CMS reported members. A CMS name holds when a member has the same
// host (up to its first ".") and port, or when a member's IOR reaches the
// same port on an address of the requested host (the IORs are read with the
// broker layer's ORB; without one only the names count).
bool VerifyAPSConnection(const Kestrel400::SWCharString& requestedName,
                         const Kestrel400::SWCharString& clusterName, const APSMemberIORMap& members);

}  // namespace Plxlibhelper400
