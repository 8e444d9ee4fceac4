// Fuzzes the import of ".reg" files (vmregsvr --import) into a registry
// folder of the fuzzer's own, emptied before every input. A file that is
// refused changes nothing and says why; one that is imported leaves hives
// that load again and can be walked.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "comrt/comrt.h"

namespace {

std::string g_folder;
std::string g_input;

bool Usable(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, u"", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    int budget = 2000;
    for (DWORD i = 0; budget > 0; ++i, --budget) {
        OLECHAR name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vm_reg_import_fuzz_XXXXXX";
    if (!mkdtemp(folder)) __builtin_trap();
    g_folder = folder;
    g_input = g_folder + "/input.reg";
    setenv("VM_REGISTRY_DIR", folder, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unlink((g_folder + "/HKEY_LOCAL_MACHINE.reg").c_str());
    unlink((g_folder + "/HKEY_CURRENT_USER.reg").c_str());
    ComRtRegReload();
    if (FILE* file = std::fopen(g_input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    char* error = nullptr;
    const LSTATUS status = ComRtRegImportFile(g_input.c_str(), &error);
    if (status != ERROR_SUCCESS && (!error || !*error)) __builtin_trap();  // a refusal says why
    CoTaskMemFree(error);
    ComRtRegReload();
    if (!Usable(HKEY_LOCAL_MACHINE) || !Usable(HKEY_CURRENT_USER) || !Usable(HKEY_CLASSES_ROOT))
        __builtin_trap();  // an import left a hive that does not load
    return 0;
}
