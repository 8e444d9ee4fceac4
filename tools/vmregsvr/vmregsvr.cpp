// vmregsvr: the registration tool.
//   vmregsvr [-u] path/to/module.so     run the module's DllRegisterServer (or, with -u, DllUnregisterServer)
//   vmregsvr --import file.reg          merge a registry file into the registry
//   vmregsvr --export KEY [file.reg]    write a key and everything below it (to standard output without a
//   file)
// Exit status: 0 done, 1 bad arguments, 2 the runtime did not start, 3 the module did not load, 4 the module
// lacks the entry point, 5 the registration or the registry operation failed.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "comrt/comrt.h"

namespace {

enum ExitCode { kDone = 0, kUsage = 1, kNoRuntime = 2, kNoModule = 3, kNoEntry = 4, kFailed = 5 };

const char kUsageText[] =
    "usage: vmregsvr [-u] MODULE\n"
    "       vmregsvr --import FILE.reg\n"
    "       vmregsvr --export KEY [FILE.reg]\n"
    "Registers the in-process server MODULE by calling its DllRegisterServer, or with -u unregisters it\n"
    "(DllUnregisterServer); imports a registry file; exports a registry key (HKEY_LOCAL_MACHINE\\...,\n"
    "HKEY_CURRENT_USER\\..., HKEY_CLASSES_ROOT\\...) with everything below it.\n";

std::u16string Wide(const char* text) {
    std::u16string out;
    // UTF-8 to UTF-16.
    for (size_t i = 0; text[i];) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        size_t length = 1;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0 && (text[i + 1] & 0xC0) == 0x80) {
            cp = ((lead & 0x1F) << 6) | (text[i + 1] & 0x3F), length = 2;
        } else if ((lead & 0xF0) == 0xE0 && (text[i + 1] & 0xC0) == 0x80 && (text[i + 2] & 0xC0) == 0x80) {
            cp = ((lead & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F), length = 3;
        } else if ((lead & 0xF8) == 0xF0 && (text[i + 1] & 0xC0) == 0x80 && (text[i + 2] & 0xC0) == 0x80 &&
                   (text[i + 3] & 0xC0) == 0x80) {
            cp = ((lead & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
                 (text[i + 3] & 0x3F),
            length = 4;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return out;
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "vmregsvr: %s\n", message.c_str());
    return code;
}

std::string Hex(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

// The runtime's error text (freed here), or a fallback naming the code.
std::string TakeError(char* error, LSTATUS status) {
    std::string text = error ? error : "the registry answered error " + std::to_string(status);
    CoTaskMemFree(error);
    return text;
}

int RunServerEntry(const char* path, bool unregister) {
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(init)) return Fail(kNoRuntime, "the COM runtime did not start: " + Hex(init));

    int code = kDone;
    dlerror();
    HMODULE module = LoadLibraryW(Wide(path).c_str());
    if (!module) {
        const char* reason = dlerror();
        code = Fail(kNoModule, std::string("cannot load the module ") + path +
                                   (reason ? std::string(": ") + reason : ""));
    } else {
        using Entry = HRESULT (*)();
        const auto entry = reinterpret_cast<Entry>(GetProcAddress(module, entryName));
        if (!entry) {
            code = Fail(kNoEntry, std::string("the module ") + path + " does not export " + entryName);
        } else if (const HRESULT hr = entry(); FAILED(hr)) {
            code = Fail(kFailed, std::string(entryName) + " in " + path + " failed: " + Hex(hr));
        }
        FreeLibrary(module);
    }
    CoUninitialize();
    return code;
}

int Import(const char* file) {
    char* error = nullptr;
    const LSTATUS status = ComRtRegImportFile(file, &error);
    if (status != ERROR_SUCCESS) return Fail(kFailed, "import failed: " + TakeError(error, status));
    return kDone;
}

int Export(const char* key, const char* file) {
    char* error = nullptr;
    const LSTATUS status = ComRtRegExportKey(Wide(key).c_str(), file, &error);
    if (status != ERROR_SUCCESS) return Fail(kFailed, "export failed: " + TakeError(error, status));
    return kDone;
}

int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "vmregsvr: %s\n", problem);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsageText, stdout);
        return kDone;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--import") == 0) {
        if (argc != 3) return Usage("--import takes one file");
        return Import(argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--export") == 0) {
        if (argc != 3 && argc != 4) return Usage("--export takes a key and at most one file");
        return Export(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    bool unregister = false;
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "-u") == 0) {
        unregister = true;
        ++next;
    }
    if (argc - next != 1) return Usage(argc - next == 0 ? "no module named" : "one module at a time");
    if (argv[next][0] == '-' && argv[next][1])
        return Usage((std::string("unknown option ") + argv[next]).c_str());
    return RunServerEntry(argv[next], unregister);
}
