// Registry helpers of type-library loading and registration.
#include "typelib_registry.h"

#include <vector>

#include "comrt/guid.h"

namespace comrt_tlb {

// Turns GUIDs, numbers and versions into text, and reads and writes single string values below a
// registry root. Reading and writing each open the key for one call and close it again, so no
// handle or other state is kept between calls.
std::u16string GuidText(REFGUID guid) {
    OLECHAR buf[40];
    const int n = StringFromGUID2(guid, buf, 40);
    return n > 0 ? std::u16string(buf, size_t(n - 1)) : std::u16string();
}

std::u16string HexText(ULONG value) {
    static const char digits[] = "0123456789abcdef";
    std::u16string s;
    // The body runs before the test, so zero gives "0" and not an empty string; 26 gives "1a".
    do {
        s.insert(s.begin(), char16_t(digits[value & 0xF]));
        value >>= 4;
    } while (value);
    return s;
}

// Both parts are hexadecimal: major 1 and minor 10 give "1.a".
std::u16string VersionText(WORD major, WORD minor) { return HexText(major) + u"." + HexText(minor); }

bool ReadString(HKEY root, const std::u16string& key, const OLECHAR* name, std::u16string* out) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    bool ok = false;
    if (RegQueryValueExW(h, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The size is in bytes, and stored text may lack its terminator. The spare zeroed
        // character leaves room for one, and the trailing zeros are trimmed afterwards.
        std::vector<OLECHAR> buf(size / sizeof(OLECHAR) + 1, 0);
        DWORD got = DWORD(buf.size() * sizeof(OLECHAR));
        if (RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) ==
            ERROR_SUCCESS) {
            size_t len = got / sizeof(OLECHAR);
            while (len > 0 && buf[len - 1] == 0) --len;
            out->assign(buf.data(), len);
            ok = true;
        }
    }
    RegCloseKey(h);
    return ok;
}

LSTATUS WriteString(HKEY root, const std::u16string& key, const OLECHAR* name, const std::u16string& value) {
    HKEY h = nullptr;
    LSTATUS st = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h,
                                 nullptr);
    if (st != ERROR_SUCCESS) return st;
    // The length is in bytes and counts the terminating zero, which REG_SZ data includes.
    st = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD((value.size() + 1) * sizeof(OLECHAR)));
    RegCloseKey(h);
    return st;
}

}  // namespace comrt_tlb
