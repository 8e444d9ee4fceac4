// SHGetValueW: one value of a subkey, with REG_EXPAND_SZ data expanded.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comrt/registry.h"
#include "kernel_text.h"

namespace {

// %NAME% is replaced by the environment variable's value where it is set.
std::u16string ExpandEnvironment(std::u16string_view text) {
    // Scans the source text only, so a '%' inside an inserted value is not expanded again. With
    // PATH set to "/bin", "100%%PATH%" gives "100%/bin": the empty name between the first two
    // signs copies one '%', and the second then opens PATH.
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(u'%', i);
        if (open == std::u16string_view::npos) break;
        const size_t close = text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) break;
        out.append(text.substr(i, open - i));
        const std::string name = comrt::kernel::Utf16ToUtf8(text.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += comrt::kernel::Utf8ToUtf16(value);
            i = close + 1;
        } else {
            out.append(text.substr(open, close - open));
            i = close;  // the closing '%' may open the next name
        }
    }
    // The tail after the last pair, including an unpaired '%': "50% off" comes back unchanged.
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

// Reads little-endian UTF-16 up to the first zero character; an odd last byte is ignored.
std::u16string StringOf(const std::vector<BYTE>& data) {
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (const size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
    return text;
}

// The reverse of StringOf, with a terminator added: "A" becomes 41 00 00 00.
std::vector<BYTE> BytesOf(const std::u16string& text) {
    std::vector<BYTE> data;
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

}  // namespace

COMRT_EXTERN_C DWORD SHGetValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue, DWORD* pdwType, void* pvData,
                                 DWORD* pcbData) {
    // Without a size there is no telling how much the buffer holds.
    if (pvData && !pcbData) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(hkey, pszSubKey, 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
    DWORD type = REG_NONE;
    DWORD size = 0;
    std::vector<BYTE> data;
    // The value may change between the two calls; ask again until it fits.
    for (;;) {
        status = RegQueryValueExW(key, pszValue, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        // The first round passes no buffer, so success only reports the size. A 6-byte value gives
        // size 6 against 0 held, the buffer grows to 6, and the second round fills it.
        if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && size > data.size())) {
            data.resize(size);
            continue;
        }
        break;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
    // The value may have shrunk since the buffer was sized.
    data.resize(size);
    if (type == REG_EXPAND_SZ) {
        data = BytesOf(ExpandEnvironment(StringOf(data)));
        type = REG_SZ;
    } else if (type == REG_SZ &&
               (data.size() < 2 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0)) {
        // Half a character is dropped before terminating: 41 00 42 becomes 41 00 00 00.
        data.resize(data.size() & ~static_cast<size_t>(1));
        data.push_back(0);  // strings always come back terminated
        data.push_back(0);
    }
    if (pdwType) *pdwType = type;
    if (!pcbData) return ERROR_SUCCESS;
    // Counted after expansion and termination, so it can differ from the stored size. With a null
    // pvData the caller just learns this number.
    const DWORD needed = static_cast<DWORD>(data.size());
    if (pvData) {
        if (*pcbData < needed) {
            *pcbData = needed;
            return ERROR_MORE_DATA;
        }
        if (needed) std::memcpy(pvData, data.data(), needed);
    }
    *pcbData = needed;
    return ERROR_SUCCESS;
}
