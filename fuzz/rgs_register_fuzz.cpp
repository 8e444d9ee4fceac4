// Fuzzes registration itself: every script the parser accepts is registered
// and unregistered through CRegObject in a registry of its own (a temporary
// VM_REGISTRY_DIR, emptied after every input).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "atl/registrar.h"
#include "comrt/registry.h"
#include "registrar_script.h"

using namespace ATL::registrar;

namespace {

std::string g_folder;

const std::map<std::u16string, std::u16string>& Replacements() {
    static const std::map<std::u16string, std::u16string> names = {
        {u"MODULE", u"/opt/meridor/lib/libmeridor.so"},
        {u"CLSID", u"{5B1A3F60-2C4E-4D8A-9F11-0A7C3E9B2D41}"},
        {u"PERCENT", u"%"},
        {u"EMPTY", u""},
    };
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vm_rgs_fuzz_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_folder = folder;
    setenv("VM_REGISTRY_DIR", folder, 1);
    ComRtRegReload();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::u16string text;
    if (data[0] & 1) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    } else {
        for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    }
    // The object reads the text up to its first NUL.
    text.resize(std::u16string(text.c_str()).size());
    Script script;
    std::string error;
    if (!ParseScript(text, Replacements(), &script, &error)) return 0;

    ATL::CRegObject registrar;
    for (const auto& [name, item] : Replacements()) registrar.AddReplacement(name.c_str(), item.c_str());
    registrar.StringRegister(text.c_str());
    registrar.StringUnregister(text.c_str());
    unlink((g_folder + "/HKEY_LOCAL_MACHINE.reg").c_str());
    unlink((g_folder + "/HKEY_CURRENT_USER.reg").c_str());
    return 0;
}
