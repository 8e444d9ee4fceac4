// Text conversions the kernel calls and the activation need: UTF-16 (the
// runtime's wide strings) to and from UTF-8 (the platform's file names and
// environment), and Windows-style paths to native ones.
#pragma once

#include <string>
#include <string_view>

#include "comrt/types.h"

namespace comrt::kernel {

// Ill-formed input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Length of a NUL-terminated UTF-16 string.
size_t WideLength(const OLECHAR* text);

// '\' and '/' both separate folders; the result uses '/' only.
std::string NativePath(std::string_view path);

// The file names a module name stands for, in the order they are tried: the
// name as given, then, for "x.dll" (any case), "libx.so" in the same folder.
std::string_view::size_type FileNameStart(std::string_view nativePath);
std::string AlternativeModuleName(std::string_view nativePath);  // empty when there is none

}  // namespace comrt::kernel
