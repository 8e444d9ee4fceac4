// The broker settings of the registry (company key "QXR") as the broker's
// start-up description: properties, policies and concurrency models, which the
// broker layer then translates into omniORB options.
//
//   BindToIP          -> "ooc.boa.bind": the address TRVNSimpleFactory::GetInterfaceName finds
//   NumericIP         -> "ooc.boa.numeric": "true" when the value is "true" in any case, else "false"
//   ConnectionPool    -> "ooc.orb.connectionPool" and OB_CONNECTIONPOOL_POLICY; default 5, above 100: 5
//   RequestPortLower  -> "ooc.boa.port": the first free port from the lower bound up to
//   RequestPortUpper     the upper bound (defaults 0 and 65536; lower 0 or less: no port)
//   ConnectionTimeout -> OB_TIMEOUT_POLICY (ms) and "ooc.orb.client_timeout"/"server_timeout"
//                        (2 x seconds); default 600000, 0 none (the broker layer then
//                        bounds calls by kNoTimeOutBoundMs), 1..29999 and text: 600000
//   ThreadPoolSize    -> adapter thread per request (0, none or text) or a pool of 12..150
//                        threads (other sizes: 32)
// A value that is not the number expected takes the documented default;
// numbers convert as 32-bit values, so text beyond 32 bits is no number.
#pragma once

#include <functional>

#include "broker/broker_settings.h"
#include "kestrel/registry.h"

// Whether a TCP port is taken.
typedef std::function<bool(int port)> PortInUseProbe;

// Adds the settings of the key to the start-up (its properties, policies and
// concurrency models), writing log entries 49601 (port bounds that are no
// numbers) and 49600 (no free port in the range) as the settings call for.
void ReadBrokerSettings(const Kestrel400::Registry& key, Broker::BrokerStartup& startup,
                        const PortInUseProbe& portInUse = PortInUseProbe());
