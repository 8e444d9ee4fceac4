// Helpers of the fuzz targets: the input read as UTF-16 (little-endian code
// units, as a BSTR arrives) and as a CDR encapsulation of a wire type, with
// the broker's log and the library's logger silenced (a refusal is expected
// output here, and writing it would only slow the run).
#pragma once

#include <omniORB4/CORBA.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "any_codec.h"
#include "kestrel/slogger.h"
#include "kestrel/swcharstring.h"

namespace FuzzInput {

inline void Quiet() {
    static const bool done = [] {
        Kestrel400::SLogger::SetSink([](int, const std::string&) {});
        omniORB::setLogFunction([](const char*) {});
        return true;
    }();
    (void)done;
}

// Pairs of bytes as UTF-16 code units; an odd last byte is left out.
inline Kestrel400::SWCharString Utf16(const uint8_t* data, size_t size) {
    Kestrel400::SWCharString text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return text;
}

// The input as the CDR encapsulation of a T (its first octet the byte order),
// read by the stubs' own unmarshalling with the code sets the wire helper
// uses; false when the stubs refuse it.
template <class T>
bool FromCdr(const uint8_t* data, size_t size, T& out) {
    if (size == 0 || size > 0x7FFFFFFFu) return false;
    Quiet();
    Plxlibhelper400::EnsureAnyCodeSets();
    try {
        cdrEncapsulationStream s(reinterpret_cast<const CORBA::Octet*>(data), static_cast<CORBA::ULong>(size), 1);
        out <<= s;
        return true;
    } catch (const CORBA::SystemException&) {
        return false;
    }
}

}  // namespace FuzzInput
