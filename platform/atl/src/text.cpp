// UTF-8 and UTF-16 text for BSTRs made from narrow strings.
#include <string>

#include "atl/com_bstr.h"

namespace ATL {

namespace {

// The code points of UTF-8 text; a malformed sequence gives U+FFFD.
std::u16string Utf8ToUtf16(const char* psz) {
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(psz);
    while (*s) {
        char32_t cp;
        int extra;
        const unsigned char c = *s;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++s;
            continue;
        }
        ++s;
        bool bad = false;
        for (int i = 0; i < extra; ++i) {
            if ((*s & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
            ++s;
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (bad || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

BSTR AtlAllocBstrFromUtf8(const char* psz) {
    if (!psz) return nullptr;
    const std::u16string text = Utf8ToUtf16(psz);
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

std::string AtlUtf16ToUtf8(const OLECHAR* psz, size_t len) {
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        const char16_t u = psz[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len && psz[i + 1] >= 0xDC00 && psz[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (psz[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace ATL
