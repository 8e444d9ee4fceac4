// The registry calls of the Windows API over the file-backed hives.
#include "registry_api.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace comrt::registry {

namespace {
constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kMaximumAllowed = 0x02000000;

REGSAM NormalizeAccess(REGSAM sam) {
    REGSAM access = sam & 0x00FFFFFF;
    if (sam & (kGenericRead | kGenericExecute)) access |= KEY_READ;
    if (sam & kGenericWrite) access |= KEY_WRITE;
    if (sam & (kGenericAll | kMaximumAllowed)) access |= KEY_ALL_ACCESS;
    return access;
}

std::vector<std::u16string> Joined(const std::vector<std::u16string>& a,
                                   const std::vector<std::u16string>& b) {
    std::vector<std::u16string> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

bool StorablePath(const std::vector<std::u16string>& names) {
    return std::all_of(names.begin(), names.end(), [](const std::u16string& n) { return StorableName(n); });
}

std::u16string_view ValueName(LPCWSTR name) {
    return name ? std::u16string_view(name) : std::u16string_view();
}

// Copies value data the way RegQueryValueExW answers.
LSTATUS AnswerData(const RegValue& value, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    if (lpType) *lpType = value.type;
    if (!lpcbData) return ERROR_SUCCESS;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size) std::memcpy(lpData, value.data.data(), size);
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::u16string& name, LPWSTR buffer, DWORD* cch) {
    if (*cch < name.size() + 1) return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Keys have no class: an empty one where a buffer is given.
LSTATUS AnswerNoClass(LPWSTR lpClass, DWORD* lpcchClass) {
    return lpClass ? CopyName(std::u16string(), lpClass, lpcchClass) : ERROR_SUCCESS;
}

// One call's hold on the registry: its lock, and once Prepare succeeds the
// handle's key read (see PrepareKey).
struct LockedKey {
    Registry& registry = Registry::Instance();
    std::lock_guard<std::mutex> lock{registry.Mutex()};
    KeyHandle handle;
    std::vector<const RegKey*> keys;

    LSTATUS Prepare(HKEY key, REGSAM needed) { return PrepareKey(registry, key, needed, handle, keys); }
};

void ClearFileTime(void* fileTime) {
    if (fileTime) std::memset(fileTime, 0, 8);  // a FILETIME
}

// The places a root's key is read from, in hive order, with their hives
// (hives[i] holds locations[i]).
std::vector<KeyLocation> HiveLocations(Registry& registry, RootKind root,
                                       const std::vector<std::u16string>& path,
                                       std::vector<HiveFile*>& hives) {
    auto locations = Registry::ReadLocations(root, path);
    std::sort(locations.begin(), locations.end(),
              [](const KeyLocation& a, const KeyLocation& b) { return a.hive < b.hive; });
    for (const auto& location : locations) hives.push_back(&registry.Hive(location.hive));
    return locations;
}

// Removes a key (with everything below it) from every place it is found.
LSTATUS RemoveKeyEverywhere(Registry& registry, RootKind root, const std::vector<std::u16string>& path,
                            bool onlyContents) {
    std::vector<HiveFile*> hives;
    const auto locations = HiveLocations(registry, root, path, hives);
    return HiveFile::Modify(hives, [&](std::vector<RegKey*>& roots, bool& changed) -> LSTATUS {
        bool found = false;
        for (size_t i = 0; i < roots.size(); ++i) {
            const auto& where = locations[i].path;
            RegKey* key = roots[i]->Find(where);
            if (!key) continue;
            found = true;
            if (onlyContents) {
                changed = changed || !key->SubKeys().empty() || !key->Values().empty();
                key->ClearSubKeys();
                key->ClearValues();
            } else {
                roots[i]->Find(where, where.size() - 1)->RemoveSubKey(where.back());
                changed = true;
            }
        }
        return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}
}  // namespace

std::vector<std::u16string> HivePath(RootKind root, const std::vector<std::u16string>& path) {
    return root == RootKind::Classes ? Joined(ClassesPath(), path) : path;
}

bool StorableName(std::u16string_view name) {
    return name.find(u'\n') == std::u16string_view::npos && name.find(u'\r') == std::u16string_view::npos;
}

MergedKey MergeKeys(const std::vector<const RegKey*>& keys) {
    MergedKey merged;
    for (const RegKey* key : keys) {
        const bool first = key == keys.front();  // nothing to compare with yet
        for (const auto& sub : key->SubKeys())
            if (first || std::none_of(merged.subKeys.begin(), merged.subKeys.end(),
                                      [&](const RegKey* k) { return SameName(k->Name(), sub->Name()); }))
                merged.subKeys.push_back(sub.get());
        for (const auto& value : key->Values())
            if (first || std::none_of(merged.values.begin(), merged.values.end(),
                                      [&](const RegValue* v) { return SameName(v->name, value.name); }))
                merged.values.push_back(&value);
    }
    return merged;
}

LSTATUS PrepareKey(Registry& registry, HKEY key, REGSAM needed, KeyHandle& handle,
                   std::vector<const RegKey*>& keys) {
    if (!registry.Lookup(key, handle)) return ERROR_INVALID_HANDLE;
    if ((handle.access & needed) != needed) return ERROR_ACCESS_DENIED;
    if (const LSTATUS status = registry.Refresh(handle.root); status != ERROR_SUCCESS) return status;
    keys = registry.FindKeys(handle.root, handle.path);
    return keys.empty() ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

}  // namespace comrt::registry

using namespace comrt::registry;

COMRT_EXTERN_C LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                                       void*, PHKEY phkResult, DWORD* lpdwDisposition) {
    if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::u16string> names;
    if (!SplitKeyPath(lpSubKey, names) || !StorablePath(names)) return ERROR_INVALID_PARAMETER;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, 0); status != ERROR_SUCCESS) return status;
    KeyHandle result{locked.handle.root, Joined(locked.handle.path, names), NormalizeAccess(samDesired)};
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (locked.registry.FindKeys(result.root, result.path).empty()) {
        if ((locked.handle.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
        const auto where = HivePath(result.root, result.path);
        if (where.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;  // the hive could not be read back
        const HiveIndex target = locked.registry.WriteHive(result.root, result.path);
        bool created = false;  // another process may have made it meanwhile
        const LSTATUS status = HiveFile::Modify({&locked.registry.Hive(target)},
                                                [&](std::vector<RegKey*>& roots, bool& changed) {
                                                    roots[0]->Create(where, &changed);
                                                    created = changed;
                                                    return ERROR_SUCCESS;
                                                });
        if (status != ERROR_SUCCESS) return status;
        if (created) disposition = REG_CREATED_NEW_KEY;
    }
    *phkResult = locked.registry.Open(std::move(result));
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

COMRT_EXTERN_C LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if ((!lpSubKey || !*lpSubKey) &&
        (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyExW(hKey, lpSubKey ? lpSubKey : u"", 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, phkResult, nullptr);
}

COMRT_EXTERN_C LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::u16string> names;
    if (lpSubKey && !SplitKeyPath(lpSubKey, names)) return ERROR_FILE_NOT_FOUND;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, 0); status != ERROR_SUCCESS) return status;
    KeyHandle result{locked.handle.root, Joined(locked.handle.path, names), NormalizeAccess(samDesired)};
    if (!names.empty() && locked.registry.FindKeys(result.root, result.path).empty())
        return ERROR_FILE_NOT_FOUND;
    *phkResult = locked.registry.Open(std::move(result));
    return ERROR_SUCCESS;
}

COMRT_EXTERN_C LSTATUS RegCloseKey(HKEY hKey) {
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    Registry& registry = Registry::Instance();
    std::lock_guard lock(registry.Mutex());
    return registry.Close(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

COMRT_EXTERN_C LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType,
                                        BYTE* lpData, DWORD* lpcbData) {
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, KEY_QUERY_VALUE); status != ERROR_SUCCESS) return status;
    for (const RegKey* key : locked.keys)
        if (const RegValue* value = key->FindValue(ValueName(lpValueName)))
            return AnswerData(*value, lpType, lpData, lpcbData);
    return ERROR_FILE_NOT_FOUND;
}

COMRT_EXTERN_C LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                                      DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    const std::u16string_view name = ValueName(lpValueName);
    if (!StorableName(name)) return ERROR_INVALID_PARAMETER;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    const HiveIndex target = locked.registry.WriteHive(locked.handle.root, locked.handle.path);
    const auto where = HivePath(locked.handle.root, locked.handle.path);
    std::vector<BYTE> data(lpData, lpData + cbData);
    return HiveFile::Modify({&locked.registry.Hive(target)}, [&](std::vector<RegKey*>& roots, bool& changed) {
        RegKey* key = roots[0]->Find(where);
        if (!key) return ERROR_KEY_DELETED;
        const RegValue* old = key->FindValue(name);
        if (old && old->type == dwType && old->data == data) return ERROR_SUCCESS;
        key->SetValue(name, dwType, std::move(data));
        changed = true;
        return ERROR_SUCCESS;
    });
}

COMRT_EXTERN_C LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    const std::u16string_view name = ValueName(lpValueName);
    std::vector<HiveFile*> hives;
    const auto locations = HiveLocations(locked.registry, locked.handle.root, locked.handle.path, hives);
    return HiveFile::Modify(hives, [&](std::vector<RegKey*>& roots, bool& changed) {
        for (size_t i = 0; i < roots.size(); ++i)
            if (RegKey* key = roots[i]->Find(locations[i].path)) changed = key->RemoveValue(name) || changed;
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

COMRT_EXTERN_C LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> names;
    if (!SplitKeyPath(lpSubKey, names)) return ERROR_FILE_NOT_FOUND;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, 0); status != ERROR_SUCCESS) return status;
    const auto path = Joined(locked.handle.path, names);
    if (path.empty()) return ERROR_ACCESS_DENIED;  // a predefined key
    if (names.empty() && (locked.handle.access & kDelete) == 0) return ERROR_ACCESS_DENIED;
    const auto found = locked.registry.FindKeys(locked.handle.root, path);
    if (found.empty()) return ERROR_FILE_NOT_FOUND;
    for (const RegKey* key : found)
        if (!key->SubKeys().empty()) return ERROR_ACCESS_DENIED;
    return RemoveKeyEverywhere(locked.registry, locked.handle.root, path, false);
}

COMRT_EXTERN_C LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    std::vector<std::u16string> names;
    if (lpSubKey && !SplitKeyPath(lpSubKey, names)) return ERROR_FILE_NOT_FOUND;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, 0); status != ERROR_SUCCESS) return status;
    if (names.empty()) {
        const REGSAM needed = kDelete | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
        if ((locked.handle.access & needed) != needed) return ERROR_ACCESS_DENIED;
        const LSTATUS status =
            RemoveKeyEverywhere(locked.registry, locked.handle.root, locked.handle.path, true);
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;  // the classes root may be in no hive
    }
    const auto path = Joined(locked.handle.path, names);
    if (locked.registry.FindKeys(locked.handle.root, path).empty()) return ERROR_FILE_NOT_FOUND;
    return RemoveKeyEverywhere(locked.registry, locked.handle.root, path, false);
}

COMRT_EXTERN_C LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName,
                                     DWORD* lpReserved, LPWSTR lpClass, DWORD* lpcchClass,
                                     void* lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, KEY_ENUMERATE_SUB_KEYS); status != ERROR_SUCCESS)
        return status;
    const MergedKey merged = MergeKeys(locked.keys);
    if (dwIndex >= merged.subKeys.size()) return ERROR_NO_MORE_ITEMS;
    if (const LSTATUS status = CopyName(merged.subKeys[dwIndex]->Name(), lpName, lpcchName);
        status != ERROR_SUCCESS)
        return status;
    if (const LSTATUS status = AnswerNoClass(lpClass, lpcchClass); status != ERROR_SUCCESS) return status;
    ClearFileTime(lpftLastWriteTime);
    return ERROR_SUCCESS;
}

COMRT_EXTERN_C LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, DWORD* lpcchValueName,
                                     DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, KEY_QUERY_VALUE); status != ERROR_SUCCESS) return status;
    const MergedKey merged = MergeKeys(locked.keys);
    if (dwIndex >= merged.values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& value = *merged.values[dwIndex];
    if (const LSTATUS status = CopyName(value.name, lpValueName, lpcchValueName); status != ERROR_SUCCESS)
        return status;
    return AnswerData(value, lpType, lpData, lpcbData);
}

COMRT_EXTERN_C LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, DWORD* lpcchClass, DWORD* lpReserved,
                                        DWORD* lpcSubKeys, DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen,
                                        DWORD* lpcValues, DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen,
                                        DWORD* lpcbSecurityDescriptor, void* lpftLastWriteTime) {
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    LockedKey locked;
    if (const LSTATUS status = locked.Prepare(hKey, KEY_QUERY_VALUE); status != ERROR_SUCCESS) return status;
    const MergedKey merged = MergeKeys(locked.keys);
    if (const LSTATUS status = AnswerNoClass(lpClass, lpcchClass); status != ERROR_SUCCESS) return status;
    if (lpcchClass) *lpcchClass = 0;
    DWORD maxSubKey = 0, maxValueName = 0, maxValue = 0;
    for (const RegKey* sub : merged.subKeys)
        maxSubKey = std::max(maxSubKey, static_cast<DWORD>(sub->Name().size()));
    for (const RegValue* value : merged.values) {
        maxValueName = std::max(maxValueName, static_cast<DWORD>(value->name.size()));
        maxValue = std::max(maxValue, static_cast<DWORD>(value->data.size()));
    }
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(merged.subKeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSubKey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(merged.values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxValueName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxValue;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    ClearFileTime(lpftLastWriteTime);
    return ERROR_SUCCESS;
}
