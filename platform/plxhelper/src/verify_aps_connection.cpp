/*
 * Decides whether a cluster, given by its name and its members, is the one a caller asked for. A
 * requested name beginning with "@" is compared with the cluster name. A host name is compared
 * with the member names first, and only if that fails are its addresses compared with those in the
 * members' IORs, which needs the broker and name look-ups. A name that cannot be resolved or an
 * IOR that cannot be read counts as no match.
 */
#include "plxhelper/verify_aps_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/IIOP.h>
#include <omniORB4/omniIOR.h>
#include <sys/socket.h>

#include <cstring>
#include <set>

#include "broker/broker_record.h"

namespace Plxlibhelper400 {
namespace {

using Kestrel400::SWCharString;

struct HostPort {
    std::string host;  // lower case
    int port = 6400;
};

// Keeps what follows the last slash: "x/Srv.Dom:6500" gives "srv.dom" and 6500. A missing or
// invalid port leaves 6400, so "srv:abc" gives "srv" and 6400. Text with more than one colon, such
// as "::1", is taken whole as the host.
HostPort Split(const SWCharString& name) {
    HostPort out;
    std::string text = name.trimmed().toLower().toUTF8();
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos) text = text.substr(slash + 1);
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos && text.find(':') == colon) {
        const std::string port = text.substr(colon + 1);
        text = text.substr(0, colon);
        char* end = nullptr;
        const long n = std::strtol(port.c_str(), &end, 10);
        if (!port.empty() && end && *end == '\0' && n > 0 && n <= 65535) out.port = static_cast<int>(n);
    }
    out.host = text;
    return out;
}

// The host up to its first "."; a numeric address stays whole.
std::string ShortHost(const std::string& host) {
    unsigned char buffer[16];
    if (inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1)
        return host;
    const size_t dot = host.find('.');
    return dot == std::string::npos ? host : host.substr(0, dot);
}

// Numeric text makes different names for one host comparable, and the set drops duplicates. A
// failed look-up gives an empty set.
std::set<std::string> Addresses(const std::string& host) {
    std::set<std::string> out;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return out;
    for (addrinfo* a = list; a; a = a->ai_next) {
        char text[NI_MAXHOST] = {};
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            out.insert(text);
    }
    freeaddrinfo(list);
    return out;
}

// Whether one of the IOR's IIOP profiles names port on one of the addresses.
bool IorReaches(CORBA::ORB_ptr orb, const std::string& ior, const std::set<std::string>& addresses,
                int port) {
    try {
        CORBA::Object_var object = orb->string_to_object(ior.c_str());
        if (CORBA::is_nil(object)) return false;
        // released on every path, a malformed profile's exception included
        omniIOR_var parsed(object->_PR_getobj()->_getIOR());
        bool reaches = false;
        const IOP::TaggedProfileList& profiles = parsed->iopProfiles();
        for (CORBA::ULong i = 0; i < profiles.length() && !reaches; ++i) {
            if (profiles[i].tag != IOP::TAG_INTERNET_IOP) continue;
            IIOP::ProfileBody body;
            IIOP::unmarshalProfile(profiles[i], body);
            // Comparing the port first saves the name look-up for a profile that cannot match
            // anyway.
            if (body.address.port != port) continue;
            for (const std::string& a : Addresses(body.address.host.in())) {
                if (addresses.count(a)) reaches = true;
            }
        }
        return reaches;
    } catch (const CORBA::Exception&) {
        // An IOR that cannot be read counts as not reaching the host, so the caller goes on to the
        // next member.
        return false;
    }
}

}  // namespace

// The port has to agree in both comparisons. A request for "srv" matches the member "srv.dom:6400"
// by name alone, but with "srv.dom:6500" the name comparison fails and the IORs decide.
bool VerifyAPSConnection(const SWCharString& requestedName, const SWCharString& clusterName,
                         const APSMemberIORMap& members) {
    // A cluster name is settled here and never goes on to the host comparison, whether it matches
    // or not.
    if (requestedName.startsWith(u"@")) return !members.empty() && requestedName.equalsNoCase(clusterName);
    if (members.empty()) return false;
    const HostPort wanted = Split(requestedName);
    if (wanted.host.empty()) return false;
    for (const auto& member : members) {
        const HostPort m = Split(member.first);
        if (m.port == wanted.port && ShortHost(m.host) == ShortHost(wanted.host)) return true;
    }
    CORBA::ORB_var orb = Broker::CurrentBroker();
    if (CORBA::is_nil(orb)) return false;
    // Looked up once before the loop, since each member's IOR is compared with the same set.
    const std::set<std::string> addresses = Addresses(wanted.host);
    if (addresses.empty()) return false;
    for (const auto& member : members) {
        if (IorReaches(orb.in(), member.second, addresses, wanted.port)) return true;
    }
    return false;
}

}  // namespace Plxlibhelper400
