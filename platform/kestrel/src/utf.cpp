// UTF conversions.
#include "kestrel/utf.h"

namespace Kestrel400::Utf {
namespace {

// Converts between UTF-8, UTF-16 and 32-bit wide text, one code point at a time. Each public
// function empties its output first and then fills it. The strict UTF-8 functions stop with false
// at the first malformed input, and the lenient ones put U+FFFD in its place and go on. Both
// decoders share DecodeOne, and both encoders share Encode, so strict and lenient agree on what is
// malformed.
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf16(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // The 20 bits left are split in two halves of ten: U+1F600 leaves 0xF600 and gives D83D
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Four, six and six bits go into the three bytes: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one code point at in[pos]; answers the number of bytes used, or 0
// for an invalid sequence (then *bad is the number of bytes to skip: the
// maximal ill-formed prefix, at least 1).
size_t DecodeOne(std::string_view in, size_t pos, char32_t* cp, size_t* bad) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char b0 = byte(pos);
    *bad = 1;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    size_t need;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only start overlong forms, so they end in the last branch together with
    // stray continuation bytes and F5 to FF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        // The input ends inside the sequence. For a final E2 82 this is reached at k = 2, so both
        // bytes are skipped as one error.
        if (pos + k >= in.size()) {
            *bad = k;
            return 0;
        }
        const unsigned char b = byte(pos + k);
        const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        // The byte that does not fit is left out of *bad and is decoded afresh: E2 41 gives one
        // replacement and then "A".
        if (b < min || b > max) {
            *bad = k;
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    *cp = c;
    return need + 1;
}

}  // namespace

bool DecodeUtf8(std::string_view in, std::u16string& out) {
    out.clear();
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(in.size());
    for (size_t pos = 0; pos < in.size();) {
        char32_t c;
        size_t bad;
        const size_t used = DecodeOne(in, pos, &c, &bad);
        // The units decoded so far stay in out, so a caller has to discard them.
        if (!used) return false;
        AppendUtf16(c, out);
        pos += used;
    }
    return true;
}

void DecodeUtf8Lenient(std::string_view in, std::u16string& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t pos = 0; pos < in.size();) {
        char32_t c;
        size_t bad;
        const size_t used = DecodeOne(in, pos, &c, &bad);
        if (used) {
            AppendUtf16(c, out);
            pos += used;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            // At least 1 even on failure, which keeps the loop moving.
            pos += bad;
        }
    }
}

namespace {
template <bool Strict>
bool Encode(std::u16string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            if (Strict) {
                // Unlike DecodeUtf8, a strict failure leaves nothing of the partial result.
                out.clear();
                return false;
            }
            c = kReplacement;
        }
        AppendUtf8(c, out);
    }
    return true;
}
}  // namespace

bool EncodeUtf8(std::u16string_view in, std::string& out) { return Encode<true>(in, out); }
void EncodeUtf8Lenient(std::u16string_view in, std::string& out) { Encode<false>(in, out); }

void FromUtf32(std::wstring_view in, std::u16string& out) {
    out.clear();
    out.reserve(in.size());
    for (wchar_t w : in) {
        const char32_t c = static_cast<char32_t>(w);
        // The cast to an unsigned type turns a negative wchar_t into a large value, so this one
        // test catches it too.
        if (c > 0x10FFFF)
            out.push_back(static_cast<char16_t>(kReplacement));
        else
            AppendUtf16(c, out);
    }
}

void ToUtf32(std::u16string_view in, std::wstring& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        }
        // A surrogate without its partner passes through as it is, and FromUtf32 turns it back
        // into the same unit.
        out.push_back(static_cast<wchar_t>(c));
    }
}

}  // namespace Kestrel400::Utf
