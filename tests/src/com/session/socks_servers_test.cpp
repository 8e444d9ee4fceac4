// The SOCKS servers of the SDK key and the route they make.
#include "socks_servers.h"

#include <gtest/gtest.h>

#include <string>

#include "session/session_registry.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;

class SocksServers : public ::testing::Test {
  protected:
    // One server's key below "SDK\SocksServer"; values left empty are not written.
    static void Server(const char16_t* key, const char16_t* name, const char16_t* port,
                       const char16_t* version, const char16_t* authentication, const char16_t* user = u"",
                       const char16_t* password = u"") {
        const SDKRegistry server(std::u16string(u"SocksServer\\") + key);
        const std::pair<const char16_t*, const char16_t*> values[] = {
            {u"ServerName", name}, {u"ServerPort", port},
            {u"Version", version}, {u"Authentication", authentication},
            {u"UserName", user},   {u"Password", password}};
        for (const auto& [value, text] : values)
            if (*text) {
                ASSERT_TRUE(server.WriteValue(value, text));
            }
    }
    VmTest::TemporaryRegistry m_registry{"socks-servers"};
};

TEST_F(SocksServers, TheServersInOrderMakeOneRoute) {
    Registry_SocksServers servers;
    EXPECT_TRUE(GetSdkSocksServers(servers));  // none configured
    EXPECT_TRUE(servers.empty());
    EXPECT_EQ(u"", ToSocksURI(servers).str());

    Server(u"first", u"proxy-a", u"1080", u"5", u"TRUE", u"user-a", u"pw-a");  // any case
    Server(u"second", u"proxy-b", u"1081", u"4", u"false", u"ignored", u"ignored");
    ASSERT_TRUE(GetSdkSocksServers(servers));
    ASSERT_EQ(2u, servers.size());
    EXPECT_TRUE(servers[0].authentication);
    EXPECT_FALSE(servers[1].authentication);
    EXPECT_EQ(u"", servers[1].userName.str());
    EXPECT_EQ(u"socks5://user-a:pw-a@proxy-a:1080/socks4://proxy-b:1081", ToSocksURI(servers).str());
}

TEST_F(SocksServers, OneBadEntryMakesTheListUnusable) {
    struct Case {
        const char16_t *name, *port, *version, *authentication, *user;
    };
    const std::u16string longName(256, u'u');
    const Case cases[] = {
        {u"", u"1080", u"5", u"false", u""},       {u"proxy", u"ten", u"5", u"false", u""},
        {u"proxy", u"1080", u"v5", u"false", u""}, {u"proxy", u"1080", u"5", u"yes", u""},
        {u"proxy", u"1080", u"5", u"", u""},       {u"proxy", u"1080", u"5", u"true", longName.c_str()}};
    for (const Case& c : cases) {
        VmTest::TemporaryRegistry fresh("socks-servers-case");
        Server(u"only", c.name, c.port, c.version, c.authentication, c.user);
        Registry_SocksServers servers;
        EXPECT_FALSE(GetSdkSocksServers(servers)) << SWCharString(c.authentication).toUTF8();
    }
    // Exactly 255 characters are taken.
    VmTest::TemporaryRegistry fresh("socks-servers-limit");
    const std::u16string limit(255, u'u');
    Server(u"only", u"proxy", u"1080", u"5", u"true", limit.c_str(), limit.c_str());
    Registry_SocksServers servers;
    EXPECT_TRUE(GetSdkSocksServers(servers));
}

}  // namespace
