// RegisterTypeLib and UnRegisterTypeLib: the TypeLib\{LIBID}\<version> key with
// the module's path, FLAGS and HELPDIR, and an Interface\{IID} key for every
// interface that callers reach through the Automation marshaler.
#include <string>
#include <vector>

#include "comrt/bstr.h"
#include "typelib_internal.h"
#include "typelib_registry.h"

namespace {

using comrt_tlb::GuidText;
using comrt_tlb::WriteString;

// The class ids of the two standard Automation marshalers: the first works from an interface's
// type library description, the second serves plain IDispatch.
const OLECHAR kDualProxy[] = u"{00020424-0000-0000-C000-000000000046}";
const OLECHAR kDispatchProxy[] = u"{00020420-0000-0000-C000-000000000046}";

// Whether an interface gets an Interface key, and with which proxy.
const OLECHAR* ProxyOf(const TYPEATTR* a) {
    // A dual interface shows up as TKIND_DISPATCH with TYPEFLAG_FDUAL and takes the type library
    // marshaler. A TKIND_INTERFACE qualifies if it is dual or OLE Automation compatible; other
    // kinds return null and get no key.
    if (a->typekind == TKIND_DISPATCH) return (a->wTypeFlags & TYPEFLAG_FDUAL) ? kDualProxy : kDispatchProxy;
    if (a->typekind == TKIND_INTERFACE && (a->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)))
        return kDualProxy;
    return nullptr;
}

std::u16string DecimalText(unsigned value) {
    const std::string s = std::to_string(value);
    // The text holds nothing but ASCII digits, so widening it character by character is exact.
    return std::u16string(s.begin(), s.end());
}

// Accepts both separators: "/opt/app/lib.so" gives "/opt/app", and a bare file name gives an empty
// string.
std::u16string FolderOf(const std::u16string& path) {
    const size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

// A key that cannot be opened or queried is reported as not empty, so the caller leaves it alone.
bool KeyIsEmpty(HKEY root, const std::u16string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    DWORD subkeys = 0, values = 0;
    const LSTATUS st = RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr);
    RegCloseKey(h);
    return st == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

}  // namespace

COMRT_EXTERN_C HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    if (!ptlib || !szFullPath || !*szFullPath) return E_INVALIDARG;
    TLIBATTR* la = nullptr;
    HRESULT hr = ptlib->GetLibAttr(&la);
    if (FAILED(hr)) return hr;
    // The fields are copied out because la must not be used after ReleaseTLibAttr.
    const GUID libid = la->guid;
    const WORD major = la->wMajorVerNum, minor = la->wMinorVerNum, flags = la->wLibFlags;
    ptlib->ReleaseTLibAttr(la);

    BSTR name = nullptr, doc = nullptr;
    ptlib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    // The title is the help string if there is one, else the library's name, else empty. Both
    // BSTRs start as null, so a failed GetDocumentation call ends in an empty title.
    std::u16string title = doc && *doc ? std::u16string(doc) : name ? std::u16string(name) : std::u16string();
    SysFreeString(name);
    SysFreeString(doc);

    const std::u16string libText = GuidText(libid);
    const std::u16string version = comrt_tlb::VersionText(major, minor);
    const std::u16string key = u"TypeLib\\" + libText + u"\\" + version;
    const std::u16string path(szFullPath);
    const std::u16string helpDir = szHelpDir ? std::u16string(szHelpDir) : FolderOf(path);
    // The chain stops at the first write that fails, and ok then keeps the interface loop from
    // starting. The path goes under locale 0, the neutral one that QueryPathOfRegTypeLib tries
    // last.
    bool ok = WriteString(HKEY_CLASSES_ROOT, key, nullptr, title) == ERROR_SUCCESS &&
              WriteString(HKEY_CLASSES_ROOT, key + u"\\0\\win32", nullptr, path) == ERROR_SUCCESS &&
              WriteString(HKEY_CLASSES_ROOT, key + u"\\FLAGS", nullptr, DecimalText(flags)) == ERROR_SUCCESS &&
              WriteString(HKEY_CLASSES_ROOT, key + u"\\HELPDIR", nullptr, helpDir) == ERROR_SUCCESS;

    const UINT count = ptlib->GetTypeInfoCount();
    for (UINT i = 0; ok && i < count; ++i) {
        ITypeInfo* ti = nullptr;
        // A type that cannot be fetched is skipped and does not make the registration fail.
        if (FAILED(ptlib->GetTypeInfo(i, &ti))) continue;
        TYPEATTR* ta = nullptr;
        if (SUCCEEDED(ti->GetTypeAttr(&ta))) {
            const OLECHAR* proxy = ProxyOf(ta);
            if (proxy) {
                BSTR itfName = nullptr;
                ti->GetDocumentation(MEMBERID_NIL, &itfName, nullptr, nullptr, nullptr);
                const std::u16string ik = u"Interface\\" + GuidText(ta->guid);
                // The TypeLib subkey and its Version value are what UnRegisterTypeLib later
                // matches to find the interfaces of this library, so both must keep the text forms
                // used there.
                ok = WriteString(HKEY_CLASSES_ROOT, ik, nullptr, itfName ? itfName : u"") == ERROR_SUCCESS &&
                     WriteString(HKEY_CLASSES_ROOT, ik + u"\\ProxyStubClsid", nullptr, proxy) == ERROR_SUCCESS &&
                     WriteString(HKEY_CLASSES_ROOT, ik + u"\\ProxyStubClsid32", nullptr, proxy) == ERROR_SUCCESS &&
                     WriteString(HKEY_CLASSES_ROOT, ik + u"\\TypeLib", nullptr, libText) == ERROR_SUCCESS &&
                     WriteString(HKEY_CLASSES_ROOT, ik + u"\\TypeLib", u"Version", version) == ERROR_SUCCESS;
                SysFreeString(itfName);
            }
            ti->ReleaseTypeAttr(ta);
        }
        ti->Release();
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

COMRT_EXTERN_C HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID, SYSKIND) {
    const std::u16string libText = GuidText(libID);
    const std::u16string version = comrt_tlb::VersionText(wVerMajor, wVerMinor);
    const std::u16string libKey = u"TypeLib\\" + libText;
    const std::u16string key = libKey + u"\\" + version;
    HKEY h = nullptr;
    // A version that is not registered is an error, reported before anything is deleted.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    RegCloseKey(h);

    // the Interface keys that name this library and version
    std::vector<std::u16string> interfaces;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Interface", 0, KEY_READ, &h) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            OLECHAR name[64];
            DWORD len = 64;
            const LSTATUS st = RegEnumKeyExW(h, i, name, &len, nullptr, nullptr, nullptr, nullptr);
            // A name that does not fit in 63 characters cannot be a braced IID, which has 38, so
            // it is skipped and the enumeration goes on.
            if (st == ERROR_MORE_DATA) continue;
            if (st != ERROR_SUCCESS) break;
            const std::u16string ik = u"Interface\\" + std::u16string(name, len);
            std::u16string lib, ver;
            // Both the LIBID and the version must match. An interface that now points to another
            // version of the library keeps its key.
            if (comrt_tlb::ReadString(HKEY_CLASSES_ROOT, ik + u"\\TypeLib", nullptr, &lib) &&
                comrt_tlb::NameEqual()(lib, libText) &&
                comrt_tlb::ReadString(HKEY_CLASSES_ROOT, ik + u"\\TypeLib", u"Version", &ver) &&
                comrt_tlb::NameEqual()(ver, version))
                interfaces.push_back(ik);
        }
        RegCloseKey(h);
    }
    bool ok = true;
    // The deletion stands before "&& ok" so that it still runs after an earlier failure; the other
    // way round, one failure would leave the remaining keys in place.
    for (const auto& ik : interfaces) ok = RegDeleteTreeW(HKEY_CLASSES_ROOT, ik.c_str()) == ERROR_SUCCESS && ok;
    ok = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()) == ERROR_SUCCESS && ok;
    // The LIBID key goes only when no other version or value is left under it. The result of this
    // last step does not affect the return value.
    if (KeyIsEmpty(HKEY_CLASSES_ROOT, libKey)) RegDeleteKeyW(HKEY_CLASSES_ROOT, libKey.c_str());
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}
