// CMS and cluster names: a CMS is a host name with an optional ":" and port, a
// name that begins with "@" names a cluster. Also the CMS service's port from
// the services file, the persisted member-list text and the transport
// failures that take a CMS out of service.
#pragma once

#include <string>

#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"

namespace SessionNames {

// The port a CMS name without one stands for.
constexpr int kDefaultCMSPort = 6400;

bool IsClusterName(const Kestrel400::SWCharString& name);

// The comparison key of a CMS name: the host up to its first "." (else up to
// the first ":", else the first "@"), then the port part from the first ":"
// (cut before a following "@"), ":6400" when the name has none.
Kestrel400::SWCharString ShortCMSKey(const Kestrel400::SWCharString& name);

// The outcome of splitting "host[:port]".
enum class PortPart { Absent, Given, Unusable };
PortPart SplitNamePort(const Kestrel400::SWCharString& name, Kestrel400::SWCharString& host, int& port);

// The port of a service in the services file ("name port/proto" lines, "#"
// comments), defaultPort when the file lacks the entry or cannot be read.
int GetPortByName(const char* serviceName, int defaultPort);
// The services file read by GetPortByName ("/etc/services" unless set; an
// empty path restores it). For tests.
void SetServicesFilePath(const std::string& path);

// The persisted form of a member list: each member followed by ";", all in
// lower case. A member holding ";" cannot be written and is left out.
Kestrel400::SWCharString MembersToCacheText(const Kestrel400::SIArray<Kestrel400::SWCharString>& members);
// The members of a persisted text: split at ";", empty items skipped.
Kestrel400::SIArray<Kestrel400::SWCharString> MembersFromCacheText(const Kestrel400::SWCharString& text);

}  // namespace SessionNames
