// Where omniORB's own log lines go. The broker layer installs its log function
// before the ORB starts and hands every line to the hook set here; without a
// hook lines are dropped, unless the environment variable VM_BROKER_LOG is set
// to a non-empty value other than "0", which sends them to stderr.
#pragma once

namespace Broker {

using BrokerLogHook = void (*)(const char* line);

// Sets the hook (null restores the default) and returns the previous one.
BrokerLogHook SetBrokerLogHook(BrokerLogHook hook);

// Installs the broker layer's log function into omniORB; called by
// StartBroker, harmless to call again.
void InstallBrokerLog();

}  // namespace Broker
