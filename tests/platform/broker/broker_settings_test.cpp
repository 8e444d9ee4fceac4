// The translation of the broker's start-up description into omniORB options.
#include "broker/broker_settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "broker/port_probe.h"
#include "test_support/loopback_listener.h"

namespace {

// FindOption leaves the value untouched when the option is missing, so "<unset>" tells an absent
// option from one that is present with some other text.
std::string Option(const Broker::TranslatedBroker& t, const std::string& name) {
    std::string value = "<unset>";
    Broker::FindOption(t.settings, name, value);
    return value;
}

// The match is anchored at the start of the line and includes the colon, so a setting whose name
// merely begins with the same text does not count as refused.
bool Refused(const Broker::TranslatedBroker& t, const std::string& setting) {
    for (const std::string& line : t.notApplicable)
        if (line.rfind(setting + ": not applicable", 0) == 0) return true;
    return false;
}

// The start-up the session manager makes of default settings.
Broker::BrokerStartup Typical() {
    // The tests that build on this rely on its values: the two scan time-outs are in seconds, the
    // time-out policy is in milliseconds (600000 is ten minutes), and the endpoint properties are
    // left out so that a test can add its own.
    Broker::BrokerStartup s;
    s.properties.setProperty("ooc.boa.numeric", "false");
    s.properties.setProperty("ooc.orb.connectionPool", "5");
    s.properties.setProperty("ooc.orb.server_timeout", "1200");
    s.properties.setProperty("ooc.orb.client_timeout", "1200");
    s.policies = {{Broker::OB_CONNECTION_REUSE_POLICY, 1},
                  {Broker::OB_CONNECTIONPOOL_POLICY, 5},
                  {Broker::OB_RECONNECT_POLICY, 1},
                  {Broker::OB_TIMEOUT_POLICY, 600000}};
    s.orbConcModel = Broker::ConcModelThreaded;
    s.boaConcModel = Broker::ConcModelThreadPool;
    s.threadPoolSize = 32;
    return s;
}

TEST(BrokerSettings, EachSettingBecomesItsOmniOrbOption) {
    Broker::BrokerStartup s = Typical();
    s.properties.setProperty("ooc.boa.bind", "127.0.0.1");
    s.properties.setProperty("ooc.boa.port", "7002");
    const Broker::TranslatedBroker t = Broker::TranslateBrokerStartup(s);
    EXPECT_EQ("giop:tcp:127.0.0.1:7002", Option(t, "endPoint"));
    EXPECT_EQ("addr", Option(t, "endPointPublish"));  // a bound endpoint is reached at its address
    // The 5 comes from OB_CONNECTIONPOOL_POLICY. The property ooc.orb.connectionPool carries the
    // same number but is reported as not applicable further down.
    EXPECT_EQ("5", Option(t, "maxGIOPConnectionPerServer"));
    EXPECT_EQ("1200", Option(t, "outConScanPeriod"));
    EXPECT_EQ("1200", Option(t, "inConScanPeriod"));
    // The thread pool model switches off one thread per connection, and only with that does the
    // pool size of 32 govern the server's threads.
    EXPECT_EQ("0", Option(t, "threadPerConnectionPolicy"));
    EXPECT_EQ("32", Option(t, "maxServerThreadPoolSize"));
    // One policy value fills both limits, the one for calls and the one for connecting.
    EXPECT_EQ(600000u, t.settings.callTimeOutMs);
    EXPECT_EQ(600000u, t.settings.connectTimeOutMs);
    // Settings omniORB has no counterpart for are named, not dropped silently.
    EXPECT_TRUE(Refused(t, "OB_CONNECTION_REUSE_POLICY"));
    EXPECT_TRUE(Refused(t, "OB_RECONNECT_POLICY"));
    EXPECT_TRUE(Refused(t, "ORB concurrency model"));
    EXPECT_TRUE(Refused(t, "ooc.orb.connectionPool"));
    // The exact count catches a setting that starts being refused by accident: the four names
    // above are the whole list, so the other typical settings must all have been translated or
    // accepted.
    EXPECT_EQ(4u, t.notApplicable.size());
}

TEST(BrokerSettings, EndpointTakesWhatIsGiven) {
    struct Case {
        const char* bind;  // null: not set
        const char* port;
        const char* endpoint;
    };
    // A missing part stays empty between its colons. An IPv6 address is put in brackets, since its
    // own colons could not be told from the one before the port. Port 70000 is above 65535, so no
    // endpoint is made at all, rather than one with a cut-off number.
    const Case cases[] = {{nullptr, nullptr, "<unset>"},
                          {"10.1.2.3", nullptr, "giop:tcp:10.1.2.3:"},
                          {nullptr, "7000", "giop:tcp::7000"},
                          {"::1", "7000", "giop:tcp:[::1]:7000"},
                          {nullptr, "70000", "<unset>"}};
    for (const Case& c : cases) {
        Broker::BrokerStartup s;
        if (c.bind) s.properties.setProperty("ooc.boa.bind", c.bind);
        if (c.port) s.properties.setProperty("ooc.boa.port", c.port);
        EXPECT_EQ(c.endpoint, Option(Broker::TranslateBrokerStartup(s), "endPoint")) << c.endpoint;
    }
}

TEST(BrokerSettings, UnknownOrUnusableSettingsAreNotApplicable) {
    Broker::BrokerStartup s;
    s.properties.setProperty("ooc.orb.trace_level", "5");
    // Neither "soon" nor a pool size of 0 below can be turned into a usable option, so both must
    // be reported and leave nothing behind.
    s.properties.setProperty("ooc.orb.client_timeout", "soon");
    s.policies = {{Broker::OB_CONNECTIONPOOL_POLICY, 0}};
    s.boaConcModel = Broker::ConcModelReactive;
    const Broker::TranslatedBroker t = Broker::TranslateBrokerStartup(s);
    EXPECT_TRUE(Refused(t, "ooc.orb.trace_level"));
    EXPECT_TRUE(Refused(t, "ooc.orb.client_timeout"));
    EXPECT_TRUE(Refused(t, "OB_CONNECTIONPOOL_POLICY"));
    EXPECT_TRUE(Refused(t, "BOA concurrency model"));
    // no time-out still bounds every call, by no less than any policy can ask for
    EXPECT_TRUE(Refused(t, "no time-out"));
    // No time-out policy is set here, so the limit becomes the largest 32-bit number of
    // milliseconds, 4294967295, or about 49.7 days.
    EXPECT_EQ(0xFFFFFFFFul, t.settings.callTimeOutMs);
    EXPECT_EQ(0xFFFFFFFFul, t.settings.connectTimeOutMs);
    EXPECT_TRUE(t.settings.options.empty());
}

TEST(BrokerSettings, CommandLineTakesPropertiesAndOmniOrbOptionsPassThrough) {
    char a0[] = "client", a1[] = "-ooc.boa.port", a2[] = "7100", a3[] = "-other", a4[] = "-ooc.orb.x";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    Broker::BrokerStartup s;
    s.properties.setProperty("ooc.orb.stale", "1");
    // The count of 5 leaves out the closing null. The leading dash is dropped from a name and the
    // next argument becomes its value, so a1 and a2 give ooc.boa.port = 7100, while a4 is last and
    // has nothing to take. Passing true discards what was set before, which is why the stale
    // property is gone.
    s.properties.init(5, argv, true);
    EXPECT_FALSE(s.properties.hasProperty("ooc.orb.stale"));
    EXPECT_FALSE(s.properties.hasProperty("ooc.orb.x"));  // no value follows
    std::string port;
    EXPECT_TRUE(s.properties.getProperty("ooc.boa.port", port));
    EXPECT_EQ("7100", port);
    s.properties.AddORBOption("giopMaxMsgSize", "4194304");
    const Broker::TranslatedBroker t = Broker::TranslateBrokerStartup(s);
    EXPECT_EQ("giop:tcp::7100", Option(t, "endPoint"));
    EXPECT_EQ("4194304", Option(t, "giopMaxMsgSize"));
}

TEST(BrokerSettings, NumericAddressesOrTheHostName) {
    struct Case {
        const char* numeric;
        const char* bind;  // null: not set
        const char* publish;
    };
    // A bound address decides first: the host name is published only when numeric is "false" and
    // nothing is bound.
    const Case cases[] = {{"true", nullptr, "addr"},
                          {"false", nullptr, "hostname"},
                          {"false", "127.0.0.1", "addr"},
                          {"true", "127.0.0.1", "addr"}};
    for (const Case& c : cases) {
        Broker::BrokerStartup s;
        s.properties.setProperty("ooc.boa.numeric", c.numeric);
        if (c.bind) s.properties.setProperty("ooc.boa.bind", c.bind);
        EXPECT_EQ(c.publish, Option(Broker::TranslateBrokerStartup(s), "endPointPublish")) << c.numeric;
    }
    // With neither property set no option is written, which leaves the choice to omniORB's own
    // default.
    EXPECT_EQ("<unset>", Option(Broker::TranslateBrokerStartup(Broker::BrokerStartup()), "endPointPublish"));
}

// Whether omniORB starts with the options (in a child process: one broker per process).
bool StartsInAChild(const Broker::TranslatedBroker& t) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        int status = 0;
        try {
            CORBA::ORB_var orb = Broker::StartBroker(t.settings);
            orb->destroy();
        } catch (...) {
            // Every exception has to end here. One that escaped would unwind into the test
            // framework inside the child, which could then carry on running tests as a second copy
            // of the process.
            status = 1;
        }
        // _exit skips the exit handlers and does not flush the output buffers copied from the
        // parent, which would otherwise be printed twice.
        _exit(status);
    }
    // A child killed by a signal has no exit status, so WIFEXITED makes a crash count as a failed
    // start.
    int status = -1;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// omniORB refuses options it does not know or cannot apply: brokers started
// with the translations of typical start-ups prove them.
TEST(BrokerSettings, OmniOrbAcceptsTheTranslatedOptions) {
    const char* binds[] = {nullptr, "127.0.0.1"};
    const char* numerics[] = {"false", "true"};
    for (const char* bind : binds) {
        for (const char* numeric : numerics) {
            Broker::BrokerStartup s = Typical();
            s.properties.setProperty("ooc.boa.numeric", numeric);
            if (bind) s.properties.setProperty("ooc.boa.bind", bind);
            EXPECT_TRUE(StartsInAChild(Broker::TranslateBrokerStartup(s))) << (bind ? bind : "-") << numeric;
        }
    }
    Broker::BrokerStartup unknown;
    // The counter-check: it shows that a refused option really reaches the parent as a failure,
    // without which the four successes above would prove little.
    unknown.properties.AddORBOption("noSuchOmniOrbOption", "1");
    EXPECT_FALSE(StartsInAChild(Broker::TranslateBrokerStartup(unknown)));
}

TEST(PortProbe, AListeningPortIsInUse) {
    VmTest::LoopbackListener listener;
    EXPECT_TRUE(Broker::IsPortInUse(listener.Port()));
    listener.Close();
    // Numbers outside 1 to 65535 are answered as in use, so a caller looking for a free port
    // passes over them. The listener is closed by now and plays no part in these answers.
    EXPECT_TRUE(Broker::IsPortInUse(0));
    EXPECT_TRUE(Broker::IsPortInUse(65536));
}

}  // namespace
