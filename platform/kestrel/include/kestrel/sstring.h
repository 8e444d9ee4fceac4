// SString_t: narrow text in UTF-8, with the conversions to and from the wide
// string.
#pragma once

#include <string>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

class SString_t : public std::string {
  public:
    SString_t() = default;
    SString_t(const char* text) : std::string(text ? text : "") {}
    SString_t(const std::string& text) : std::string(text) {}
    SString_t(std::string&& text) : std::string(std::move(text)) {}
    // UTF-8 of the wide text (a lone surrogate becomes U+FFFD).
    explicit SString_t(const SWCharString& wide) : std::string(wide.toUTF8()) {}

    // Wide text; false (and out empty) when this is not valid UTF-8.
    bool toWide(SWCharString& out) const { return out.copyFrom(std::string_view(*this)); }
    // Wide text, invalid sequences replaced by U+FFFD.
    SWCharString toWide() const { return SWCharString::FromUTF8(*this); }
    bool isEmpty() const { return empty(); }
};

}  // namespace Kestrel400
