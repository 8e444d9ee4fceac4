// The registry text form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "comrt/types.h"

namespace comrt::guid {

constexpr size_t kTextLength = 38;  // without the NUL

std::u16string ToText(REFGUID guid);  // upper-case hexadecimal
// Either case of hexadecimal digits; nothing before or after the braces.
std::optional<GUID> FromText(std::u16string_view text);

}  // namespace comrt::guid
