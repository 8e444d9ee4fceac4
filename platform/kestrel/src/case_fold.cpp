// One-to-one case mapping of UTF-16 code units for the scripts the product's
// names are written in: Latin (Basic, Latin-1, Extended-A, Extended
// Additional), Greek, Cyrillic, Armenian and the full-width Latin letters.
#include <functional>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {
namespace {

// In [first, last], upper-case letters sit at even (or odd) positions and
// their lower-case forms right after them.
bool PairedUpper(char16_t c, char16_t first, char16_t last, bool evenUpper) {
    return c >= first && c <= last && ((c & 1) == 0) == evenUpper;
}
bool PairedLower(char16_t c, char16_t first, char16_t last, bool evenUpper) {
    return c > first && c <= last + 1 && ((c & 1) == 0) != evenUpper;
}

struct PairRange {
    char16_t first, last;  // the range of the upper-case members
    bool evenUpper;
};
constexpr PairRange kPairs[] = {
    {0x0100, 0x012E, true},  {0x0132, 0x0136, true}, {0x0139, 0x0147, false}, {0x014A, 0x0176, true},
    {0x0179, 0x017D, false}, {0x0460, 0x0480, true}, {0x048A, 0x04BE, true},  {0x04C1, 0x04CD, false},
    {0x04D0, 0x052E, true},  {0x1E00, 0x1E94, true}, {0x1EA0, 0x1EFE, true},
};

}  // namespace

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return c + 32;
    if (c == 0x0178) return 0x00FF;
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return c + 32;
    if (c == 0x0386) return 0x03AC;
    if (c >= 0x0388 && c <= 0x038A) return c + 37;
    if (c == 0x038C) return 0x03CC;
    if (c == 0x038E || c == 0x038F) return c + 63;
    if (c >= 0x0410 && c <= 0x042F) return c + 32;
    if (c >= 0x0400 && c <= 0x040F) return c + 80;
    if (c >= 0x0531 && c <= 0x0556) return c + 48;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    for (const PairRange& r : kPairs)
        if (PairedUpper(c, r.first, r.last, r.evenUpper)) return c + 1;
    return c;
}

char16_t UpperCase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? c - 32 : c;
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return c - 32;
    if (c == 0x00FF) return 0x0178;
    if (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) return c - 32;
    if (c == 0x03AC) return 0x0386;
    if (c >= 0x03AD && c <= 0x03AF) return c - 37;
    if (c == 0x03CC) return 0x038C;
    if (c == 0x03CD || c == 0x03CE) return c - 63;
    if (c >= 0x0430 && c <= 0x044F) return c - 32;
    if (c >= 0x0450 && c <= 0x045F) return c - 80;
    if (c >= 0x0561 && c <= 0x0586) return c - 48;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
    for (const PairRange& r : kPairs)
        if (PairedLower(c, r.first, r.last, r.evenUpper)) return c - 1;
    return c;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

size_t HashNoCase(std::u16string_view text) {
    // FNV-1a over the folded code units.
    uint64_t h = 1469598103934665603ull;
    for (char16_t c : text) {
        const char16_t f = FoldCase(c);
        h = (h ^ (f & 0xFF)) * 1099511628211ull;
        h = (h ^ (f >> 8)) * 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

}  // namespace Kestrel400
