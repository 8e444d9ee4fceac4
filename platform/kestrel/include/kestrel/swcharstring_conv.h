// SWCharStringConv: numbers and pointers to wide text and back.
// - ToString(n, radix): radix 2 to 36, lower-case digits; in a radix other
//   than 10 a negative number is written as the unsigned number of the same
//   width (as the platform's _ltow does). An invalid radix gives "".
// - ToString(pointer): "0x" and the address in lower-case hexadecimal.
// - FromString(text, out, radix): the whole text (white space around it
//   allowed) must be one number of the radix that fits in out's type; a sign
//   "-" only for signed types. Otherwise false and out untouched.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

class SWCharStringConv {
  public:
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t> &&
             !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char>) static SWCharString
        ToString(T value, int radix = 10) {
        if constexpr (std::is_signed_v<T>) {
            typedef std::make_unsigned_t<T> U;
            if (value < 0 && radix == 10) {
                const uint64_t magnitude = (0 - static_cast<uint64_t>(static_cast<U>(value))) & Mask<U>();
                return FormatUnsigned(magnitude, radix, true);
            }
            return FormatUnsigned(static_cast<U>(value), radix, false);
        } else {
            return FormatUnsigned(value, radix, false);
        }
    }
    static SWCharString ToString(bool value) { return value ? SWCharString(u"1") : SWCharString(u"0"); }
    static SWCharString ToString(const void* pointer);

    template <class T>
    requires(std::is_integral_v<T> &&
             !std::is_same_v<T, bool>) static bool FromString(const SWCharString& text, T& out,
                                                              int radix = 10) {
        bool negative = false;
        uint64_t magnitude = 0;
        if (!Parse(text, radix, std::is_signed_v<T>, &negative, &magnitude)) return false;
        if constexpr (std::is_signed_v<T>) {
            const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1
                                            : static_cast<uint64_t>(std::numeric_limits<T>::max());
            if (magnitude > limit) return false;
            out = negative ? static_cast<T>(0 - magnitude) : static_cast<T>(magnitude);
        } else {
            if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(magnitude);
        }
        return true;
    }

  private:
    template <class U>
    static constexpr uint64_t Mask() {
        return static_cast<uint64_t>(std::numeric_limits<U>::max());
    }
    static SWCharString FormatUnsigned(uint64_t value, int radix, bool negative);
    static bool Parse(const SWCharString& text, int radix, bool allowMinus, bool* negative,
                      uint64_t* magnitude);
};

}  // namespace Kestrel400
