/*
 * Turns host and interface names into numeric addresses, and connects to a server factory at a
 * given host and port. GetInterfaceName finds the address that a bind setting means, while
 * ResolveSocket checks its arguments, builds a corbaloc reference and narrows it through the
 * broker. The address look-ups prefer IPv4 and fall back to IPv6. Look-up failures show as an
 * empty string or false, and broker system exceptions are turned into an error code and a text.
 */
#include "plxhelper/simple_factory.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "plxhelper/server_factory_key.h"

namespace Plxlibhelper400 {
namespace {

// Any other address family leaves the zeroed buffer untouched and gives an empty string, which
// callers take as no address.
std::string NumericAddress(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

// The address of the interface of that name (IPv4 first), or "".
std::string InterfaceAddress(const std::string& name) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::string();
    std::string v4, v6;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // The list has one entry per address, so an interface can come up several times, and an
        // entry may have no address at all.
        if (!i->ifa_addr || !i->ifa_name || name != i->ifa_name) continue;
        if (i->ifa_addr->sa_family == AF_INET && v4.empty()) v4 = NumericAddress(i->ifa_addr);
        if (i->ifa_addr->sa_family == AF_INET6 && v6.empty()) v6 = NumericAddress(i->ifa_addr);
    }
    freeifaddrs(list);
    return v4.empty() ? v6 : v4;
}

// The first address of a host (IPv4 first), or "".
std::string ResolveHost(const std::string& host) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return std::string();
    std::string v4, v6;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && v4.empty()) v4 = NumericAddress(a->ai_addr);
        if (a->ai_family == AF_INET6 && v6.empty()) v6 = NumericAddress(a->ai_addr);
    }
    freeaddrinfo(list);
    return v4.empty() ? v6 : v4;
}

bool IsNumericAddress(const std::string& text) {
    // Room for the 16 bytes of an IPv6 address also covers the 4 of IPv4. Brackets are not
    // accepted: "::1" is numeric, "[::1]" is not.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

Kestrel400::SWCharString Describe(const char16_t* factoryName, const std::string& host, int port) {
    Kestrel400::SWCharString text(u"the ");
    text += Kestrel400::SWCharString(factoryName ? factoryName : u"");
    text += u" server factory at ";
    text += Kestrel400::SWCharString(host + ":" + std::to_string(port));
    return text;
}

// Returns false so that a caller can set all three outputs and leave in one statement; factory is
// always nil afterwards.
bool Fail(int code, const Kestrel400::SWCharString& why, ImplServ_TRVNFactory_var& factory,
          Kestrel400::SWCharString& errorText, int& errorCode) {
    factory = ImplServ_TRVNFactory::_nil();
    errorCode = code;
    errorText = why;
    return false;
}

}  // namespace

bool TRVNSimpleFactory::GetInterfaceName(const Kestrel400::SWCharString& bindTo,
                                         Kestrel400::SWCharString& address,
                                         Kestrel400::SWCharString& hostName) {
    address.clear();
    hostName.clear();
    const std::string name = bindTo.trimmed().toUTF8();
    if (name.empty()) return false;
    std::string found;
    if (IsNumericAddress(name)) {
        found = name;
    } else {
        found = InterfaceAddress(name);
        if (found.empty()) found = ResolveHost(name);
    }
    if (found.empty()) return false;
    address = Kestrel400::SWCharString(found);
    hostName = Kestrel400::SWCharString(name);
    return true;
}

// The colons of an IPv6 address would be mixed up with the one before the port, so it goes in
// brackets: "::1" and 6400 give "corbaloc::1.2@[::1]:6400/" followed by the object key.
std::string TRVNSimpleFactoryMgr::FactoryCorbaloc(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return "corbaloc::1.2@" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/" +
           kServerFactoryObjectKey;
}

bool TRVNSimpleFactoryMgr::ResolveSocket(const Kestrel400::SWCharString& target, int port,
                                         const char16_t* factoryName, CORBA::ORB_ptr orb,
                                         ImplServ_TRVNFactory_var& factory,
                                         Kestrel400::SWCharString& errorText, int& errorCode) {
    errorCode = RS_OK;
    errorText.clear();
    factory = ImplServ_TRVNFactory::_nil();
    const std::string host = target.trimmed().toUTF8();
    if (CORBA::is_nil(orb)) return Fail(RS_BAD_ARGUMENT, u"no broker", factory, errorText, errorCode);
    if (host.empty() || port <= 0 || port > 65535)
        return Fail(RS_BAD_ARGUMENT, u"no host or no valid port", factory, errorText, errorCode);
    if (host.find('/') != std::string::npos)
        return Fail(RS_SOCKS_ROUTE, u"SOCKS routes are not supported by this broker", factory, errorText,
                    errorCode);
    const Kestrel400::SWCharString what = Describe(factoryName, host, port);
    // Looking the name up first tells an unknown host from a server that does not answer. The
    // address found is not used; the reference is made from the host as given.
    if (!IsNumericAddress(host) && ResolveHost(host).empty())
        return Fail(RS_UNKNOWN_HOST, u"unknown host: " + what, factory, errorText, errorCode);
    // The handlers for particular errors stand before the one for SystemException, their base
    // class, which would otherwise catch them all.
    try {
        CORBA::Object_var object = orb->string_to_object(FactoryCorbaloc(host, port).c_str());
        // A corbaloc reference does not tell the object's type, so narrowing may have to call the
        // server, and connection errors can surface here.
        ImplServ_TRVNFactory_var narrowed = ImplServ_TRVNFactory::_narrow(object.in());
        if (CORBA::is_nil(narrowed))
            return Fail(RS_NOT_A_FACTORY, what + u" is no server factory", factory, errorText, errorCode);
        // _retn gives up ownership, so the reference is not released when narrowed goes out of
        // scope.
        factory = narrowed._retn();
        return true;
    } catch (const CORBA::BAD_PARAM&) {
        return Fail(RS_BAD_REFERENCE, u"no reference can be made for " + what, factory, errorText, errorCode);
    } catch (const CORBA::TRANSIENT&) {
        return Fail(RS_NO_SERVER, u"nothing answers: " + what, factory, errorText, errorCode);
    } catch (const CORBA::COMM_FAILURE&) {
        return Fail(RS_NO_SERVER, u"the connection failed: " + what, factory, errorText, errorCode);
    } catch (const CORBA::TIMEOUT&) {
        return Fail(RS_NO_SERVER, u"no answer in time: " + what, factory, errorText, errorCode);
    } catch (const CORBA::OBJECT_NOT_EXIST&) {
        return Fail(RS_NOT_A_FACTORY, what + u" does not exist", factory, errorText, errorCode);
    } catch (const CORBA::SystemException& e) {
        return Fail(RS_BROKER_FAILURE, what + u": " + Kestrel400::SWCharString(e._name()), factory, errorText,
                    errorCode);
    }
}

}  // namespace Plxlibhelper400
