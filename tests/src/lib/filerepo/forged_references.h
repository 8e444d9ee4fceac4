// Test support for the commit's address check: IOR texts written byte by
// byte (profiles of any tag, IIOP profiles with alternate addresses), and a
// loopback port that tells whether anything connected to it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace FileRepoTest {

// A big-endian CDR encapsulation.
class Cdr {
  public:
    Cdr() { m_bytes.push_back(0); }  // byte order: big-endian
    Cdr& Octet(uint8_t value) {
        m_bytes.push_back(value);
        return *this;
    }
    Cdr& UShort(uint16_t value) {
        Align(2);
        m_bytes.push_back(static_cast<uint8_t>(value >> 8));
        m_bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Cdr& ULong(uint32_t value) {
        Align(4);
        for (int shift = 24; shift >= 0; shift -= 8) m_bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    Cdr& String(const std::string& text) {
        ULong(static_cast<uint32_t>(text.size() + 1));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        return *this;
    }
    Cdr& Octets(const std::vector<uint8_t>& bytes) {
        ULong(static_cast<uint32_t>(bytes.size()));
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  private:
    void Align(std::size_t n) {
        while (m_bytes.size() % n) m_bytes.push_back(0);
    }
    std::vector<uint8_t> m_bytes;
};

struct Endpoint {
    std::string host;
    uint16_t port = 0;
};

struct Profile {
    uint32_t tag = 0;              // 0: IIOP
    Endpoint address;              // IIOP only
    std::vector<Endpoint> others;  // IIOP only: alternate addresses
    std::vector<uint8_t> data;     // any other tag: the profile's bytes
};

inline std::vector<uint8_t> IiopBody(const Profile& p) {
    Cdr body;
    body.Octet(1).Octet(2).String(p.address.host).UShort(p.address.port).Octets({'W', 'r', 'i', 't', 'e', 'r'});
    body.ULong(static_cast<uint32_t>(p.others.size()));
    for (const Endpoint& other : p.others) {
        Cdr alternate;
        alternate.String(other.host).UShort(other.port);
        body.ULong(3);  // TAG_ALTERNATE_IIOP_ADDRESS
        body.Octets(alternate.Bytes());
    }
    return body.Bytes();
}

// "IOR:" and the hexadecimal encoding of a writer's reference with these profiles.
inline std::string MakeIor(const std::vector<Profile>& profiles) {
    Cdr ior;
    ior.String("IDL:PLX/PLXftp/FileSeqWriter:1.0");
    ior.ULong(static_cast<uint32_t>(profiles.size()));
    for (const Profile& p : profiles) {
        ior.ULong(p.tag);
        ior.Octets(p.tag == 0 ? IiopBody(p) : p.data);
    }
    static const char* const digits = "0123456789abcdef";
    std::string text = "IOR:";
    for (uint8_t b : ior.Bytes()) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// "host:port" of "giop:tcp:host:port" or "host:port" (the last ":" splits).
inline Endpoint EndpointOf(const std::string& address) {
    std::string text = address;
    if (text.rfind("giop:tcp:", 0) == 0) text = text.substr(9);
    const std::size_t colon = text.rfind(':');
    return Endpoint{text.substr(0, colon), static_cast<uint16_t>(std::stoi(text.substr(colon + 1)))};
}

// A loopback port nothing should connect to: a connection attempt completes
// into the backlog whether or not it is accepted, and shows as readable.
class WatchedPort {
  public:
    WatchedPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("watched port: cannot listen on loopback");
        m_port = ntohs(address.sin_port);
    }
    ~WatchedPort() { ::close(m_fd); }
    WatchedPort(const WatchedPort&) = delete;
    WatchedPort& operator=(const WatchedPort&) = delete;

    uint16_t Port() const { return m_port; }
    Endpoint Address() const { return Endpoint{"127.0.0.1", m_port}; }
    // Whether a connection is waiting (checked without waiting).
    bool Connected() const {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

  private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

}  // namespace FileRepoTest
