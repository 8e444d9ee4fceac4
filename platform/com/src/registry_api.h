// Helpers shared by the registry's entry points.
#pragma once

#include <string>
#include <vector>

#include "comrt/registry.h"
#include "registry_hive.h"
#include "registry_state.h"

namespace comrt::registry {

// The path of a root's key within a hive (classes live under Software\Classes).
std::vector<std::u16string> HivePath(RootKind root, const std::vector<std::u16string>& path);

// Names the registry can keep: no line breaks (the files are line-based).
bool StorableName(std::u16string_view name);

// The subkeys and values of the keys a root reads, the first place's
// entries first, later places adding only names not seen yet.
struct MergedKey {
    std::vector<const RegKey*> subKeys;
    std::vector<const RegValue*> values;
};
MergedKey MergeKeys(const std::vector<const RegKey*>& keys);

// Looks up a handle and reads its hives; the handle's key must exist.
// Call with the registry's lock held.
LSTATUS PrepareKey(Registry& registry, HKEY key, REGSAM needed, KeyHandle& handle,
                   std::vector<const RegKey*>& keys);

// Hands an error text to a caller (null error: none wanted); CoTaskMemFree it.
void SetErrorText(char** error, const std::string& text);

// The root named at the start of a full key name ("HKEY_LOCAL_MACHINE",
// "HKLM", ...); false for any other.
bool RootFromName(std::u16string_view name, RootKind& root);
std::u16string RootName(RootKind root);

}  // namespace comrt::registry
