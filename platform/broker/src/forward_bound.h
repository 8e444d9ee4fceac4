// omniORB follows location forwards without bound and gives every retry a
// fresh call deadline, so a forward loop would never end. The broker layer
// watches the requests of each thread: a request that retries a forwarded
// call after the call time-out has passed since the call's first request ends
// the call with CORBA::TIMEOUT.
#pragma once

namespace Broker {

// Installs the watch into omniORB's interceptors once per process.
void InstallForwardBound();

}  // namespace Broker
