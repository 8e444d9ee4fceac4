#include "module_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comrt/kernel.h"
#include "kernel_text.h"

namespace comrt::kernel {

HMODULE LoadModule(const std::string& name) {
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = NativePath(name);
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const std::string alternative = AlternativeModuleName(path);
    if (!alternative.empty())
        if (void* handle = dlopen(alternative.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

void* FindExport(HMODULE module, const char* name) {
    void* handle = module ? module : dlopen(nullptr, RTLD_NOW);
    link_map* own = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
    void* symbol = dlsym(handle, name);
    if (!symbol) return nullptr;
    Dl_info info{};
    link_map* definer = nullptr;
    if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) || definer != own) return nullptr;
    return symbol;
}

std::string ModuleFilePath(HMODULE module) {
    link_map* map = nullptr;
    if (module && dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) return {};
    if (map && map->l_name && map->l_name[0]) {
        if (map->l_name[0] == '/') return map->l_name;
        char absolute[PATH_MAX];
        return realpath(map->l_name, absolute) ? std::string(absolute) : std::string(map->l_name);
    }
    // The main program: its link map carries no name.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace comrt::kernel

using comrt::kernel::LoadModule;
using comrt::kernel::ModuleFilePath;

COMRT_EXTERN_C HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadModule(comrt::kernel::Utf16ToUtf8(
        std::u16string_view(lpLibFileName, comrt::kernel::WideLength(lpLibFileName))));
}

COMRT_EXTERN_C HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadModule(lpLibFileName);
}

COMRT_EXTERN_C BOOL FreeLibrary(HMODULE hLibModule) {
    if (!hLibModule || dlclose(hLibModule) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

COMRT_EXTERN_C FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    if (!lpProcName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Exports by ordinal (a name "pointer" below 0x10000) do not exist here.
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = comrt::kernel::FindExport(hModule, lpProcName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

namespace {
// Copies a path into a caller's buffer as the Windows call does: truncated to
// nSize - 1 characters and terminated, answering nSize with
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
template <class Char>
DWORD CopyModulePath(const std::basic_string<Char>& path, Char* buffer, DWORD nSize) {
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < nSize) {
        std::copy(path.begin(), path.end(), buffer);
        buffer[path.size()] = 0;
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    std::copy(path.begin(), path.begin() + (nSize - 1), buffer);
    buffer[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}
}  // namespace

COMRT_EXTERN_C DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    return CopyModulePath(comrt::kernel::Utf8ToUtf16(ModuleFilePath(hModule)), lpFilename, nSize);
}

COMRT_EXTERN_C DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    return CopyModulePath(ModuleFilePath(hModule), lpFilename, nSize);
}

COMRT_EXTERN_C HMODULE ComRtModuleFromAddress(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!map->l_name || !map->l_name[0]) return dlopen(nullptr, RTLD_NOW);  // the main program
    // Like a module handle on Windows, the answer takes no reference: the
    // handle stays valid while the module is loaded.
    void* handle = dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle);
    return handle;
}
