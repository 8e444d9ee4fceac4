// The session manager's client logon information.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <new>

#include "session/logon_info.h"
#include "session/session_manager.h"

using Kestrel400::SWCharString;

namespace {

// The local host name, or false.
bool LocalHostName(std::string& name) {
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return false;
    name = buffer;
    return true;
}

// The first address of the host as text; empty when it has none.
std::string FirstAddress(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (found->ai_family == AF_INET)
        address = &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    else if (found->ai_family == AF_INET6)
        address = &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr;
    std::string answer;
    if (address && inet_ntop(found->ai_family, address, text, sizeof text)) answer = text;
    freeaddrinfo(found);
    return answer;
}

}  // namespace

void MakeClientLogonInfoURL(std::string& text, const Kestrel400::CSmartRefCountPtr<CLogonInfo>& logonInfo,
                            bool fromLocalHost) {
    text.clear();
    if (fromLocalHost) {
        std::string host;
        if (!LocalHostName(host)) return;
        Kestrel400::CSmartRefCountPtr<CLogonInfo> local(new (std::nothrow) CLogonInfo);
        if (!local) return;
        local->SetReportedHostname(SWCharString(host));
        local->SetReportedIP(SWCharString(FirstAddress(host)));
        local->MakeFullURL(text);
        return;
    }
    Kestrel400::CSmartRefCountPtr<CLogonInfo> info = logonInfo;
    if (!info) info = Kestrel400::CSmartRefCountPtr<CLogonInfo>(new (std::nothrow) CLogonInfo);
    if (!info) return;
    info->FillMissingAddresses();
    info->MakeFullURL(text);
}
