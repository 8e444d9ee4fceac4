// A module that registers one class under HKEY_CLASSES_ROOT, as an in-process server does.
#include <dlfcn.h>

#include <string>

#include "comrt/comrt.h"

namespace {
const char16_t kClassKey[] = u"CLSID\\{B1D2A3C4-0000-4000-8000-00000000A1B2}";

std::u16string ModulePath() {
    Dl_info info{};
    // Looking up a function of this module gives the file the loader took it from, so a copy of
    // the module registers the copy's path.
    dladdr(reinterpret_cast<void*>(&ModulePath), &info);
    const std::string path = info.dli_fname ? info.dli_fname : "";
    return std::u16string(path.begin(), path.end());  // the build folder's path is ASCII
}

LSTATUS SetString(HKEY key, const char16_t* name, const std::u16string& text) {
    // The size is in bytes and counts the terminating null: "Both" is (4 + 1) * 2 = 10 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}
}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    HKEY key = nullptr;
    const std::u16string inproc = std::u16string(kClassKey) + u"\\InprocServer32";
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, inproc.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // A failed path skips the threading model; the key is closed either way before the result is
    // turned into an HRESULT.
    const bool ok = SetString(key, nullptr, ModulePath()) == ERROR_SUCCESS &&
                    SetString(key, u"ThreadingModel", u"Both") == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    // A class that is already gone counts as success, so unregistering twice, or before any
    // registration, succeeds.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
