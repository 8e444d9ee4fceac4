// Any values as bytes: the CDR encapsulation (byte-order octet first) of the
// type code and the value, as the broker marshals an any.
#pragma once

#include <string>
#include <vector>

#include "names.h"
#include "plxhelper/any_code_sets.h"

namespace Plxlibhelper400 {

std::vector<unsigned char> EncodeAny(const CORBA::Any& any);
// False when the bytes are no complete encoding of an any. Strings are
// checked as the broker would check them only on extraction: a narrow
// string's length counts its terminating zero, a wide string's is even.
bool DecodeAny(const unsigned char* bytes, size_t length, CORBA::Any& out);

}  // namespace Plxlibhelper400
