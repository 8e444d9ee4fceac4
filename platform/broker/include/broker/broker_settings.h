// The broker's start-up description and its translation into omniORB options.
//
// The session library describes the broker it wants the way the platform's
// servers do: a set of named properties ("ooc.orb.connectionPool",
// "ooc.boa.port", ...), a list of policies (connection reuse, connection pool,
// reconnect, time-out) and the concurrency models of the ORB and of its object
// adapter. omniORB knows none of these names: TranslateBrokerStartup turns each
// into the omniORB option with the same effect, and names every setting that
// omniORB has no equivalent for, so the caller can trace it as not applicable.
// The one table of translations is in broker_settings.cpp.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "broker/broker_record.h"

namespace Broker {

// The broker's named properties. Setting a property again replaces its value.
class OBProperties {
  public:
    // Takes "-ooc.<name> <value>" pairs of the argument vector as the
    // properties "ooc.<name>"; other arguments are ignored. With reset,
    // everything set before (options included) is dropped first.
    void init(int argc, char** argv, bool reset);

    void setProperty(const std::string& name, const std::string& value);
    // False (value untouched) when the property is not set.
    bool getProperty(const std::string& name, std::string& value) const;
    bool hasProperty(const std::string& name) const;
    void removeProperty(const std::string& name);
    const std::map<std::string, std::string>& getProperties() const { return m_properties; }

    // omniORB options given as they are ("-ORB<name> <value>" arguments, see
    // OCI_Config), passed on after the translated ones, in their order.
    const std::vector<std::pair<std::string, std::string>>& GetORBOptions() const { return m_orbOptions; }
    void AddORBOption(const std::string& name, const std::string& value);

  private:
    std::map<std::string, std::string> m_properties;
    std::vector<std::pair<std::string, std::string>> m_orbOptions;
};

// The policies the broker is asked to install, by type.
enum BrokerPolicyType {
    OB_CONNECTION_REUSE_POLICY = 1,  // boolean: share connections between references
    OB_CONNECTIONPOOL_POLICY = 2,    // unsigned long: connections kept per server
    OB_RECONNECT_POLICY = 3,         // boolean: reopen a connection the server closed
    OB_TIMEOUT_POLICY = 4            // unsigned long: request time-out in milliseconds
};

struct BrokerPolicy {
    BrokerPolicyType type;
    unsigned long value;  // a boolean policy holds 0 or 1
};

// Concurrency models, with the numbers the platform's servers use.
enum BrokerConcModel {
    ConcModelNone = 0,              // not chosen
    ConcModelBlocking = 1,          // one thread serves everything
    ConcModelThreaded = 2,          // multi-threaded (the ORB)
    ConcModelReactive = 3,          // event loop
    ConcModelThreadPerRequest = 4,  // the adapter: a thread for every request
    ConcModelThreadPool = 5         // the adapter: a pool of threads
};

struct BrokerStartup {
    OBProperties properties;
    std::vector<BrokerPolicy> policies;  // in the order they are installed
    int orbConcModel = ConcModelNone;
    int boaConcModel = ConcModelNone;
    unsigned long threadPoolSize = 0;  // with ConcModelThreadPool
};

// The bound of every call and connect when the start-up asks for no time-out
// (no OB_TIMEOUT_POLICY): the largest time-out the policy can carry, 2^32 - 1
// ms (about 49.7 days), so that no setting gives a longer wait than "none" and
// still no call waits for ever.
inline constexpr unsigned long kNoTimeOutBoundMs = 0xFFFFFFFFul;

struct TranslatedBroker {
    // What StartBroker is given: time-outs and omniORB options.
    BrokerSettings settings;
    // One line per setting without an omniORB equivalent, or that could not be
    // translated: "<setting>: not applicable (<why>)".
    std::vector<std::string> notApplicable;
};

TranslatedBroker TranslateBrokerStartup(const BrokerStartup& startup);

// The name of an omniORB option's value in a translation, or false.
bool FindOption(const BrokerSettings& settings, const std::string& name, std::string& value);

}  // namespace Broker
