#include "registry_hive.h"

#include <algorithm>

namespace comrt::registry {

namespace {
char16_t FoldUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);  // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: mostly upper/lower pairs
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);  // Greek
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);  // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // full-width Latin
    return c;
}
}  // namespace

std::u16string FoldName(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out) c = FoldUnit(c);
    return out;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
    return true;
}

bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names) {
    names.clear();
    if (path.empty()) return true;
    if (path.back() == u'\\') path.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(u'\\', start);
        const std::u16string_view name =
            path.substr(start, end == std::u16string_view::npos ? end : end - start);
        // A name holding U+0000 could be listed but never opened by name.
        if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return false;
        names.emplace_back(name);
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

RegKey* RegKey::FindSubKey(std::u16string_view name) const {
    const auto it = m_Index.find(FoldName(name));
    return it == m_Index.end() ? nullptr : it->second;
}

RegKey* RegKey::CreateSubKey(std::u16string_view name, bool* created) {
    std::u16string folded = FoldName(name);
    if (const auto it = m_Index.find(folded); it != m_Index.end()) {
        if (created) *created = false;
        return it->second;
    }
    m_SubKeys.push_back(std::make_unique<RegKey>(std::u16string(name)));
    RegKey* key = m_SubKeys.back().get();
    m_Index.emplace(std::move(folded), key);
    if (created) *created = true;
    return key;
}

bool RegKey::RemoveSubKey(std::u16string_view name) {
    const auto it = m_Index.find(FoldName(name));
    if (it == m_Index.end()) return false;
    RegKey* key = it->second;
    m_Index.erase(it);
    m_SubKeys.erase(std::find_if(m_SubKeys.begin(), m_SubKeys.end(),
                                 [key](const std::unique_ptr<RegKey>& k) { return k.get() == key; }));
    return true;
}

void RegKey::AdoptSubKey(std::unique_ptr<RegKey> key) {
    m_Index.emplace(FoldName(key->m_Name), key.get());
    m_SubKeys.push_back(std::move(key));
}

void RegKey::ClearSubKeys() {
    m_Index.clear();
    m_SubKeys.clear();
}

RegKey* RegKey::Find(const std::vector<std::u16string>& path, size_t count) const {
    const RegKey* key = this;
    for (size_t i = 0; i < count && key; ++i) key = key->FindSubKey(path[i]);
    return const_cast<RegKey*>(key);
}

RegKey* RegKey::Create(const std::vector<std::u16string>& path, bool* created) {
    RegKey* key = this;
    bool made = false;
    for (const auto& name : path) key = key->CreateSubKey(name, &made);
    if (created) *created = made;
    return key;
}

const RegValue* RegKey::FindValue(std::u16string_view name) const {
    for (const auto& value : m_Values)
        if (SameName(value.name, name)) return &value;
    return nullptr;
}

void RegKey::SetValue(std::u16string_view name, DWORD type, std::vector<BYTE> data) {
    for (auto& value : m_Values)
        if (SameName(value.name, name)) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    m_Values.push_back(RegValue{std::u16string(name), type, std::move(data)});
}

bool RegKey::RemoveValue(std::u16string_view name) {
    const auto it = std::find_if(m_Values.begin(), m_Values.end(),
                                 [&](const RegValue& value) { return SameName(value.name, name); });
    if (it == m_Values.end()) return false;
    m_Values.erase(it);
    return true;
}

std::unique_ptr<RegKey> RegKey::Clone() const {
    auto copy = std::make_unique<RegKey>(m_Name);
    copy->m_Values = m_Values;
    for (const auto& sub : m_SubKeys) {
        copy->m_SubKeys.push_back(sub->Clone());
        copy->m_Index.emplace(FoldName(sub->m_Name), copy->m_SubKeys.back().get());
    }
    return copy;
}

}  // namespace comrt::registry
