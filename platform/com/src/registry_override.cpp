// What a process may ask of the registry as a whole: mapping a predefined key
// elsewhere (as a per-user registration maps HKEY_CLASSES_ROOT to the user's
// Software\Classes) and where a hive lives and whether it may be changed.
#include <cstring>
#include <mutex>

#include "comrt/comrt.h"
#include "registry_api.h"

using namespace comrt::registry;

COMRT_EXTERN_C LSTATUS RegOverridePredefKey(HKEY hKey, HKEY hNewHKey) {
    Registry& registry = Registry::Instance();
    std::lock_guard lock(registry.Mutex());
    RootKind root;
    if (hKey == HKEY_LOCAL_MACHINE)
        root = RootKind::Machine;
    else if (hKey == HKEY_CURRENT_USER)
        root = RootKind::User;
    else if (hKey == HKEY_CLASSES_ROOT)
        root = RootKind::Classes;
    else
        return ERROR_INVALID_HANDLE;
    if (!hNewHKey) {
        registry.Override(root, std::nullopt);
        return ERROR_SUCCESS;
    }
    KeyHandle target;
    if (!registry.Lookup(hNewHKey, target)) return ERROR_INVALID_HANDLE;
    registry.Override(root, std::move(target));
    return ERROR_SUCCESS;
}

COMRT_EXTERN_C LSTATUS ComRtRegHiveFile(HKEY hive, char** path, BOOL* writable) {
    if (hive != HKEY_LOCAL_MACHINE && hive != HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
    Registry& registry = Registry::Instance();
    std::lock_guard lock(registry.Mutex());
    const HiveFile& file = registry.Hive(hive == HKEY_LOCAL_MACHINE ? kMachineHive : kUserHive);
    if (path) SetErrorText(path, file.Path());
    if (writable) *writable = file.Writable() ? TRUE : FALSE;
    return ERROR_SUCCESS;
}
