// Fuzzes the registry's text form (".reg" files and the stored hives). Every
// accepted file is applied to a tree as an import would; that tree stored as
// a hive and read back must be the same tree, and storing it again must give
// the same text. No key lies deeper than a hive allows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "registry_hive.h"
#include "registry_text.h"

using namespace comrt::registry;

namespace {

const char16_t kRoot[] = u"HKEY_LOCAL_MACHINE";

// The keys of a file applied to one hive as an import does, whatever root
// each names.
void Apply(const std::vector<RegTextKey>& keys, RegKey& root) {
    std::vector<std::u16string> names;
    for (const auto& key : keys) {
        names.clear();
        if (!SplitKeyPath(key.path, names) || names.empty() || names.size() > kMaxKeyDepth + 1)
            __builtin_trap();
        names.erase(names.begin());
        if (key.remove) {
            if (names.empty()) continue;
            if (RegKey* parent = root.Find(names, names.size() - 1)) parent->RemoveSubKey(names.back());
            continue;
        }
        RegKey* node = root.Create(names);
        for (const auto& value : key.values) {
            if (value.remove) {
                node->RemoveValue(value.name);
            } else {
                node->SetValue(value.name, value.type, value.data);
            }
        }
    }
}

// A hive's text read back as the hive loader does.
void Load(const std::string& text, RegKey& root) {
    std::vector<std::u16string> names;
    for (const auto& key : ParseRegText(text)) {
        names.clear();
        if (!SplitKeyPath(key.path, names) || names.empty() || names.front() != root.Name() || key.remove)
            __builtin_trap();
        names.erase(names.begin());
        RegKey* node = root.Create(names);
        for (const auto& value : key.values) {
            if (value.remove) __builtin_trap();
            node->SetValue(value.name, value.type, value.data);
        }
    }
}

bool SameTree(const RegKey& a, const RegKey& b) {
    if (a.Name() != b.Name() || a.Values().size() != b.Values().size() ||
        a.SubKeys().size() != b.SubKeys().size())
        return false;
    for (size_t i = 0; i < a.Values().size(); ++i) {
        const RegValue& x = a.Values()[i];
        const RegValue& y = b.Values()[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
    for (size_t i = 0; i < a.SubKeys().size(); ++i)
        if (!SameTree(*a.SubKeys()[i], *b.SubKeys()[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegKey first(kRoot);
    try {
        Apply(ParseRegText(text), first);
    } catch (const RegTextError& error) {
        if (error.Line() == 0) __builtin_trap();
        return 0;
    }
    const std::string stored = FormatRegHive(first);
    RegKey second(kRoot);
    try {
        Load(stored, second);
    } catch (const RegTextError&) {
        __builtin_trap();  // what we write must read back
    }
    if (!SameTree(first, second) || FormatRegHive(second) != stored) __builtin_trap();
    return 0;
}
