// Whether a TCP port of this machine is taken: the probe tries to bind a
// socket to the port on every local address and lets it go again at once.
#pragma once

namespace Broker {

// True when the port cannot be bound (taken, reserved or out of range 1..65535).
bool IsPortInUse(int port);

}  // namespace Broker
