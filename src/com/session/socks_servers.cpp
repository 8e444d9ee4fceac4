// The SOCKS servers of the registry.
#include "socks_servers.h"

#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "session/session_registry.h"

using Kestrel400::SWCharString;

namespace {

constexpr size_t kMaxCredentialLength = 255;

bool Refuse(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
    return false;
}

// A decimal number (an optional sign, then one to nine digits).
bool ParseDecimal(const SWCharString& text, int& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == text.length() || text.length() - i > 9) return false;
    int n = 0;
    for (; i < text.length(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        n = n * 10 + (text[i] - u'0');
    }
    value = negative ? -n : n;
    return true;
}

}  // namespace

SWCharString ToSocksURI(const Registry_SocksServers& servers) {
    SWCharString uri;
    for (const Registry_SocksServer& server : servers) {
        if (!uri.isEmpty()) uri += u"/";
        uri += u"socks";
        uri += Kestrel400::SWCharStringConv::ToString(static_cast<long>(server.version), 10);
        uri += u"://";
        if (server.authentication) {
            uri += server.userName;
            uri += u":";
            uri += server.password;
            uri += u"@";
        }
        uri += server.serverName;
        uri += u":";
        uri += Kestrel400::SWCharStringConv::ToString(static_cast<long>(server.port), 10);
    }
    return uri;
}

bool SocksServerRegistry::Get(const Kestrel400::Registry& key, Registry_SocksServer& server) {
    server.port = 1080;
    server.authentication = false;
    SWCharString text;
    if (!key.ReadValue(u"ServerName", text) || text.isEmpty())
        return Refuse("SocksServerRegistry::Get Invalid value for server name", __LINE__);
    server.serverName = text;
    text.clear();
    if (!key.ReadValue(u"ServerPort", text) || !ParseDecimal(text, server.port))
        return Refuse("SocksServerRegistry::Get Invalid value for server port", __LINE__);
    text.clear();
    if (!key.ReadValue(u"Version", text) || !ParseDecimal(text, server.version))
        return Refuse("SocksServerRegistry::Get Invalid value for version", __LINE__);
    text.clear();
    key.ReadValue(u"Authentication", text);
    if (text.equalsNoCase(u"true"))
        server.authentication = true;
    else if (!text.equalsNoCase(u"false"))
        return Refuse("SocksServerRegistry::Get Unknown value", __LINE__);
    if (!server.authentication) return true;
    text.clear();
    key.ReadValue(u"UserName", text);
    if (text.length() > kMaxCredentialLength)
        return Refuse("SocksServerRegistry::Get User name too long", __LINE__);
    server.userName = text;
    text.clear();
    key.ReadValue(u"Password", text);
    if (text.length() > kMaxCredentialLength)
        return Refuse("SocksServerRegistry::Get Password too long", __LINE__);
    server.password = text;
    return true;
}

bool GetSocksServersFromRegistry(const Kestrel400::Registry& sdkKey, const SWCharString& subKey,
                                 Registry_SocksServers& servers) {
    servers.clear();
    const SWCharString keyName = subKey.isEmpty() ? SWCharString(u"SocksServer") : subKey + u"\\SocksServer";
    SDKRegistry list(keyName);
    if (sdkKey.IsRemote()) list.SetRemoteMachine(sdkKey.GetRemoteMachine());
    Kestrel400::SIArray<SWCharString> names;
    list.EnumSubKeys(names);
    for (const SWCharString& name : names) {
        SDKRegistry serverKey(keyName + u"\\" + name);
        if (sdkKey.IsRemote()) serverKey.SetRemoteMachine(sdkKey.GetRemoteMachine());
        Registry_SocksServer server;
        if (!SocksServerRegistry::Get(serverKey, server)) return false;
        servers.push_back(server);
    }
    return true;
}

bool GetSdkSocksServers(Registry_SocksServers& servers) {
    return GetSocksServersFromRegistry(SDKRegistry(SWCharString()), SWCharString(), servers);
}
