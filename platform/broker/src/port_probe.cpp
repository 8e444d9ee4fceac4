/*
 * Tells whether a TCP port is taken by binding an IPv4 socket to it on all local addresses and
 * closing it again; the answer describes that moment only.
 */
#include "broker/port_probe.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace Broker {

bool IsPortInUse(int port) {
    if (port <= 0 || port > 65535) return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // When no test is possible the port counts as in use, so false means that a bind really
    // succeeded.
    if (fd < 0) return true;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Any bind error counts, including a refusal for lack of privileges.
    const bool taken = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
    ::close(fd);
    return taken;
}

}  // namespace Broker
