/*
 * Holds the process-wide registry state and decides which hive a key is read from or written to.
 * The one Registry is built on first use and Reload gives it two hive files, whose folders come
 * from the environment, the build setting or the home folder. A caller holds Mutex() throughout,
 * turns an HKEY into a root and path with Lookup, calls Refresh for that root, and then reads
 * through FindKeys or picks the target of a change with WriteHive. The methods here take no lock
 * themselves. Keys from FindKeys point into the cached trees and must not be kept after the lock
 * is released.
 */
#include "registry_state.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// The machine-wide folder comes from the build (VM_MACHINE_REGISTRY_DIR): an
// absolute folder, or one relative to the folder this library was loaded
// from, so that an installed tree finds the etc folder of its own prefix.
#ifndef VM_MACHINE_REGISTRY_DIR
#define VM_MACHINE_REGISTRY_DIR "../etc/vantixmeridor"
#endif

namespace comrt::registry {

std::vector<std::u16string> ClassesPath() { return {u"Software", u"Classes"}; }

Registry& Registry::Instance() {
    // Never destroyed: handles may be closed by destructors running at exit.
    static Registry* registry = new Registry;
    return *registry;
}

Registry::Registry() { Reload(); }

namespace {
// A variable that is set but empty counts as unset.
const char* SharedFolder() {
    const char* folder = std::getenv("VM_REGISTRY_DIR");
    return folder && *folder ? folder : nullptr;
}

// The folder of the file this code was loaded from (libcomrt.so, or the
// program that links the runtime statically).
std::filesystem::path LoadedFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LoadedFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    // The loader may report a relative name, which is resolved against the current folder.
    const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::filesystem::path() : file.parent_path();
}
}  // namespace

std::string Registry::MachineFolder() {
    if (const char* folder = SharedFolder()) return folder;
    const std::filesystem::path configured(VM_MACHINE_REGISTRY_DIR);
    if (configured.is_absolute()) return configured.string();
    // With the library in /opt/app/lib and a setting of "../etc/x", this gives /opt/app/etc/x. The
    // ".." is resolved in the text alone, without following symbolic links.
    return (LoadedFolder() / configured).lexically_normal().string();
}

std::string Registry::UserFolder() {
    if (const char* folder = SharedFolder()) return folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/vantixmeridor";
    std::string home;
    if (const char* value = std::getenv("HOME"); value && *value) {
        home = value;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    return home + "/.config/vantixmeridor";
}

// Replaces both HiveFile objects, so references obtained from Hive() before this call dangle.
void Registry::Reload() {
    m_Hives[kMachineHive] = std::make_unique<HiveFile>(
        u"HKEY_LOCAL_MACHINE", MachineFolder() + "/HKEY_LOCAL_MACHINE.reg", HiveFile::Sharing::EveryUser);
    m_Hives[kUserHive] = std::make_unique<HiveFile>(
        u"HKEY_CURRENT_USER", UserFolder() + "/HKEY_CURRENT_USER.reg", HiveFile::Sharing::OwnerOnly);
}

bool Registry::Lookup(HKEY key, KeyHandle& handle) const {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) {
        handle = KeyHandle();
        handle.root = key == HKEY_LOCAL_MACHINE  ? RootKind::Machine
                      : key == HKEY_CURRENT_USER ? RootKind::User
                                                 : RootKind::Classes;
        // The mapping is a copied root and path, so it keeps working after the handle it was made
        // from is closed.
        if (const auto& mapped = m_Overrides[static_cast<int>(handle.root)]) handle = *mapped;
        return true;
    }
    // The handle is just a number looked up in the table, so an unknown or closed one yields false
    // and leaves the output untouched.
    const auto it = m_Handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == m_Handles.end()) return false;
    handle = it->second;
    return true;
}

HKEY Registry::Open(KeyHandle handle) {
    // Numbers run 0x1000, 0x1004 and so on; the counter only rises, so a closed handle does not
    // come to mean a key opened later.
    const uintptr_t id = m_NextHandle;
    m_NextHandle += 4;
    m_Handles.emplace(id, std::move(handle));
    return reinterpret_cast<HKEY>(id);
}

bool Registry::Close(HKEY key) { return m_Handles.erase(reinterpret_cast<uintptr_t>(key)) == 1; }

std::vector<KeyLocation> Registry::ReadLocations(RootKind root, const std::vector<std::u16string>& path) {
    switch (root) {
        case RootKind::Machine:
            return {{kMachineHive, path}};
        case RootKind::User:
            return {{kUserHive, path}};
        case RootKind::Classes:
            break;
    }
    // HKEY_CLASSES_ROOT\CLSID becomes Software\Classes\CLSID in the user's hive, then the same
    // path in the machine's.
    std::vector<std::u16string> full = ClassesPath();
    full.insert(full.end(), path.begin(), path.end());
    return {{kUserHive, full}, {kMachineHive, full}};
}

// Classes passes both tests and needs both hives, so a single unusable hive makes the whole view
// fail.
LSTATUS Registry::Refresh(RootKind root) {
    if (root != RootKind::User)
        if (const LSTATUS status = m_Hives[kMachineHive]->Refresh(); status != ERROR_SUCCESS) return status;
    if (root != RootKind::Machine)
        if (const LSTATUS status = m_Hives[kUserHive]->Refresh(); status != ERROR_SUCCESS) return status;
    return ERROR_SUCCESS;
}

std::vector<const RegKey*> Registry::FindKeys(RootKind root, const std::vector<std::u16string>& path) {
    std::vector<const RegKey*> keys;
    for (const auto& location : ReadLocations(root, path)) {
        if (const RegKey* key = m_Hives[location.hive]->Root().Find(location.path)) keys.push_back(key);
    }
    // The classes root is there even when neither hive has Software\Classes.
    if (keys.empty() && root == RootKind::Classes && path.empty()) {
        // Static, so that the returned pointer stays valid after the call.
        static const RegKey empty(u"HKEY_CLASSES_ROOT");
        keys.push_back(&empty);
    }
    return keys;
}

HiveIndex Registry::WriteHive(RootKind root, const std::vector<std::u16string>& path) {
    if (root == RootKind::Machine) return kMachineHive;
    if (root == RootKind::User) return kUserHive;
    std::vector<std::u16string> full = ClassesPath();
    full.insert(full.end(), path.begin(), path.end());
    return ClassesWriteHive(m_Hives[kMachineHive]->Root(), m_Hives[kUserHive]->Root(), full);
}

HiveIndex ClassesWriteHive(const RegKey& machine, const RegKey& user,
                           const std::vector<std::u16string>& fullPath) {
    // Only keys inside Software\Classes decide: the user's Software (or an
    // empty Software\Classes of the user's) says nothing about the classes.
    const size_t classesDepth = ClassesPath().size();
    // For Software\Classes\CLSID\X the loop tries 4 names, then 3, and stops before 2. Depth comes
    // first: if only the user's hive has X, the change goes there even though the machine's has
    // CLSID. At equal depth the machine's hive wins.
    for (size_t count = fullPath.size(); count > classesDepth; --count) {
        if (machine.Find(fullPath, count)) return kMachineHive;
        if (user.Find(fullPath, count)) return kUserHive;
    }
    return kMachineHive;
}

std::string Registry::ErrorText(RootKind root) {
    if (root != RootKind::User && !m_Hives[kMachineHive]->Error().empty())
        return m_Hives[kMachineHive]->Error();
    if (root != RootKind::Machine && !m_Hives[kUserHive]->Error().empty()) return m_Hives[kUserHive]->Error();
    return {};
}

}  // namespace comrt::registry
