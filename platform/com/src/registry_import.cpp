// Importing ".reg" files into the registry, and dropping the cached hives.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "comrt/bstr.h"
#include "registry_api.h"
#include "registry_text.h"

namespace comrt::registry {

// The copy comes from CoTaskMemAlloc, so whoever receives it releases it with CoTaskMemFree; the
// extra byte holds the terminating zero. A failed allocation leaves *error null.
void SetErrorText(char** error, const std::string& text) {
    if (!error) return;
    *error = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
    if (*error) std::memcpy(*error, text.c_str(), text.size() + 1);
}

bool RootFromName(std::u16string_view name, RootKind& root) {
    if (SameName(name, u"HKEY_LOCAL_MACHINE") || SameName(name, u"HKLM")) {
        root = RootKind::Machine;
    } else if (SameName(name, u"HKEY_CURRENT_USER") || SameName(name, u"HKCU")) {
        root = RootKind::User;
    } else if (SameName(name, u"HKEY_CLASSES_ROOT") || SameName(name, u"HKCR")) {
        root = RootKind::Classes;
    } else {
        return false;
    }
    return true;
}

std::u16string RootName(RootKind root) {
    switch (root) {
        case RootKind::Machine:
            return u"HKEY_LOCAL_MACHINE";
        case RootKind::User:
            return u"HKEY_CURRENT_USER";
        case RootKind::Classes:
            break;
    }
    return u"HKEY_CLASSES_ROOT";
}

namespace {

struct ImportKey {
    // Points into the vector that ParseRegText returned, which must outlive this entry and not be
    // resized meanwhile.
    const RegTextKey* text;
    RootKind root;
    std::vector<std::u16string> path;  // below the root
};

// Applies the keys of a file to the machine's and the user's hive.
void Apply(const std::vector<ImportKey>& keys, RegKey& machine, RegKey& user) {
    for (const auto& key : keys) {
        const auto full = HivePath(key.root, key.path);
        if (key.text->remove) {
            // A classes key may exist in both hives, so it is removed from both; taken out of one
            // alone, it would still show through the merged view. A missing parent means there is
            // nothing to remove.
            std::vector<RegKey*> places;
            if (key.root != RootKind::User) places.push_back(&machine);
            if (key.root != RootKind::Machine) places.push_back(&user);
            for (RegKey* root : places)
                if (RegKey* parent = root->Find(full, full.size() - 1)) parent->RemoveSubKey(full.back());
            continue;
        }
        // ClassesWriteHive sees the trees as changed so far, so the order of keys in the file
        // matters. If an earlier entry created Software\Classes\Foo in the user's hive and the
        // machine's has none, a later HKEY_CLASSES_ROOT\Foo goes to the user's; with Foo in
        // neither, it goes to the machine's.
        RegKey* root = &machine;
        if (key.root == RootKind::User ||
            (key.root == RootKind::Classes && ClassesWriteHive(machine, user, full) == kUserHive))
            root = &user;
        RegKey* node = root->Create(full);
        for (const auto& value : key.text->values) {
            if (value.remove) {
                node->RemoveValue(value.name);
            } else {
                node->SetValue(value.name, value.type, value.data);
            }
        }
    }
}

}  // namespace

}  // namespace comrt::registry

using namespace comrt::registry;

COMRT_EXTERN_C LSTATUS ComRtRegImportFile(const char* path, char** error) {
    if (error) *error = nullptr;
    if (!path) return ERROR_INVALID_PARAMETER;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Saved at once, since building the message may overwrite errno.
        const int cause = errno;
        SetErrorText(error, std::string(path) + ": " + std::strerror(cause));
        return cause == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    }
    std::stringstream content;
    content << file.rdbuf();

    std::vector<RegTextKey> parsed;
    std::vector<ImportKey> keys;
    // All keys are checked before the lock is taken or a hive touched, so one bad line rejects the
    // whole file.
    try {
        parsed = ParseRegText(content.str());
        for (const auto& key : parsed) {
            std::vector<std::u16string> names;
            SplitKeyPath(key.path, names);
            ImportKey import{&key, RootKind::Machine, {}};
            if (names.empty() || !RootFromName(names.front(), import.root))
                throw RegTextError(key.line,
                                   "unknown root key (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or "
                                   "HKEY_CLASSES_ROOT expected)");
            import.path.assign(names.begin() + 1, names.end());
            // The limit applies to the path within the hive, not to the one written in the file.
            if (HivePath(import.root, import.path).size() > kMaxKeyDepth)
                throw RegTextError(key.line, "key nested more than 512 levels deep");
            // Apply removes a key through its parent, found with full.size() - 1 names; with an
            // empty hive path that count would wrap around.
            if (key.remove && import.path.empty())
                throw RegTextError(key.line, "a root key cannot be removed");
            keys.push_back(std::move(import));
        }
    } catch (const RegTextError& failure) {
        SetErrorText(error,
                     std::string(path) + ", line " + std::to_string(failure.Line()) + ": " + failure.what());
        return ERROR_BAD_FORMAT;
    }

    Registry& registry = Registry::Instance();
    std::lock_guard lock(registry.Mutex());
    // The callback can run twice, first on trial copies when a hive file does not exist yet, so
    // Apply must leave keys unchanged. The roots arrive in the order of this list, machine first.
    // A file without keys reports no change and nothing is written.
    const LSTATUS status = HiveFile::Modify({&registry.Hive(kMachineHive), &registry.Hive(kUserHive)},
                                            [&](std::vector<RegKey*>& roots, bool& changed) {
                                                Apply(keys, *roots[0], *roots[1]);
                                                changed = !keys.empty();
                                                return ERROR_SUCCESS;
                                            });
    if (status != ERROR_SUCCESS) {
        // RootKind::Classes makes ErrorText look at both hives.
        std::string text = registry.ErrorText(RootKind::Classes);
        SetErrorText(error, text.empty() ? std::string(path) + ": the registry could not be changed" : text);
    }
    return status;
}

// Open handles and mapped predefined keys survive, because they hold a root and a path rather than
// pointers into the dropped trees.
COMRT_EXTERN_C void ComRtRegReload() {
    Registry& registry = Registry::Instance();
    std::lock_guard lock(registry.Mutex());
    registry.Reload();
}
