// vmregsvr: the registration tool.
//   vmregsvr [-u] [-s] MODULE           run the module's DllRegisterServer (or, with -u, DllUnregisterServer)
//   vmregsvr --import file.reg          merge a registry file into the registry
//   vmregsvr --export KEY [FILE]        write a key and everything below it (to standard output without a
//   file)
// The exit codes are those of kUsageText.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "comrt/comrt.h"
#include "kestrel/utf.h"

namespace {

// Scripts and the tests see these numbers, and kUsageText spells them out, so change them
// together.
enum ExitCode { kDone = 0, kUsage = 1, kNoRuntime = 2, kNoModule = 3, kNoEntry = 4, kFailed = 5 };

const char kUsageText[] =
    "usage: vmregsvr [-u] [-s] MODULE\n"
    "       vmregsvr --import FILE\n"
    "       vmregsvr --export KEY [FILE]\n"
    "       vmregsvr --version | --help\n"
    "Registers the in-process server MODULE by calling its DllRegisterServer, or with -u unregisters it\n"
    "(DllUnregisterServer), and names the file it registered; -s says nothing on success. MODULE is a\n"
    "path; a bare name that is a file in the working folder means that file, any other bare name is\n"
    "looked for by the system's loader. When the machine hive may not be written, the module is\n"
    "registered for the user (HKEY_CURRENT_USER\\Software\\Classes).\n"
    "--import merges a registry file (.reg) into the registry; --export writes a registry key\n"
    "(HKEY_LOCAL_MACHINE\\..., HKEY_CURRENT_USER\\..., HKEY_CLASSES_ROOT\\...) with everything below it\n"
    "to FILE, or to standard output without one.\n"
    "Exit status: 0 done, 1 bad arguments, 2 the COM runtime did not start, 3 the module did not load,\n"
    "4 the module lacks the entry point, 5 the registration or the registry operation failed.\n";

std::u16string Wide(const char* text) {
    std::u16string out;
    Kestrel400::Utf::DecodeUtf8Lenient(text, out);
    return out;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    Kestrel400::Utf::EncodeUtf8Lenient(text, out);
    return out;
}

// Hands the code back so that a caller can report and return in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "vmregsvr: %s\n", message.c_str());
    return code;
}

// The cast to unsigned keeps a failing, negative HRESULT at eight digits: E_FAIL gives
// "0x80004005", 10 characters and a null in the 16.
std::string Hex(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

// The runtime's text (freed here), or a fallback naming the code.
std::string TakeText(char* text, LSTATUS status) {
    // Copied before the free below. A null text is fine there, as CoTaskMemFree ignores null.
    std::string out = text ? text : "the registry answered error " + std::to_string(status);
    CoTaskMemFree(text);
    return out;
}

// A path, or a bare name that is a file in the working folder, means that
// file, made absolute (the module registers the path it was loaded from); any
// other bare name goes to the loader as it is.
std::string ModuleToLoad(const char* name) {
    struct stat st;
    // A name with a slash is a path whether or not the file exists, so a load error shows the full
    // path tried. A bare name has to be a regular file; a folder of that name does not count.
    if (std::strchr(name, '/') || (stat(name, &st) == 0 && S_ISREG(st.st_mode))) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(name, error);
        // Normalising works on the text alone: "./a.so" in /tmp/work becomes /tmp/work/a.so.
        if (!error) return absolute.lexically_normal().string();
    }
    return name;
}

// The absolute path of a loaded module.
std::string LoadedPath(HMODULE module, const std::string& fallback) {
    char16_t buffer[4096] = {};
    const DWORD length = GetModuleFileNameW(module, buffer, sizeof buffer / sizeof buffer[0]);
    // Zero means failure, and a length equal to the buffer's size means the path was cut off; both
    // give the fallback instead of a wrong path.
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return fallback;
    return Narrow(std::u16string(buffer, length));
}

// Where the registration goes: the classes root as it is, or, when the
// machine hive may not be written but the user's may, the user's
// Software\Classes in its place.
struct Destination {
    bool forUser = false;
    bool nothingForUser = false;  // unregistering for the user, who has no classes
    std::string machineHive;
};

// Has to run before the module's entry point: it may redirect HKEY_CLASSES_ROOT for this process,
// after which the entry point writes to the user's classes without knowing it.
Destination ChooseDestination(bool unregister) {
    Destination destination;
    char* machine = nullptr;
    // Starting values that keep the registration in the ordinary classes root if a query below
    // leaves its flag untouched.
    BOOL machineWritable = TRUE, userWritable = FALSE;
    ComRtRegHiveFile(HKEY_LOCAL_MACHINE, &machine, &machineWritable);
    ComRtRegHiveFile(HKEY_CURRENT_USER, nullptr, &userWritable);
    destination.machineHive = TakeText(machine, ERROR_SUCCESS);
    if (machineWritable || !userWritable) return destination;  // a failure then says why
    destination.forUser = true;
    HKEY classes = nullptr;
    // Unregistering only opens the key, so a user without classes gets no hive written for
    // nothing; registering creates the key when needed.
    const LSTATUS status =
        unregister ? RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, KEY_ALL_ACCESS, &classes)
                   : RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &classes, nullptr);
    if (status != ERROR_SUCCESS) {
        destination.nothingForUser = unregister;
        return destination;
    }
    RegOverridePredefKey(HKEY_CLASSES_ROOT, classes);
    RegCloseKey(classes);
    return destination;
}

// Works in a fixed order: start the runtime, load the module, find the entry point, choose the
// destination, call. A failing step sets the exit code and skips the later ones, but a loaded
// module is still freed and the runtime still closed.
int RunServerEntry(const char* name, bool unregister, bool silent) {
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Returns at once, since a failed start must not be matched by CoUninitialize.
    if (FAILED(init)) return Fail(kNoRuntime, "the COM runtime did not start: " + Hex(init));

    int code = kDone;
    const std::string toLoad = ModuleToLoad(name);
    // Clears any older loader error, so that the reason read after a failed load belongs to that
    // load.
    dlerror();
    HMODULE module = LoadLibraryW(Wide(toLoad.c_str()).c_str());
    if (!module) {
        const char* reason = dlerror();
        code = Fail(kNoModule, std::string("cannot load the module ") + name +
                                   (reason ? std::string(": ") + reason : ""));
    } else {
        const std::string path = LoadedPath(module, toLoad);
        using Entry = HRESULT (*)();
        const auto entry = reinterpret_cast<Entry>(GetProcAddress(module, entryName));
        // Checked before a destination is chosen, so a module without the entry point does not
        // cause the user's classes key to be created.
        if (!entry) {
            code = Fail(kNoEntry, "the module " + path + " does not export " + entryName);
        } else {
            const Destination destination = ChooseDestination(unregister);
            const std::string where =
                destination.forUser
                    ? " for the user (HKEY_CURRENT_USER\\Software\\Classes): the machine hive " +
                          destination.machineHive + " may not be written"
                    : "";
            // The entry point is not called here, because HKEY_CLASSES_ROOT was not redirected and
            // still means the ordinary root. The exit code stays 0.
            if (destination.nothingForUser) {
                if (!silent)
                    std::printf("vmregsvr: nothing of %s is registered%s\n", path.c_str(), where.c_str());
            } else if (const HRESULT hr = entry(); FAILED(hr)) {
                // The destination is part of the message, so a failure also tells which hive was
                // being used.
                code = Fail(kFailed, std::string(entryName) + " in " + path + " failed: " + Hex(hr) + where);
            } else if (!silent) {
                std::printf("vmregsvr: %s %s%s\n", unregister ? "unregistered" : "registered", path.c_str(),
                            where.c_str());
            }
        }
        // Comes before CoUninitialize, and the entry pointer must not be used after it.
        FreeLibrary(module);
    }
    CoUninitialize();
    return code;
}

int Import(const char* file) {
    char* error = nullptr;
    // Import and export go straight to the registry without starting COM, so they never end with
    // kNoRuntime.
    const LSTATUS status = ComRtRegImportFile(file, &error);
    if (status != ERROR_SUCCESS) return Fail(kFailed, "import failed: " + TakeText(error, status));
    return kDone;
}

int Export(const char* key, const char* file) {
    char* error = nullptr;
    // A null file means standard output.
    const LSTATUS status = ComRtRegExportKey(Wide(key).c_str(), file, &error);
    if (status != ERROR_SUCCESS) return Fail(kFailed, "export failed: " + TakeText(error, status));
    return kDone;
}

// Prints the problem first and the usage after it, both on standard error, so standard output
// stays empty.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "vmregsvr: %s\n", problem);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Counts only as the sole argument; with others beside it, --help reaches the loop below and
    // is refused as an unknown option.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsageText, stdout);
        return kDone;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vmregsvr %s\n", VMREGSVR_VERSION);
        return kDone;
    }
    // Recognised only in first place: after -u or a module name, --import is an unknown option.
    if (argc >= 2 && std::strcmp(argv[1], "--import") == 0) {
        if (argc != 3) return Usage("--import takes one file");
        return Import(argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--export") == 0) {
        if (argc != 3 && argc != 4) return Usage("--export takes a key and at most one file");
        return Export(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    bool unregister = false, silent = false;
    const char* module = nullptr;
    // Options may stand before or after the module. The whole line is read before anything is
    // loaded, so a bad last argument leaves the registry untouched.
    for (int next = 1; next < argc; ++next) {
        const char* arg = argv[next];
        if (std::strcmp(arg, "-u") == 0)
            unregister = true;
        else if (std::strcmp(arg, "-s") == 0)
            silent = true;
        else if (arg[0] == '-' && arg[1])  // "-" alone would be a module's name
            return Usage((std::string("unknown option ") + arg).c_str());
        else if (module)
            return Usage("one module at a time");
        else
            module = arg;
    }
    if (!module) return Usage("no module named");
    return RunServerEntry(module, unregister, silent);
}
