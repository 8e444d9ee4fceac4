// Any values as bytes: the CDR encapsulation (byte-order octet first) of the
// type code and the value, as the broker marshals an any.
#pragma once

#include <string>
#include <vector>

#include "names.h"

namespace Plxlibhelper400 {

// omniORB marshals the strings of anys in memory through process-wide code
// sets that ORB_init fills in; before that they are null, and copying an any
// that holds a wide string would fail. This gives them the values the broker
// layer configures (UTF-8 for 8-bit text, which the system keeps as UTF-8, and
// UTF-16 for wide text) when nothing set them yet; ORB_init sets them anew.
void EnsureAnyCodeSets();

std::vector<unsigned char> EncodeAny(const CORBA::Any& any);
// False when the bytes are no complete encoding of an any.
bool DecodeAny(const unsigned char* bytes, size_t length, CORBA::Any& out);

}  // namespace Plxlibhelper400
