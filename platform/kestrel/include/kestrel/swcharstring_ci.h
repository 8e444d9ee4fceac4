// SWCharStringCI: a wide string that compares, orders and hashes without
// regard to case (see FoldCase); the key of case-insensitive maps and sets.
// Comparing it with a plain SWCharString, on either side, is case-insensitive
// too.
#pragma once

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

class SWCharStringCI : public SWCharString {
  public:
    SWCharStringCI() = default;
    SWCharStringCI(const SWCharString& s) : SWCharString(s) {}
    SWCharStringCI(SWCharString&& s) : SWCharString(std::move(s)) {}
    SWCharStringCI(const char16_t* text) : SWCharString(text) {}
    SWCharStringCI(const char16_t* text, size_type length) : SWCharString(text, length) {}
    SWCharStringCI(std::u16string_view text) : SWCharString(text) {}
    SWCharStringCI(const wchar_t* text) : SWCharString(text) {}
    SWCharStringCI(const char* utf8) : SWCharString(utf8) {}
    SWCharStringCI(const std::string& utf8) : SWCharString(utf8) {}

    friend bool operator==(const SWCharStringCI& a, const SWCharStringCI& b) {
        return a.length() == b.length() && CompareNoCase(a.str(), b.str()) == 0;
    }
    friend bool operator==(const SWCharStringCI& a, const SWCharString& b) {
        return a.length() == b.length() && CompareNoCase(a.str(), b.str()) == 0;
    }
    friend bool operator==(const SWCharStringCI& a, const char16_t* b) {
        return CompareNoCase(a.str(), b ? b : u"") == 0;
    }
    friend std::weak_ordering operator<=>(const SWCharStringCI& a, const SWCharStringCI& b) {
        return CompareNoCase(a.str(), b.str()) <=> 0;
    }
    friend std::weak_ordering operator<=>(const SWCharStringCI& a, const SWCharString& b) {
        return CompareNoCase(a.str(), b.str()) <=> 0;
    }
    friend std::weak_ordering operator<=>(const SWCharStringCI& a, const char16_t* b) {
        return CompareNoCase(a.str(), b ? b : u"") <=> 0;
    }
};

// The names the callers use for case-insensitive map keys.
typedef SWCharStringCI SWCharMapStringCI;

}  // namespace Kestrel400

template <>
struct std::hash<Kestrel400::SWCharStringCI> {
    size_t operator()(const Kestrel400::SWCharStringCI& s) const noexcept {
        return Kestrel400::HashNoCase(s.str());
    }
};
