// Case folding and upper-casing as the Unicode standard gives them (ICU's
// simple mappings, one code point to one code point), for every script. A
// mapping never leaves the Basic Multilingual Plane nor enters it, so text
// keeps its length in UTF-16 code units; a surrogate pair is mapped as the
// code point it encodes, and an unpaired surrogate stays as it is. ASCII takes
// a path of its own, without a call into ICU.
#include <unicode/uchar.h>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

char16_t AsciiFold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

char32_t FoldCodePoint(char32_t c) {
    if (c < 0x80) return AsciiFold(static_cast<char16_t>(c));
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}
char32_t UpperCodePoint(char32_t c) {
    if (c < 0x80) return AsciiUpper(static_cast<char16_t>(c));
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

// The code point at text[i], and i moved past it.
char32_t NextCodePoint(std::u16string_view text, size_t& i) {
    const char16_t unit = text[i++];
    if (IsHighSurrogate(unit) && i < text.size() && IsLowSurrogate(text[i]))
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i++] - 0xDC00);
    return unit;
}

// The surrogate pair of a code point above the Basic Multilingual Plane.
void Encode(char32_t c, char16_t& high, char16_t& low) {
    high = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    low = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// A mapping of a single code unit: a surrogate, or a result outside the
// plane (which Unicode does not have), leaves the unit as it is.
char16_t MapUnit(char16_t c, char32_t (*map)(char32_t)) {
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const char32_t mapped = map(c);
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

// Maps every code point of text in place.
void MapText(std::u16string& text, char32_t (*map)(char32_t)) {
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const char32_t mapped = map(NextCodePoint(text, i));
        if (i - at == 1) {
            if (mapped <= 0xFFFF) text[at] = static_cast<char16_t>(mapped);
        } else if (mapped > 0xFFFF) {
            Encode(mapped, text[at], text[at + 1]);
        }
    }
}

}  // namespace

char16_t FoldCase(char16_t c) { return c < 0x80 ? AsciiFold(c) : MapUnit(c, FoldCodePoint); }

char16_t UpperCase(char16_t c) { return c < 0x80 ? AsciiUpper(c) : MapUnit(c, UpperCodePoint); }

void FoldCaseInPlace(std::u16string& text) { MapText(text, FoldCodePoint); }

void UpperCaseInPlace(std::u16string& text) { MapText(text, UpperCodePoint); }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t x = a[i], y = b[j];
        if (x < 0x80 && y < 0x80) {
            const char16_t fx = AsciiFold(x), fy = AsciiFold(y);
            if (fx != fy) return fx < fy ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const char32_t fx = FoldCodePoint(NextCodePoint(a, i)), fy = FoldCodePoint(NextCodePoint(b, j));
        if (fx != fy) return fx < fy ? -1 : 1;
    }
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

size_t HashNoCase(std::u16string_view text) {
    // FNV-1a over the folded code units.
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h](char16_t unit) {
        h = (h ^ (unit & 0xFF)) * 1099511628211ull;
        h = (h ^ (unit >> 8)) * 1099511628211ull;
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] < 0x80) {
            add(AsciiFold(text[i++]));
            continue;
        }
        const char32_t folded = FoldCodePoint(NextCodePoint(text, i));
        if (folded <= 0xFFFF) {
            add(static_cast<char16_t>(folded));
        } else {
            char16_t high, low;
            Encode(folded, high, low);
            add(high);
            add(low);
        }
    }
    return static_cast<size_t>(h);
}

}  // namespace Kestrel400
