// The SOCKS servers configured for the SDK in the registry: the company key
// "SDK", subkey "SocksServer", one subkey per server (any name) with the
// values "ServerName", "ServerPort", "Version", "Authentication" and, with
// authentication on, "UserName" and "Password"; and the SOCKS URI they make.
//
// The URI carries the servers' credentials: it is never traced.
#pragma once

#include <vector>

#include "kestrel/registry.h"
#include "kestrel/swcharstring.h"

struct Registry_SocksServer {
    int version = 0;
    Kestrel400::SWCharString serverName;
    int port = 1080;
    bool authentication = false;
    Kestrel400::SWCharString userName;
    Kestrel400::SWCharString password;
};
typedef std::vector<Registry_SocksServer> Registry_SocksServers;

// The route through the servers in order, each "socks" version "://"
// [user ":" password "@"] server ":" port, joined by "/"; empty for none.
Kestrel400::SWCharString ToSocksURI(const Registry_SocksServers& servers);

namespace SocksServerRegistry {
// One server's key; false (with an assertion) for a missing name, a port or
// version that is not a decimal number, an "Authentication" other than
// "true"/"false" (any case), or a user name or password over 255 characters.
bool Get(const Kestrel400::Registry& key, Registry_SocksServer& server);
}  // namespace SocksServerRegistry

// The servers under sdkKey's "SocksServer" (subKey "\\SocksServer" when subKey
// is not empty), in the registry's order; false at the first server that
// cannot be read (those read before stay in the list).
bool GetSocksServersFromRegistry(const Kestrel400::Registry& sdkKey, const Kestrel400::SWCharString& subKey,
                                 Registry_SocksServers& servers);
// The servers of the SDK key itself.
bool GetSdkSocksServers(Registry_SocksServers& servers);
