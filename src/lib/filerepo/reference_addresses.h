// The network addresses an object reference makes the broker connect to,
// read from the reference alone: nothing is contacted. A commit checks them
// before it calls a writer whose IOR text came from a caller.
#pragma once

#include <omniORB4/CORBA.h>

#include <set>
#include <string>

namespace ReferenceAddresses {

// "giop:<transport>:<host>:<port>" in lower case, one per address.
typedef std::set<std::string> Addresses;

// The reference of an IOR text ("IOR:" and its hexadecimal encoding);
// nil for any other text, a URL form among them (a name-service URL would
// be resolved by asking that service), and for one the broker cannot read.
CORBA::Object_ptr ReadIOR(CORBA::ORB_ptr orb, const std::string& ior);

// Adds every address of every IIOP profile and every address the broker
// derives from the profile it uses (alternate addresses, other transports).
// False for a nil reference, one without an IIOP profile or one whose
// profiles cannot be read; what was read is added all the same.
bool Collect(CORBA::Object_ptr reference, Addresses& addresses);

}  // namespace ReferenceAddresses
