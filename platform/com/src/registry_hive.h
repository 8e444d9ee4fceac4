// The in-memory form of a registry hive: a tree of keys, each with its subkeys
// and values in the order they were created. Key and value names compare
// without regard to case and keep the case they were created with; the
// default value has the empty name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "comrt/registry.h"

namespace comrt::registry {

// The name as it compares: upper case for the scripts Windows folds.
std::u16string FoldName(std::u16string_view name);
bool SameName(std::u16string_view a, std::u16string_view b);

// The deepest a key may lie below its hive's root, as on Windows; deeper
// trees would make each stored line (the full path) and the recursion over
// the tree grow without bound.
constexpr size_t kMaxKeyDepth = 512;

// Splits "A\B\C" into its names. A trailing '\' is allowed; an empty name
// elsewhere (a leading '\', "A\\B") makes the path invalid (false).
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names);

struct RegValue {
    std::u16string name;  // empty: the default value
    DWORD type = 0;       // REG_NONE
    std::vector<BYTE> data;
};

class RegKey {
  public:
    explicit RegKey(std::u16string name) : m_Name(std::move(name)) {}
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    const std::u16string& Name() const { return m_Name; }

    // Subkeys in creation order.
    const std::vector<std::unique_ptr<RegKey>>& SubKeys() const { return m_SubKeys; }
    RegKey* FindSubKey(std::u16string_view name) const;
    // The existing subkey, or a new one appended at the end.
    RegKey* CreateSubKey(std::u16string_view name, bool* created = nullptr);
    bool RemoveSubKey(std::u16string_view name);
    // Appends a built subtree; its name must be new among the subkeys.
    void AdoptSubKey(std::unique_ptr<RegKey> key);

    // Follows a path of names; null when a key on the way is missing.
    RegKey* Find(const std::vector<std::u16string>& path, size_t count) const;
    RegKey* Find(const std::vector<std::u16string>& path) const { return Find(path, path.size()); }
    RegKey* Create(const std::vector<std::u16string>& path, bool* created = nullptr);

    // Values in creation order; setting an existing value keeps its place.
    const std::vector<RegValue>& Values() const { return m_Values; }
    const RegValue* FindValue(std::u16string_view name) const;
    void SetValue(std::u16string_view name, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(std::u16string_view name);
    void ClearValues() { m_Values.clear(); }
    void ClearSubKeys();

    std::unique_ptr<RegKey> Clone() const;

  private:
    std::u16string m_Name;
    std::vector<std::unique_ptr<RegKey>> m_SubKeys;
    std::unordered_map<std::u16string, RegKey*> m_Index;  // folded name -> subkey
    std::vector<RegValue> m_Values;
};

}  // namespace comrt::registry
