// UTF-8, UTF-16 and UTF-32 conversions behind the wide string class.
#pragma once

#include <string>
#include <string_view>

namespace Kestrel400::Utf {

// Strict decoding: false (out unspecified) on an invalid, overlong, truncated
// or surrogate-encoding sequence, or a value above U+10FFFF.
bool DecodeUtf8(std::string_view in, std::u16string& out);
// Lenient decoding: each invalid sequence becomes U+FFFD.
void DecodeUtf8Lenient(std::string_view in, std::u16string& out);
// Encoding; a lone surrogate gives false (strict) or U+FFFD (lenient).
bool EncodeUtf8(std::u16string_view in, std::string& out);
void EncodeUtf8Lenient(std::u16string_view in, std::string& out);
// UTF-32 (wchar_t) to UTF-16 and back; see SWCharString.
void FromUtf32(std::wstring_view in, std::u16string& out);
void ToUtf32(std::u16string_view in, std::wstring& out);

}  // namespace Kestrel400::Utf
