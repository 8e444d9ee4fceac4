// The number of calls the fake CMS's pinger received.
#pragma once

namespace FakeCmsServer {

unsigned long PingCallCount();

}  // namespace FakeCmsServer
