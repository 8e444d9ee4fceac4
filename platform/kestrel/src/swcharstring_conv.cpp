// Numbers to wide text and back.
#include "kestrel/swcharstring_conv.h"

namespace Kestrel400 {

// Writes and reads integers in radix 2 to 36, with the sign held apart from an unsigned 64-bit
// magnitude. Formatting collects the digits lowest first and then reads the buffer backwards;
// parsing trims blanks, takes one optional sign and accepts letters of either case. Another radix
// gives empty text or false.
SWCharString SWCharStringConv::FormatUnsigned(uint64_t value, int radix, bool negative) {
    if (radix < 2 || radix > 36) return SWCharString();
    // The longest result is 64 binary digits and a minus sign, 65 units.
    char16_t digits[72];
    size_t n = 0;
    do {
        const unsigned d = static_cast<unsigned>(value % static_cast<unsigned>(radix));
        digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + (d - 10));
        value /= static_cast<unsigned>(radix);
    } while (value);
    if (negative) digits[n++] = u'-';
    SWCharString out;
    out.reserve(n);
    while (n) out.push_back(digits[--n]);
    return out;
}

SWCharString SWCharStringConv::ToString(const void* pointer) {
    return SWCharString(u"0x") + FormatUnsigned(reinterpret_cast<uintptr_t>(pointer), 16, false);
}

bool SWCharStringConv::Parse(const SWCharString& text, int radix, bool allowMinus, bool* negative,
                             uint64_t* magnitude) {
    if (radix < 2 || radix > 36) return false;
    const SWCharString t = text.trimmed();
    size_t i = 0;
    *negative = false;
    if (i < t.length() && (t[i] == u'+' || t[i] == u'-')) {
        *negative = t[i] == u'-';
        if (*negative && !allowMinus) return false;
        ++i;
    }
    if (i == t.length()) return false;
    uint64_t value = 0;
    for (; i < t.length(); ++i) {
        const char16_t c = t[i];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'z')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'Z')
            d = c - u'A' + 10;
        else
            return false;
        if (d >= radix) return false;
        // Tested before multiplying, since the product would wrap unnoticed. In radix 10,
        // 1844674407370955161 may still take a 5 but not a 6.
        if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(radix)) return false;
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    }
    *magnitude = value;
    return true;
}

}  // namespace Kestrel400
