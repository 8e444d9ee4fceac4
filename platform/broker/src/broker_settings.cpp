/*
 * Turns a broker's start-up settings into omniORB options and time-outs, and lists in words the
 * ones that have no effect. OBProperties collects name and value pairs from the command line.
 * TranslateBrokerStartup then sends properties, policies and concurrency models by name through
 * Apply, which finds the row in kTranslations and runs its handler on a shared Work. Values that
 * depend on several settings, such as the endpoint, are built only after the last handler has run.
 * FindOption looks up one entry of the finished list.
 */
#include "broker/broker_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Broker {

// Takes pairs such as "-ooc.boa.port" "8000" and stores them without the dash, here "ooc.boa.port"
// = "8000". Other arguments are skipped and argv stays unchanged. Without reset, new pairs are
// merged into what is already held.
void OBProperties::init(int argc, char** argv, bool reset) {
    if (reset) {
        m_properties.clear();
        m_orbOptions.clear();
    }
    // Tested after the reset, so a call with no arguments and reset set still empties both
    // collections.
    if (argc <= 0 || !argv) return;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        // A match on five characters guarantees that arg[5] can be read; a bare "-ooc." has no
        // name and is skipped.
        if (!arg || std::strncmp(arg, "-ooc.", 5) != 0 || arg[5] == '\0') continue;
        // A name without a value after it ends the scan and is not stored.
        if (i + 1 >= argc || !argv[i + 1]) break;
        setProperty(arg + 1, argv[i + 1]);
        // Steps over the value, so that a value which itself starts with "-ooc." is not read as
        // the next name.
        ++i;
    }
}

void OBProperties::setProperty(const std::string& name, const std::string& value) {
    // A repeated name overwrites: the last value given wins.
    m_properties[name] = value;
}

// On false, value keeps what the caller had in it.
bool OBProperties::getProperty(const std::string& name, std::string& value) const {
    const auto it = m_properties.find(name);
    if (it == m_properties.end()) return false;
    value = it->second;
    return true;
}

bool OBProperties::hasProperty(const std::string& name) const { return m_properties.count(name) != 0; }

void OBProperties::removeProperty(const std::string& name) { m_properties.erase(name); }

void OBProperties::AddORBOption(const std::string& name, const std::string& value) {
    // Appends without looking for the name, so repeated options are kept in the order they were
    // added.
    m_orbOptions.emplace_back(name, value);
}

namespace {

// What the translations build up.
struct Work {
    // Empty means not given; the endpoint and endPointPublish both depend on it.
    std::string bindHost;
    // Checked decimal text; it stays empty when no port was given or the value was refused.
    std::string port;
    std::vector<std::pair<std::string, std::string>> options;
    BrokerSettings settings;
    std::vector<std::string> notApplicable;
    // Set only by an accepted value: after a refused time-out the default bound still applies.
    bool timeOutSet = false;
    int numeric = -1;  // ooc.boa.numeric: -1 not given, else its truth
};

// Accepts decimal numbers from 0 to 4294967295 and leaves out untouched on failure. The sign test
// comes first because strtoull would take "-1" and wrap it to a huge value.
bool ToNumber(const std::string& text, unsigned long& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like a failure.
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    // A remainder after the digits, as in "80x", is refused. The explicit limit gives the same
    // range where unsigned long has 64 bits.
    if (errno != 0 || !end || *end != '\0' || n > 0xFFFFFFFFull) return false;
    out = static_cast<unsigned long>(n);
    return true;
}

// Records the setting as a readable line and lets the translation go on: a bad value costs that
// one setting, not the start-up.
void Refuse(Work& work, const std::string& setting, const std::string& why) {
    work.notApplicable.push_back(setting + ": not applicable (" + why + ")");
}

void Bind(const std::string& value, Work& work) { work.bindHost = value; }

void Port(const std::string& value, Work& work) {
    unsigned long port = 0;
    if (!ToNumber(value, port) || port == 0 || port > 65535) {
        Refuse(work, "ooc.boa.port", "\"" + value + "\" is not a port number");
        return;
    }
    // Written back from the number, so "0080" becomes "80" in the endpoint.
    work.port = std::to_string(port);
}

// Stores 1 for exactly "true" and 0 for any other text, "TRUE" included. Either way the setting
// now counts as given.
void Numeric(const std::string& value, Work& work) { work.numeric = value == "true"; }

// Zero is accepted here and in ServerScan, unlike in the pool sizes and the time-out, which refuse
// it.
void ClientScan(const std::string& value, Work& work) {
    unsigned long seconds = 0;
    if (!ToNumber(value, seconds)) {
        Refuse(work, "ooc.orb.client_timeout", "\"" + value + "\" is not a number");
        return;
    }
    work.options.emplace_back("outConScanPeriod", std::to_string(seconds));
}

void ServerScan(const std::string& value, Work& work) {
    unsigned long seconds = 0;
    if (!ToNumber(value, seconds)) {
        Refuse(work, "ooc.orb.server_timeout", "\"" + value + "\" is not a number");
        return;
    }
    work.options.emplace_back("inConScanPeriod", std::to_string(seconds));
}

void PoolPolicy(const std::string& value, Work& work) {
    unsigned long size = 0;
    if (!ToNumber(value, size) || size == 0) {
        Refuse(work, "OB_CONNECTIONPOOL_POLICY", "a pool of \"" + value + "\" connections");
        return;
    }
    work.options.emplace_back("maxGIOPConnectionPerServer", std::to_string(size));
}

void TimeOutPolicy(const std::string& value, Work& work) {
    unsigned long ms = 0;
    if (!ToNumber(value, ms) || ms == 0) {
        Refuse(work, "OB_TIMEOUT_POLICY", "a time-out of \"" + value + "\" ms");
        return;
    }
    // The one value bounds both the call and the opening of its connection. It goes into the
    // settings fields, not into the option list.
    work.settings.callTimeOutMs = ms;
    work.settings.connectTimeOutMs = ms;
    work.timeOutSet = true;
}

// The value is the enumerator's number as text, as TranslateBrokerStartup passes it, so it is
// compared with numbers and not with model names.
void AdapterModel(const std::string& value, Work& work) {
    if (value == std::to_string(ConcModelThreadPerRequest)) {
        work.options.emplace_back("threadPerConnectionPolicy", "1");
    } else if (value == std::to_string(ConcModelThreadPool)) {
        work.options.emplace_back("threadPerConnectionPolicy", "0");
    } else {
        Refuse(work, "BOA concurrency model", "model " + value + " has no omniORB equivalent");
    }
}

void PoolSize(const std::string& value, Work& work) {
    unsigned long size = 0;
    if (!ToNumber(value, size) || size == 0) {
        Refuse(work, "BOA thread pool", "a pool of \"" + value + "\" threads");
        return;
    }
    work.options.emplace_back("maxServerThreadPoolSize", std::to_string(size));
}

struct Translation {
    // Compared exactly and case-sensitively; it must match the property name, the text from
    // PolicyName or the literal that TranslateBrokerStartup passes.
    const char* setting;                                  // broker property, policy or concurrency setting
    const char* omniOption;                               // the omniORB option set, null when there is none
    // For a row without a handler, Apply puts this text into the not-applicable message, so it has
    // to read as a reason there.
    const char* effect;                                   // what omniORB does with it, or why nothing is set
    void (*apply)(const std::string& value, Work& work);  // null: not applicable
};

// Every broker setting and its omniORB equivalent.
const Translation kTranslations[] = {
    {"ooc.boa.bind", "endPoint", "host of the listening endpoint giop:tcp:<host>:<port>", &Bind},
    {"ooc.boa.port", "endPoint", "port of the listening endpoint giop:tcp:<host>:<port>", &Port},
    {"ooc.boa.numeric", "endPointPublish",
     "\"true\": references carry the numeric address (addr); else the host name (hostname), but the "
     "address when one is bound (a bound endpoint is reached at that address only)",
     &Numeric},
    {"ooc.orb.connectionPool", nullptr, "the pool size travels in OB_CONNECTIONPOOL_POLICY", nullptr},
    {"ooc.orb.client_timeout", "outConScanPeriod", "seconds before an idle outgoing connection is closed",
     &ClientScan},
    {"ooc.orb.server_timeout", "inConScanPeriod", "seconds before an idle incoming connection is closed",
     &ServerScan},
    {"OB_CONNECTION_REUSE_POLICY", nullptr,
     "omniORB always shares one connection between the references to a server", nullptr},
    {"OB_CONNECTIONPOOL_POLICY", "maxGIOPConnectionPerServer", "connections kept open to one server",
     &PoolPolicy},
    {"OB_RECONNECT_POLICY", nullptr, "omniORB reopens a connection the server closed by itself", nullptr},
    {"OB_TIMEOUT_POLICY", "clientCallTimeOutPeriod, clientConnectTimeOutPeriod",
     "milliseconds a call, and opening its connection, may take", &TimeOutPolicy},
    {"ORB concurrency model", nullptr, "omniORB is always multi-threaded", nullptr},
    {"BOA concurrency model", "threadPerConnectionPolicy",
     "thread per request: a thread per connection (1); thread pool: a pool (0)", &AdapterModel},
    {"BOA thread pool", "maxServerThreadPoolSize", "threads of the adapter's pool", &PoolSize},
};

// Returns a pointer into the static table, valid for the whole run, or null for an unknown name.
const Translation* Find(const std::string& setting) {
    for (const Translation& t : kTranslations) {
        if (setting == t.setting) return &t;
    }
    return nullptr;
}

// An unknown name and a row without a handler are both reported, with different reasons; a handler
// may still refuse the value itself. For example, ooc.orb.connectionPool gives
// "ooc.orb.connectionPool: not applicable (the pool size travels in OB_CONNECTIONPOOL_POLICY)".
void Apply(const std::string& setting, const std::string& value, Work& work) {
    const Translation* t = Find(setting);
    if (!t) {
        Refuse(work, setting, "no omniORB equivalent");
    } else if (!t->apply) {
        Refuse(work, setting, t->effect);
    } else {
        t->apply(value, work);
    }
}

// The names returned are lookup keys for kTranslations, so a new policy needs a case here and a
// row there.
const char* PolicyName(BrokerPolicyType type) {
    switch (type) {
        case OB_CONNECTION_REUSE_POLICY:
            return "OB_CONNECTION_REUSE_POLICY";
        case OB_CONNECTIONPOOL_POLICY:
            return "OB_CONNECTIONPOOL_POLICY";
        case OB_RECONNECT_POLICY:
            return "OB_RECONNECT_POLICY";
        case OB_TIMEOUT_POLICY:
            return "OB_TIMEOUT_POLICY";
    }
    // No row has this name, so Apply reports such a policy as having no omniORB equivalent.
    return "unknown policy";
}

}  // namespace

TranslatedBroker TranslateBrokerStartup(const BrokerStartup& startup) {
    Work work;
    for (const auto& property : startup.properties.getProperties())
        Apply(property.first, property.second, work);
    // Policies run in the order given: of two accepted time-outs the later one stands, while two
    // pool sizes leave two options in the list.
    for (const BrokerPolicy& policy : startup.policies)
        Apply(PolicyName(policy.type), std::to_string(policy.value), work);
    if (startup.orbConcModel != ConcModelNone)
        Apply("ORB concurrency model", std::to_string(startup.orbConcModel), work);
    if (startup.boaConcModel != ConcModelNone) {
        Apply("BOA concurrency model", std::to_string(startup.boaConcModel), work);
        // The pool size matters only to the thread pool model; for other models it is neither
        // applied nor reported.
        if (startup.boaConcModel == ConcModelThreadPool)
            Apply("BOA thread pool", std::to_string(startup.threadPoolSize), work);
    }
    // Without an accepted time-out, calls get a finite bound instead of none, and the message
    // tells the operator so.
    if (!work.timeOutSet) {
        work.settings.callTimeOutMs = kNoTimeOutBoundMs;
        work.settings.connectTimeOutMs = kNoTimeOutBoundMs;
        work.notApplicable.push_back("no time-out: not applicable (every call keeps a bound of " +
                                     std::to_string(kNoTimeOutBoundMs) + " ms)");
    }

    // Waits until all properties are applied, since it needs both numeric and bindHost. With
    // numeric 0 and a bound host the result is "addr"; with numeric 0 and no host it is
    // "hostname". If numeric was not given, no option is added.
    if (work.numeric >= 0)
        work.options.emplace_back("endPointPublish",
                                  work.numeric || !work.bindHost.empty() ? "addr" : "hostname");
    // Either half is enough and the other stays empty: port 8000 alone gives "giop:tcp::8000".
    if (!work.bindHost.empty() || !work.port.empty()) {
        // A colon in the host marks an IPv6 address, which needs brackets to keep its colons apart
        // from the port's: "::1" with port 8000 gives "giop:tcp:[::1]:8000".
        const bool v6 = work.bindHost.find(':') != std::string::npos;
        const std::string host = v6 ? "[" + work.bindHost + "]" : work.bindHost;
        work.options.insert(work.options.begin(), {"endPoint", "giop:tcp:" + host + ":" + work.port});
    }
    // The caller's own ORB options come last. If one repeats a translated name, both stay in the
    // list and FindOption returns the translated one.
    for (const auto& option : startup.properties.GetORBOptions()) work.options.push_back(option);

    TranslatedBroker out;
    // Must come before the options are moved in: work.settings has an empty option list, which
    // would overwrite them.
    out.settings = work.settings;
    out.settings.options = std::move(work.options);
    out.notApplicable = std::move(work.notApplicable);
    return out;
}

// Returns the first entry with that name; when there is none, value is left as it was.
bool FindOption(const BrokerSettings& settings, const std::string& name, std::string& value) {
    for (const auto& option : settings.options) {
        if (option.first == name) {
            value = option.second;
            return true;
        }
    }
    return false;
}

}  // namespace Broker
