// Fuzzes the registrar's script parser (the scripts modules register with),
// in its wide form (first byte odd: UTF-16LE) and its 8-bit form, with the
// replaceable names a module passes.
#include <cstdint>
#include <map>
#include <string>

#include "registrar_script.h"

using namespace ATL::registrar;

namespace {

size_t CountKeys(const std::vector<ScriptKey>& keys) {
    size_t n = keys.size();
    for (const auto& key : keys) n += CountKeys(key.children);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::u16string text;
    if (data[0] & 1) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    } else {
        for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    }
    static const std::map<std::u16string, std::u16string> replacements = {
        {u"MODULE", u"/opt/meridor/lib/libmeridor.so"},
        {u"CLSID", u"{5B1A3F60-2C4E-4D8A-9F11-0A7C3E9B2D41}"},
        {u"PERCENT", u"%"},
        {u"EMPTY", u""},
    };
    Script script;
    std::string error;
    if (ParseScript(text, replacements, &script, &error)) {
        size_t keys = 0;
        for (const auto& root : script.roots) {
            if (!root.root) __builtin_trap();
            keys += CountKeys(root.keys);
        }
        (void)keys;
    } else if (error.empty()) {
        __builtin_trap();  // a refused script says why
    }
    return 0;
}
