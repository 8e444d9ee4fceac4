#include "session/broker_startup.h"

#include <algorithm>

#include <cstdint>

#include "broker/port_probe.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/simple_factory.h"
#include "session/session_log.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringConv;

namespace {

// Numbers of the settings convert as the 32-bit types they are on the
// platform's servers: text beyond 32 bits is unreadable.
const uint32_t kDefaultPool = 5;
const uint32_t kMaxPool = 100;
const uint32_t kDefaultTimeOutMs = 600000;
const uint32_t kMinTimeOutMs = 30000;
const int32_t kDefaultPoolThreads = 32;
const int32_t kMinPoolThreads = 12;
const int32_t kMaxPoolThreads = 150;
const int32_t kHighestPort = 65535;

const int kLogLevel = 2;
const int kLogCategory = 28;

SWCharString Read(const Kestrel400::Registry& key, const char16_t* name, const char16_t* fallback = u"") {
    SWCharString value;
    key.ReadValue(name, value, SWCharString(fallback));
    return value;
}

void ApplyBinding(const Kestrel400::Registry& key, Broker::OBProperties& properties) {
    const SWCharString bindTo = Read(key, u"BindToIP");
    if (!bindTo.isEmpty()) {
        SWCharString address, host;
        Plxlibhelper400::TRVNSimpleFactory::GetInterfaceName(bindTo, address, host);
        if (!address.isEmpty()) properties.setProperty("ooc.boa.bind", address.toUTF8());
    }
    const bool numeric = Read(key, u"NumericIP").equalsNoCase(u"true");
    properties.setProperty("ooc.boa.numeric", numeric ? "true" : "false");
}

uint32_t ApplyConnectionPool(const Kestrel400::Registry& key, Broker::OBProperties& properties) {
    SWCharString text = Read(key, u"ConnectionPool", u"5");
    if (text.isEmpty()) text = u"5";
    uint32_t pool = kDefaultPool;  // also the policy's size when the text is no number
    if (SWCharStringConv::FromString(text, pool) && pool > kMaxPool) {
        pool = kDefaultPool;
        text = u"5";
    }
    properties.setProperty("ooc.orb.connectionPool", text.toUTF8());
    return pool;
}

void ApplyListeningPort(const Kestrel400::Registry& key, Broker::OBProperties& properties,
                        const PortInUseProbe& portInUse) {
    const SWCharString lowerText = Read(key, u"RequestPortLower", u"0");
    const SWCharString upperText = Read(key, u"RequestPortUpper", u"65536");
    int32_t lower = 0, upper = 0;
    if (!SWCharStringConv::FromString(lowerText, lower) || !SWCharStringConv::FromString(upperText, upper)) {
        SESSION_LOG_ENTRY(49601, kLogLevel, kLogCategory, {SWCharString(u"0"), SWCharString(u"65536")});
        return;
    }
    if (lower <= 0) return;
    // Ports lie between 1 and 65535: the bounds are held to that range, and a
    // range whose bounds are reversed is not valid.
    const int32_t first = std::min(lower, kHighestPort);
    const int32_t last = std::clamp(upper, int32_t{1}, kHighestPort);
    if (first > last) {
        SESSION_LOG_ENTRY(49601, kLogLevel, kLogCategory, {SWCharString(u"0"), SWCharString(u"65536")});
        return;
    }
    for (int32_t port = first; port <= last; ++port) {
        const bool taken =
            portInUse ? portInUse(static_cast<int>(port)) : Broker::IsPortInUse(static_cast<int>(port));
        if (!taken) {
            properties.setProperty("ooc.boa.port", std::to_string(port));
            return;
        }
    }
    if (Kestrel400::ShouldAssert()) {
        const SWCharString message = u"Cannot find an unused port between:" + lowerText + u" - " + upperText;
        Kestrel400::SAssert(SWCharString(__FILE__), __LINE__, SWCharString(u"false"), message);
    }
    SESSION_LOG_ENTRY(49600, kLogLevel, kLogCategory, {});
}

uint32_t ReadTimeOut(const Kestrel400::Registry& key) {
    uint32_t ms = 0;
    if (!SWCharStringConv::FromString(Read(key, u"ConnectionTimeout", u"600000"), ms))
        return kDefaultTimeOutMs;
    if (ms > 0 && ms < kMinTimeOutMs) return kDefaultTimeOutMs;
    return ms;
}

void ApplyThreadModel(const Kestrel400::Registry& key, Broker::BrokerStartup& startup) {
    const SWCharString text = Read(key, u"ThreadPoolSize");
    int32_t threads = 0;
    if (!text.isEmpty() && !SWCharStringConv::FromString(text, threads)) threads = 0;
    if (threads == 0) {
        startup.boaConcModel = Broker::ConcModelThreadPerRequest;
        return;
    }
    if (threads < kMinPoolThreads || threads > kMaxPoolThreads) threads = kDefaultPoolThreads;
    startup.boaConcModel = Broker::ConcModelThreadPool;
    startup.threadPoolSize = static_cast<unsigned long>(threads);
}

}  // namespace

void ReadBrokerSettings(const Kestrel400::Registry& key, Broker::BrokerStartup& startup,
                        const PortInUseProbe& portInUse) {
    Broker::OBProperties& properties = startup.properties;
    ApplyBinding(key, properties);
    const uint32_t pool = ApplyConnectionPool(key, properties);
    ApplyListeningPort(key, properties, portInUse);

    const uint32_t timeOut = ReadTimeOut(key);
    startup.policies.push_back({Broker::OB_CONNECTION_REUSE_POLICY, 1});
    startup.policies.push_back({Broker::OB_CONNECTIONPOOL_POLICY, pool});
    startup.policies.push_back({Broker::OB_RECONNECT_POLICY, 1});
    if (timeOut != 0) {
        startup.policies.push_back({Broker::OB_TIMEOUT_POLICY, timeOut});
        const std::string seconds = std::to_string(timeOut / 1000 * 2);
        properties.setProperty("ooc.orb.server_timeout", seconds);
        properties.setProperty("ooc.orb.client_timeout", seconds);
    }

    startup.orbConcModel = Broker::ConcModelThreaded;
    ApplyThreadModel(key, startup);
}
