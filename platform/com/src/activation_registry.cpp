#include "activation_registry.h"

#include <cstdlib>
#include <vector>

#include "comrt/registry.h"
#include "guid_text.h"
#include "kernel_text.h"

namespace comrt::activation {

namespace {
// %NAME% is replaced by the variable's value; an unknown variable stays as written.
std::u16string ExpandEnvironment(const std::u16string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(u'%', i);
        const size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
        if (close == std::u16string::npos) {
            out.append(text, i, std::u16string::npos);
            break;
        }
        out.append(text, i, open - i);
        const std::string name = comrt::kernel::Utf16ToUtf8(std::u16string_view(text).substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += comrt::kernel::Utf8ToUtf16(value);
            i = close + 1;
        } else {
            out.append(text, open, close - open);
            i = close;  // the closing '%' may open the next name
        }
    }
    return out;
}
}  // namespace

std::optional<std::u16string> ReadClassesDefault(const std::u16string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = REG_NONE;
    DWORD size = 0;
    std::vector<BYTE> data;
    bool read = false;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // The value may grow between the two calls: ask again with the new size.
        for (int attempt = 0; attempt < 4 && !read; ++attempt) {
            data.resize(size + sizeof(WCHAR));
            size = static_cast<DWORD>(data.size());
            const LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, data.data(), &size);
            if (status == ERROR_SUCCESS)
                read = true;
            else if (status != ERROR_MORE_DATA)
                break;
        }
    }
    RegCloseKey(key);
    if (!read || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    std::u16string text(reinterpret_cast<const char16_t*>(data.data()), size / sizeof(char16_t));
    while (!text.empty() && text.back() == 0) text.pop_back();
    const size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos) text.resize(nul);
    return type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
}

std::u16string ClassKeyName(REFCLSID clsid, const char16_t* tail) {
    return u"CLSID\\" + comrt::guid::ToText(clsid) + tail;
}

}  // namespace comrt::activation
