// A TCP socket listening on a loopback port the system chose, closed when
// the object goes (or by Close): a port a test knows to be in use.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace VmTest {

class LoopbackListener {
  public:
    LoopbackListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0) Fail("socket");
        sockaddr_in address;
        memset(&address, 0, sizeof address);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
        if (::listen(m_fd, 1) != 0) Fail("listen");
        socklen_t size = sizeof address;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) Fail("getsockname");
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_port; }
    // Stops listening; the port is free again.
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

  private:
    [[noreturn]] void Fail(const char* call) {
        const std::string text = std::string("loopback listener: ") + call + ": " + strerror(errno);
        Close();
        throw std::runtime_error(text);
    }

    int m_fd = -1;
    int m_port = 0;
};

}  // namespace VmTest
