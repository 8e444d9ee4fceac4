/*
 * Decodes object references into the endpoints they name. ReadIOR admits only IOR text; Collect
 * first walks the reference's profiles, then omniORB's own address list, and gathers both in one
 * set. Broker system exceptions become nil or false here, so callers must test the results.
 */
#include "filerepo/reference_addresses.h"

#include <omniORB4/IIOP.h>
#include <omniORB4/giopEndpoint.h>
#include <omniORB4/omniIOR.h>

#include <algorithm>
#include <cctype>

namespace ReferenceAddresses {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative char values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The broker's own form of a TCP address: an IPv6 host in brackets.
std::string TcpAddress(const char* host, CORBA::UShort port) {
    // Only an IPv6 host contains a colon: "::1" with port 80 gives "giop:tcp:[::1]:80". A null
    // host counts as empty.
    const std::string h = host ? host : "";
    const bool v6 = h.find(':') != std::string::npos;
    return Lower("giop:tcp:" + (v6 ? "[" + h + "]" : h) + ":" + std::to_string(port));
}

}  // namespace

CORBA::Object_ptr ReadIOR(CORBA::ORB_ptr orb, const std::string& ior) {
    if (ior.size() < 4 || Lower(ior.substr(0, 4)) != "ior:") return CORBA::Object::_nil();
    try {
        return orb->string_to_object(ior.c_str());
    } catch (const CORBA::SystemException&) {
        return CORBA::Object::_nil();
    }
}

bool Collect(CORBA::Object_ptr reference, Addresses& addresses) {
    if (CORBA::is_nil(reference)) return false;
    try {
        // The var releases the IOR on each way out, exceptions included.
        omniIOR_var ior(reference->_PR_getobj()->_getIOR());
        const IOP::TaggedProfileList& profiles = ior->iopProfiles();
        bool iiop = false;
        for (CORBA::ULong i = 0; i < profiles.length(); ++i) {
            if (profiles[i].tag != IOP::TAG_INTERNET_IOP) continue;
            IIOP::ProfileBody body;
            IIOP::unmarshalProfile(profiles[i], body);
            addresses.insert(TcpAddress(body.address.host, body.address.port));
            iiop = true;
        }
        if (!iiop) return false;
        // An address already found in a profile collapses with its copy here, as both are
        // lower-cased and the set keeps one.
        omni::giopAddressList& derived = ior->getIORInfo()->addresses();
        for (omni::giopAddress* address : derived) {
            if (address && address->address()) addresses.insert(Lower(address->address()));
        }
        return true;
    } catch (const CORBA::SystemException&) {
        return false;
    }
}

}  // namespace ReferenceAddresses
