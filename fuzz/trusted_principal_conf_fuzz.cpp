// Fuzzes the reading of "TrustedPrincipal.conf": the shared secret is the
// text after the first "=" of the first line. The file is written anew for
// every input; the secret read must be what the first line says.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "trusted_principal.h"

using Kestrel400::SWCharString;

namespace {

std::string g_path;

// The secret the first line gives, by the file's rules.
SWCharString Expected(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return SWCharString();
    return SWCharString::FromUTF8(line.substr(equals + 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vm_tp_fuzz_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_path = std::string(folder) + "/TrustedPrincipal.conf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    const SWCharString secret =
        TrustedPrincipal::getSharedSecretFromConfigFile(SWCharString::FromUTF8(g_path));
    if (secret != Expected(std::string_view(reinterpret_cast<const char*>(data), size))) __builtin_trap();
    return 0;
}
