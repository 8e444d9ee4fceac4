// MD5: the library's message digest helper (16 bytes, shown as 32 lower-case
// hexadecimal digits). It serves checks of integrity and protocol values that
// are defined over MD5; it is no protection against a deliberate collision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

class MD5 {
  public:
    typedef std::array<uint8_t, 16> Digest;

    // The digest of bytes; false only when the digest engine fails.
    static bool FromBytes(const void* data, size_t size, Digest& digest);
    // The digest of a wide text: with utf8 true of its UTF-8 bytes, else of
    // its UTF-16 code units in little-endian order.
    static bool FromString(const SWCharString& text, bool utf8, Digest& digest);
    // 32 lower-case hexadecimal digits.
    static SWCharString DigestToString(const Digest& digest);
};

}  // namespace Kestrel400
