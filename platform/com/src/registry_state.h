// The process's registry: the two hive files, the table of open key handles
// and the lock that guards both. HKEY_CLASSES_ROOT is a view: the user's
// Software\Classes over the machine's.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "comrt/registry.h"
#include "registry_hive.h"
#include "registry_store.h"

namespace comrt::registry {

enum class RootKind { Machine, User, Classes };

enum HiveIndex { kMachineHive = 0, kUserHive = 1 };

// An open key: a root and a path below it (keys are found again by path on
// every call, so a key deleted meanwhile is noticed).
struct KeyHandle {
    RootKind root = RootKind::Machine;
    std::vector<std::u16string> path;
    REGSAM access = KEY_ALL_ACCESS;
};

// Where a key of a root lives: a hive and the path within it.
struct KeyLocation {
    HiveIndex hive;
    std::vector<std::u16string> path;
};

class Registry {
  public:
    static Registry& Instance();

    std::mutex& Mutex() { return m_Mutex; }

    // The folders of the hive files: VM_REGISTRY_DIR for both when it is set;
    // else the machine-wide folder (a build setting: absolute, or relative to
    // the folder of the runtime library) for the machine's and
    // $XDG_CONFIG_HOME/vantixmeridor, else ~/.config/vantixmeridor, for the user's.
    static std::string MachineFolder();
    static std::string UserFolder();

    HiveFile& Hive(HiveIndex index) { return *m_Hives[index]; }
    // Drops the cached hives and takes the folder anew.
    void Reload();

    // The predefined keys (or what they were mapped to) and the handles
    // opened by this process.
    bool Lookup(HKEY key, KeyHandle& handle) const;
    // Maps a predefined key to an open key for this process (RegOverridePredefKey).
    void Override(RootKind root, std::optional<KeyHandle> handle) {
        m_Overrides[static_cast<int>(root)] = std::move(handle);
    }
    HKEY Open(KeyHandle handle);
    bool Close(HKEY key);

    // The places a key is read from, in order (the user's first for classes).
    static std::vector<KeyLocation> ReadLocations(RootKind root, const std::vector<std::u16string>& path);
    // Reads the hives a root needs; ERROR_BADDB (or a read error) if one is unusable.
    LSTATUS Refresh(RootKind root);
    // The keys found at a root's locations, in read order (none: no such key).
    std::vector<const RegKey*> FindKeys(RootKind root, const std::vector<std::u16string>& path);
    // The hive a change of a key goes to: for classes, the machine's unless the
    // key (or, for a new key, its nearest existing parent below Software\Classes)
    // is only the user's.
    HiveIndex WriteHive(RootKind root, const std::vector<std::u16string>& path);
    // The first error text of the hives of a root (empty if none).
    std::string ErrorText(RootKind root);

  private:
    Registry();

    std::mutex m_Mutex;
    std::unique_ptr<HiveFile> m_Hives[2];
    std::unordered_map<uintptr_t, KeyHandle> m_Handles;
    std::optional<KeyHandle> m_Overrides[3];  // by RootKind
    uintptr_t m_NextHandle = 0x1000;
};

std::vector<std::u16string> ClassesPath();  // Software\Classes

// The hive a change of a classes key goes to (fullPath within the hive,
// starting with Software\Classes): the machine's, unless the key, or for a new
// key its nearest existing parent below Software\Classes, is the user's alone.
// (When the machine hive may not be written, vmregsvr maps HKEY_CLASSES_ROOT
// to the user's Software\Classes instead.)
HiveIndex ClassesWriteHive(const RegKey& machine, const RegKey& user,
                           const std::vector<std::u16string>& fullPath);

}  // namespace comrt::registry
