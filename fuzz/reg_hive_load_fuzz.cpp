// Fuzzes the registry's hive loader as the runtime runs it: the input is the
// machine hive's file in a registry folder of the fuzzer's own, read through
// the registry calls. A hive that loads can be walked whole, and a change
// written back gives a file that loads again; one that does not load fails
// every call with ERROR_BADDB and is never written over.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "comrt/comrt.h"

namespace {

std::string g_hive;

// Opens every key and reads every value below key, up to a bound of keys.
void Walk(HKEY key, int depth, int& budget) {
    for (DWORD i = 0; budget > 0; ++i) {
        OLECHAR name[256];
        DWORD length = 256;
        BYTE data[512];
        DWORD size = sizeof data;
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(key, i, name, &length, nullptr, &type, data, &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) break;
        --budget;
    }
    for (DWORD i = 0; budget > 0 && depth < 600; ++i) {
        OLECHAR name[256];
        DWORD length = 256;
        const LSTATUS status = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) break;
        --budget;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            __builtin_trap();  // listed, not found
        Walk(sub, depth + 1, budget);
        RegCloseKey(sub);
    }
}

LSTATUS OpenMachine(HKEY& key) { return RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"", 0, KEY_READ, &key); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vm_reg_hive_fuzz_XXXXXX";
    if (!mkdtemp(folder)) __builtin_trap();
    setenv("VM_REGISTRY_DIR", folder, 1);
    g_hive = std::string(folder) + "/HKEY_LOCAL_MACHINE.reg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (FILE* file = std::fopen(g_hive.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    ComRtRegReload();
    HKEY machine = nullptr;
    const LSTATUS status = OpenMachine(machine);
    if (status != ERROR_SUCCESS) {
        // Unusable: every write fails too, and the file stays as it was.
        HKEY created = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Fuzz", 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                            nullptr) == ERROR_SUCCESS)
            __builtin_trap();
        return 0;
    }
    int budget = 4000;
    Walk(machine, 0, budget);
    RegCloseKey(machine);

    // A change written back gives a hive that loads again.
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Fuzz\\Written", 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                        nullptr) == ERROR_SUCCESS) {
        const DWORD value = 42;
        RegSetValueExW(created, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(created);
        ComRtRegReload();
        if (OpenMachine(machine) != ERROR_SUCCESS) __builtin_trap();
        RegCloseKey(machine);
    }
    return 0;
}
