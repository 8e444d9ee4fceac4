// GUIDs: the text form and new GUIDs.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "comrt/bstr.h"
#include "comrt/guid.h"
#include "comrt/interfaces.h"
#include "guid_text.h"

namespace comrt::guid {

namespace {
constexpr char16_t kHex[] = u"0123456789ABCDEF";

void AppendHex(std::u16string& out, uint64_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool ReadHex(std::u16string_view text, size_t at, int digits, uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(text[at + i]);
        if (v < 0) return false;
        value = (value << 4) | static_cast<uint64_t>(v);
    }
    return true;
}
}  // namespace

std::u16string ToText(REFGUID guid) {
    std::u16string out;
    out.reserve(kTextLength);
    out += u'{';
    AppendHex(out, guid.Data1, 8);
    out += u'-';
    AppendHex(out, guid.Data2, 4);
    out += u'-';
    AppendHex(out, guid.Data3, 4);
    out += u'-';
    AppendHex(out, guid.Data4[0], 2);
    AppendHex(out, guid.Data4[1], 2);
    out += u'-';
    for (int i = 2; i < 8; ++i) AppendHex(out, guid.Data4[i], 2);
    out += u'}';
    return out;
}

std::optional<GUID> FromText(std::u16string_view text) {
    if (text.size() != kTextLength || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
        return std::nullopt;
    GUID guid{};
    uint64_t v = 0;
    if (!ReadHex(text, 1, 8, v)) return std::nullopt;
    guid.Data1 = static_cast<uint32_t>(v);
    if (!ReadHex(text, 10, 4, v)) return std::nullopt;
    guid.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 15, 4, v)) return std::nullopt;
    guid.Data3 = static_cast<uint16_t>(v);
    static constexpr size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePositions[i], 2, v)) return std::nullopt;
        guid.Data4[i] = static_cast<uint8_t>(v);
    }
    return guid;
}

}  // namespace comrt::guid

namespace {
HRESULT TextToTaskMemory(REFGUID guid, LPOLESTR* out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    const std::u16string text = comrt::guid::ToText(guid);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    *out = copy;
    return S_OK;
}

std::u16string_view View(LPCOLESTR text) {
    size_t n = 0;
    while (text[n] && n <= comrt::guid::kTextLength) ++n;  // longer text is bad text anyway
    return {text, n};
}

HRESULT ParseGuid(LPCOLESTR text, GUID* out) {
    if (!out) return E_INVALIDARG;
    if (!text) {  // a null string stands for the null GUID
        *out = GUID_NULL;
        return S_OK;
    }
    const auto guid = comrt::guid::FromText(View(text));
    if (!guid) return CO_E_CLASSSTRING;
    *out = *guid;
    return S_OK;
}
}  // namespace

COMRT_EXTERN_C HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) { return TextToTaskMemory(rclsid, lplpsz); }

COMRT_EXTERN_C HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) { return TextToTaskMemory(rclsid, lplpsz); }

COMRT_EXTERN_C int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    const std::u16string text = comrt::guid::ToText(rguid);
    if (!lpsz || cchMax < static_cast<int>(text.size() + 1)) return 0;
    std::memcpy(lpsz, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    return static_cast<int>(text.size() + 1);
}

COMRT_EXTERN_C HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) { return ParseGuid(lpsz, pclsid); }

COMRT_EXTERN_C HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) { return ParseGuid(lpsz, lpiid); }

COMRT_EXTERN_C HRESULT CoCreateGuid(GUID* pguid) {
    if (!pguid) return E_INVALIDARG;
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes)) {
        const ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return E_FAIL;
        }
        filled += static_cast<size_t>(n);
    }
    std::memcpy(&pguid->Data1, bytes, 4);
    std::memcpy(&pguid->Data2, bytes + 4, 2);
    std::memcpy(&pguid->Data3, bytes + 6, 2);
    std::memcpy(pguid->Data4, bytes + 8, 8);
    // A random (version 4) GUID of the standard variant.
    pguid->Data3 = static_cast<uint16_t>((pguid->Data3 & 0x0FFF) | 0x4000);
    pguid->Data4[0] = static_cast<uint8_t>((pguid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}
