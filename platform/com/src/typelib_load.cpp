// LoadTypeLib, LoadTypeLibEx, LoadRegTypeLib and QueryPathOfRegTypeLib: a type
// library is the data symbol "VmTypeLibResource" of a module; the registry
// finds the module by LIBID, version and locale.
#include <vector>

#include "comrt/bstr.h"
#include "comrt/kernel.h"
#include "typelib_internal.h"
#include "typelib_registry.h"

namespace {

// The address of the symbol is the library data itself, not a function or a pointer to the data.
// Until Create is called, the module reference has to be freed here on failure; after that Create
// is responsible for it.
HRESULT LoadFromModule(LPCOLESTR szFile, ITypeLib** pptlib) {
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    if (!szFile || !*szFile) return E_INVALIDARG;
    HMODULE module = LoadLibraryW(szFile);
    if (!module) return TYPE_E_CANTLOADLIBRARY;
    FARPROC sym = GetProcAddress(module, "VmTypeLibResource");
    if (!sym) {
        FreeLibrary(module);
        return TYPE_E_CANTLOADLIBRARY;
    }
    const auto* data = reinterpret_cast<const ComRtTlbLibrary*>(reinterpret_cast<void*>(sym));
    return comrt_tlb::ComRtTypeLib::Create(data, module, pptlib);  // the library keeps the module loaded
}

// The version key to use: the one asked for, else the highest minor version
// of the same major version that is not older.
bool FindVersionKey(const std::u16string& libKey, WORD major, WORD minor, std::u16string* versionKey) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, libKey.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    const std::u16string exact = comrt_tlb::VersionText(major, minor);
    bool found = false;
    // Starts below zero so that a minor version of 0 can still be chosen.
    long best = -1;
    for (DWORD i = 0;; ++i) {
        OLECHAR name[64];
        // RegEnumKeyExW replaces len with the length of the name it read, so the buffer size is
        // set anew on each pass.
        DWORD len = 64;
        if (RegEnumKeyExW(h, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string key(name, len);
        // An exact match ends the search even if a higher minor version was seen first: asked for
        // 1.2 with 1.3 and 1.2 registered, the result is 1.2.
        if (comrt_tlb::NameEqual()(key, exact)) {
            *versionKey = key;
            found = true;
            break;
        }
        const size_t dot = key.find(u'.');
        if (dot == std::u16string::npos) continue;
        // Parses one to four hexadecimal digits, which keeps the value within a WORD. An empty
        // part or any other character fails, so keys such as "1." or "1.2.3" are passed over.
        auto hex = [](std::u16string_view s, unsigned long* v) {
            if (s.empty() || s.size() > 4) return false;
            *v = 0;
            for (char16_t c : s) {
                int d = (c >= u'0' && c <= u'9') ? c - u'0' : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                        : (c >= u'A' && c <= u'F') ? c - u'A' + 10 : -1;
                if (d < 0) return false;
                *v = *v * 16 + unsigned(d);
            }
            return true;
        };
        unsigned long ma = 0, mi = 0;
        if (!hex(std::u16string_view(key).substr(0, dot), &ma) || !hex(std::u16string_view(key).substr(dot + 1), &mi))
            continue;
        // Minor versions compare as numbers: key "1.a" has minor version 10 and beats "1.9".
        if (ma == major && mi >= minor && long(mi) > best) {
            best = long(mi);
            *versionKey = key;
            found = true;
        }
    }
    RegCloseKey(h);
    return found;
}

}  // namespace

COMRT_EXTERN_C HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) { return LoadFromModule(szFile, pptlib); }

COMRT_EXTERN_C HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
    HRESULT hr = LoadFromModule(szFile, pptlib);
    // Registration happens for REGKIND_REGISTER alone; other kinds just load. If it fails, the
    // loaded library is released and the caller gets a null pointer with the error.
    if (FAILED(hr) || regkind != REGKIND_REGISTER) return hr;
    // registered with the module's own path, as the module reports it
    std::u16string path(szFile);
    hr = RegisterTypeLib(*pptlib, path.c_str(), nullptr);
    if (FAILED(hr)) {
        (*pptlib)->Release();
        *pptlib = nullptr;
    }
    return hr;
}

COMRT_EXTERN_C HRESULT QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid,
                                             BSTR* lpbstrPathName) {
    if (!lpbstrPathName) return E_INVALIDARG;
    *lpbstrPathName = nullptr;
    const std::u16string libKey = u"TypeLib\\" + comrt_tlb::GuidText(guid);
    std::u16string version;
    // The version is settled before the locales are tried. If the chosen version has no path for
    // any of them, other versions are not considered.
    if (!FindVersionKey(libKey, wMaj, wMin, &version)) return TYPE_E_LIBNOTREGISTERED;
    const std::u16string base = libKey + u"\\" + version + u"\\";
    // the locale asked for, its language alone, then the neutral locale
    const LCID tries[] = {lcid, LCID(PRIMARYLANGID(LANGIDFROMLCID(lcid))), 0};
    for (LCID l : tries) {
        std::u16string path;
        // An entry that exists but is empty counts as absent, and the next locale is tried.
        if (comrt_tlb::ReadString(HKEY_CLASSES_ROOT, base + comrt_tlb::HexText(l) + u"\\win32", nullptr, &path) &&
            !path.empty()) {
            *lpbstrPathName = SysAllocStringLen(path.data(), UINT(path.size()));
            return *lpbstrPathName ? S_OK : E_OUTOFMEMORY;
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}

COMRT_EXTERN_C HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    BSTR path = nullptr;
    HRESULT hr = QueryPathOfRegTypeLib(rguid, wVerMajor, wVerMinor, lcid, &path);
    if (FAILED(hr)) return hr;
    // The BSTR is needed only for the load and is freed whether or not that succeeds.
    hr = LoadTypeLib(path, pptlib);
    SysFreeString(path);
    return hr;
}
