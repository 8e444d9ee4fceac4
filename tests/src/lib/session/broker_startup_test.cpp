// The broker settings of the registry, through the start-up description, to
// the omniORB options the broker is started with.
#include "session/broker_startup.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "kestrel/sassert.h"
#include "session/session_registry.h"
#include "session_test_support.h"
#include "test_support/loopback_listener.h"

namespace {

using Kestrel400::SWCharString;

// Settings are written to a temporary registry as text, read into a start-up description and
// translated to options; tests check both stages. The registry and the set of taken ports are new
// for every test.
class BrokerStartupTest : public ::testing::Test {
  protected:
    void Write(const char16_t* name, const char16_t* value) {
        // A failed ASSERT returns from this helper and not from the calling test, which goes on
        // with the failure recorded.
        ASSERT_TRUE(QXRRegistry().WriteValue(name, value));
    }

    // The start-up made of the registry, with the ports in m_taken in use.
    Broker::BrokerStartup Read() {
        Broker::BrokerStartup startup;
        // The probe looks in m_taken and not at real sockets, so port tests do not depend on what
        // runs on the machine. It reads the set at the time of the call, so a test can change it
        // between reads.
        ReadBrokerSettings(QXRRegistry(), startup, [this](int port) { return m_taken.count(port) != 0; });
        return startup;
    }
    static std::string Property(const Broker::BrokerStartup& startup, const std::string& name) {
        // The text stays when the property is missing, which tells a missing property from an
        // empty one.
        std::string value = "<unset>";
        startup.properties.getProperty(name, value);
        return value;
    }
    static std::string Option(const Broker::TranslatedBroker& t, const std::string& name) {
        std::string value = "<unset>";
        Broker::FindOption(t.settings, name, value);
        return value;
    }
    static unsigned long Policy(const Broker::BrokerStartup& startup, Broker::BrokerPolicyType type) {
        for (const auto& p : startup.policies)
            if (p.type == type) return p.value;
        // A value that no test expects, so a missing policy cannot pass for a configured one.
        return 999999999;
    }

    VmTest::TemporaryRegistry m_registry{"session-registry"};
    std::set<int> m_taken;
};

TEST_F(BrokerStartupTest, DefaultsGiveTheDocumentedBroker) {
    // Nothing has been written to the registry, so each value here is a default.
    const Broker::BrokerStartup startup = Read();
    EXPECT_EQ("5", Property(startup, "ooc.orb.connectionPool"));
    EXPECT_EQ("false", Property(startup, "ooc.boa.numeric"));
    EXPECT_EQ("<unset>", Property(startup, "ooc.boa.port"));
    EXPECT_EQ("<unset>", Property(startup, "ooc.boa.bind"));
    EXPECT_EQ("1200", Property(startup, "ooc.orb.server_timeout"));
    EXPECT_EQ("1200", Property(startup, "ooc.orb.client_timeout"));
    // An ASSERT, because the policies are read by index below; their order is checked too.
    ASSERT_EQ(4u, startup.policies.size());
    EXPECT_EQ(Broker::OB_CONNECTION_REUSE_POLICY, startup.policies[0].type);
    EXPECT_EQ(Broker::OB_CONNECTIONPOOL_POLICY, startup.policies[1].type);
    EXPECT_EQ(Broker::OB_RECONNECT_POLICY, startup.policies[2].type);
    EXPECT_EQ(Broker::OB_TIMEOUT_POLICY, startup.policies[3].type);
    EXPECT_EQ(5u, startup.policies[1].value);
    EXPECT_EQ(600000u, startup.policies[3].value);
    EXPECT_EQ(Broker::ConcModelThreaded, startup.orbConcModel);
    EXPECT_EQ(Broker::ConcModelThreadPerRequest, startup.boaConcModel);

    const Broker::TranslatedBroker t = Broker::TranslateBrokerStartup(startup);
    // The one time-out policy sets the limit for calls and the limit for connecting.
    EXPECT_EQ(600000u, t.settings.callTimeOutMs);
    EXPECT_EQ(600000u, t.settings.connectTimeOutMs);
    EXPECT_EQ("5", Option(t, "maxGIOPConnectionPerServer"));
    EXPECT_EQ("1200", Option(t, "outConScanPeriod"));
    EXPECT_EQ("1200", Option(t, "inConScanPeriod"));
    EXPECT_EQ("hostname", Option(t, "endPointPublish"));
    EXPECT_EQ("1", Option(t, "threadPerConnectionPolicy"));
    // Without a port or an address to bind there is no listening endpoint to name.
    EXPECT_EQ("<unset>", Option(t, "endPoint"));
    EXPECT_EQ("<unset>", Option(t, "maxServerThreadPoolSize"));
}

TEST_F(BrokerStartupTest, ConnectionPoolAboveOneHundredFallsBackToFive) {
    // The property holds text and the policy a number, and they can differ: "many" stays in the
    // property while the policy falls back to 5. 4294967297 is 2^32 + 1, which cut to 32 bits
    // would pass as 1; it has to give 5.
    struct Case {
        const char16_t* value;
        const char* property;
        unsigned long pool;
    };
    const Case cases[] = {
        {u"150", "5", 5},     {u"100", "100", 100}, {u"1", "1", 1},
        {u"", "5", 5},        {u"many", "many", 5}, {u"4294967297", "4294967297", 5}};
    for (const Case& c : cases) {
        Write(u"ConnectionPool", c.value);
        const Broker::BrokerStartup startup = Read();
        EXPECT_EQ(c.property, Property(startup, "ooc.orb.connectionPool")) << c.property;
        EXPECT_EQ(c.pool, Policy(startup, Broker::OB_CONNECTIONPOOL_POLICY)) << c.property;
        // The option follows the policy's number and not the property's text, so "many" gives "5".
        EXPECT_EQ(std::to_string(c.pool),
                  Option(Broker::TranslateBrokerStartup(startup), "maxGIOPConnectionPerServer"));
    }
}

TEST_F(BrokerStartupTest, ConnectionTimeoutBelowThirtySecondsOrUnreadableIsTheDefault) {
    // The seconds are the whole seconds of the time-out, doubled: 45678 ms is 45 s and gives 90,
    // not 91; 4294967295 ms gives 2 * 4294967 = 8589934. 30000 is the lowest accepted value, and 0
    // switches the time-out off, whereas unreadable text gives the default.
    struct Case {
        const char16_t* value;
        unsigned long ms;  // 0: no time-out policy
        const char* seconds;
    };
    const Case cases[] = {{u"29999", 600000, "1200"}, {u"30000", 30000, "60"}, {u"1", 600000, "1200"},
                          {u"soon", 600000, "1200"},  {u"-5", 600000, "1200"}, {u"0", 0, "<unset>"},
                          {u"45678", 45678, "90"},     {u"4294967295", 4294967295ul, "8589934"},
                          // beyond 32 bits the text is unreadable
                          {u"5000000000", 600000, "1200"}};
    for (const Case& c : cases) {
        Write(u"ConnectionTimeout", c.value);
        const Broker::BrokerStartup startup = Read();
        const Broker::TranslatedBroker t = Broker::TranslateBrokerStartup(startup);
        EXPECT_EQ(c.seconds, Property(startup, "ooc.orb.client_timeout")) << c.ms;
        EXPECT_EQ(c.seconds, Property(startup, "ooc.orb.server_timeout")) << c.ms;
        if (c.ms == 0) {
            // The default has four policies; the time-out policy is left out altogether and not
            // added with the value 0.
            EXPECT_EQ(3u, startup.policies.size());
            // no time-out still has a bound, longer than any accepted setting
            EXPECT_EQ(Broker::kNoTimeOutBoundMs, t.settings.callTimeOutMs);
            EXPECT_LE(4294967295ul, t.settings.callTimeOutMs);
            EXPECT_EQ("<unset>", Option(t, "outConScanPeriod"));
        } else {
            EXPECT_EQ(4u, startup.policies.size());
            EXPECT_EQ(c.ms, Policy(startup, Broker::OB_TIMEOUT_POLICY));
            EXPECT_EQ(c.ms, t.settings.callTimeOutMs);
            EXPECT_EQ(c.seconds, Option(t, "outConScanPeriod"));
        }
    }
}

TEST_F(BrokerStartupTest, ThreadPoolSizeOutsideTwelveToOneHundredFiftyIsThirtyTwo) {
    // 12 and 150 are both still accepted. A readable number outside them, such as 11 or -3, gives
    // a pool of 32, while 0 and unreadable text give no pool but a thread per request. -2147483649
    // is one below the 32-bit range, so it counts as unreadable, unlike -3.
    struct Case {
        const char16_t* value;
        int model;
        const char* poolOption;
    };
    const Case cases[] = {{u"11", Broker::ConcModelThreadPool, "32"},
                          {u"12", Broker::ConcModelThreadPool, "12"},
                          {u"150", Broker::ConcModelThreadPool, "150"},
                          {u"151", Broker::ConcModelThreadPool, "32"},
                          {u"-3", Broker::ConcModelThreadPool, "32"},
                          {u"0", Broker::ConcModelThreadPerRequest, "<unset>"},
                          {u"lots", Broker::ConcModelThreadPerRequest, "<unset>"},
                          // beyond 32 bits the text is unreadable: 0
                          {u"4294967296", Broker::ConcModelThreadPerRequest, "<unset>"},
                          {u"-2147483649", Broker::ConcModelThreadPerRequest, "<unset>"}};
    for (const Case& c : cases) {
        Write(u"ThreadPoolSize", c.value);
        const Broker::BrokerStartup startup = Read();
        EXPECT_EQ(c.model, startup.boaConcModel) << c.poolOption;
        const Broker::TranslatedBroker t = Broker::TranslateBrokerStartup(startup);
        EXPECT_EQ(c.poolOption, Option(t, "maxServerThreadPoolSize"));
        // The pool and a thread per connection exclude each other, so the option is "0" exactly
        // when a pool is used.
        EXPECT_EQ(c.model == Broker::ConcModelThreadPool ? "0" : "1", Option(t, "threadPerConnectionPolicy"));
    }
}

TEST_F(BrokerStartupTest, NumericIPIsTrueOnlyForTrueInAnyCase) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"TRUE", "true"}, {u"true", "true"}, {u"yes", "false"}, {u"1", "false"}, {u"", "false"}};
    for (const auto& c : cases) {
        Write(u"NumericIP", c.first);
        const Broker::BrokerStartup startup = Read();
        EXPECT_EQ(c.second, Property(startup, "ooc.boa.numeric"));
        // The setting ends up as what the endpoint publishes: the address for "true", the host
        // name for anything else.
        EXPECT_EQ(std::string(c.second) == "true" ? "addr" : "hostname",
                  Option(Broker::TranslateBrokerStartup(startup), "endPointPublish"));
    }
}

TEST_F(BrokerStartupTest, BindToIPAndPortMakeTheListeningEndpoint) {
    Write(u"BindToIP", u"127.0.0.1");
    Write(u"RequestPortLower", u"7000");
    Write(u"RequestPortUpper", u"7002");
    // The search goes up from 7000 and passes the two taken ports, so the upper bound 7002 itself
    // has to be tried.
    m_taken = {7000, 7001};
    Broker::BrokerStartup startup = Read();
    EXPECT_EQ("127.0.0.1", Property(startup, "ooc.boa.bind"));
    EXPECT_EQ("7002", Property(startup, "ooc.boa.port"));
    EXPECT_EQ("giop:tcp:127.0.0.1:7002", Option(Broker::TranslateBrokerStartup(startup), "endPoint"));

    // A name that is no interface, address or host here binds nothing.
    Write(u"BindToIP", u"no-such-interface.invalid");
    // Read() returns a whole new description, so the address bound before cannot linger in it.
    startup = Read();
    EXPECT_EQ("<unset>", Property(startup, "ooc.boa.bind"));
    // The host part stays empty while the port is kept, which gives the two colons in a row.
    EXPECT_EQ("giop:tcp::7002", Option(Broker::TranslateBrokerStartup(startup), "endPoint"));
}

TEST_F(BrokerStartupTest, NoFreePortInTheRangeSetsNoPortAndLogs49600) {
    Write(u"RequestPortLower", u"7000");
    Write(u"RequestPortUpper", u"7002");
    // All the ports of the range, both bounds included, are in use.
    m_taken = {7000, 7001, 7002};
    std::vector<std::string> asserts;
    auto previous = Kestrel400::SetAssertObserver(
        [&](const Kestrel400::SAssertReport& r) { asserts.push_back(r.message.toUTF8()); });
    // The capture has to exist before Read(), which writes the entry.
    SessionTest::LogCapture log;
    const Broker::BrokerStartup startup = Read();
    Kestrel400::SetAssertObserver(previous);
    EXPECT_EQ("<unset>", Property(startup, "ooc.boa.port"));
    EXPECT_TRUE(log.Has("log 28/49600"));
    ASSERT_EQ(1u, asserts.size());
    EXPECT_EQ("Cannot find an unused port between:7000 - 7002", asserts[0]);
}

TEST_F(BrokerStartupTest, PortBoundsThatAreNoNumbersLog49601) {
    // numbers beyond 32 bits are no numbers either
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"low", u"7002"}, {u"7000", u"high"}, {u"99999999999", u"7002"}, {u"7000", u"4294967296"}};
    for (const auto& c : cases) {
        Write(u"RequestPortLower", c.first);
        Write(u"RequestPortUpper", c.second);
        SessionTest::LogCapture log;
        const Broker::BrokerStartup startup = Read();
        EXPECT_EQ("<unset>", Property(startup, "ooc.boa.port"));
        // The entry names the same limits 0 and 65536 in each case, not the values written.
        EXPECT_TRUE(log.Has("log 28/49601: 0, 65536"));
    }
    // A lower bound of 0 or less asks for no port at all.
    Write(u"RequestPortLower", u"-1");
    Write(u"RequestPortUpper", u"7002");
    SessionTest::LogCapture log;
    EXPECT_EQ("<unset>", Property(Read(), "ooc.boa.port"));
    // The prefix covers both 49600 and 49601: asking for no port is no error.
    EXPECT_FALSE(log.Has("log 28/"));
}

TEST_F(BrokerStartupTest, PortBoundsAreHeldBetween1And65535AndReversedBoundsLog49601) {
    // An upper bound past the highest port probes up to 65535 only.
    Write(u"RequestPortLower", u"65534");
    Write(u"RequestPortUpper", u"70000");
    m_taken = {65534};
    EXPECT_EQ("65535", Property(Read(), "ooc.boa.port"));
    // With 65535 taken as well there must be no port. 65536 is not in m_taken, so a search that
    // went on to 70000 would have picked it.
    m_taken = {65534, 65535};
    EXPECT_EQ("<unset>", Property(Read(), "ooc.boa.port"));
    // A lower bound past the highest port is held to it.
    Write(u"RequestPortLower", u"99999");
    // The upper bound is still 70000 from above, so both bounds are held to 65535 and that is the
    // one port tried.
    m_taken = {};
    EXPECT_EQ("65535", Property(Read(), "ooc.boa.port"));

    // An upper bound of 0 or less is an error when the lower bound asks for a port, whereas a
    // lower bound of 0 or less is a quiet request for none.
    const std::pair<const char16_t*, const char16_t*> reversed[] = {{u"7002", u"7000"}, {u"7000", u"0"},
                                                                    {u"7000", u"-5"}};
    for (const auto& c : reversed) {
        Write(u"RequestPortLower", c.first);
        Write(u"RequestPortUpper", c.second);
        SessionTest::LogCapture log;
        EXPECT_EQ("<unset>", Property(Read(), "ooc.boa.port"));
        EXPECT_TRUE(log.Has("log 28/49601: 0, 65536"));
        // A reversed range is reported as bad bounds and not as a range with no free port.
        EXPECT_FALSE(log.Has("log 28/49600"));
    }
}

TEST_F(BrokerStartupTest, TheRealProbeSkipsAPortInUse) {
    VmTest::LoopbackListener listener;
    // Copied into a named string, because the pointers from c_str() must stay valid for both
    // writes.
    const std::u16string port = SWCharString(std::to_string(listener.Port())).str();
    Write(u"RequestPortLower", port.c_str());
    Write(u"RequestPortUpper", port.c_str());
    SessionTest::LogCapture log;
    Broker::BrokerStartup startup;
    // Called without a probe, so the default one checks the real port. Both bounds name the
    // listener's port, which leaves no other to fall back on.
    ReadBrokerSettings(QXRRegistry(), startup);
    // Closed after the read, since the port has to be in use while it is probed.
    listener.Close();
    EXPECT_FALSE(startup.properties.hasProperty("ooc.boa.port"));
    EXPECT_TRUE(log.Has("log 28/49600"));
}

TEST_F(BrokerStartupTest, SettingsStoredAsNumbersReadAsTheirText) {
    // 30000 and 20 are both accepted values that differ from the defaults 600000 and 32, so a
    // number that was not read as text would show.
    ASSERT_TRUE(QXRRegistry().WriteDWORD(u"ConnectionTimeout", 30000));
    ASSERT_TRUE(QXRRegistry().WriteDWORD(u"ThreadPoolSize", 20));
    const Broker::BrokerStartup startup = Read();
    EXPECT_EQ(30000u, Policy(startup, Broker::OB_TIMEOUT_POLICY));
    EXPECT_EQ(20u, startup.threadPoolSize);
}

}  // namespace
