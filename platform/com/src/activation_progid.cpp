// ProgIDs: HKEY_CLASSES_ROOT\<ProgID>\CLSID names the class; a
// version-independent ProgID names its current version in CurVer.
#include <cstring>

#include "activation_registry.h"
#include "comrt/activation.h"
#include "comrt/bstr.h"
#include "guid_text.h"
#include "kernel_text.h"

namespace {
bool ClassOfProgID(const std::u16string& progID, CLSID& clsid) {
    const auto text = comrt::activation::ReadClassesDefault(progID + u"\\CLSID");
    if (!text) return false;
    const auto guid = comrt::guid::FromText(*text);
    if (!guid) return false;
    clsid = *guid;
    return true;
}
}  // namespace

COMRT_EXTERN_C HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    const std::u16string progID(lpszProgID, comrt::kernel::WideLength(lpszProgID));
    // A ProgID is one key name: a path would reach keys that are no ProgIDs.
    if (progID.empty() || progID.find(u'\\') != std::u16string::npos) return CO_E_CLASSSTRING;
    const auto current = comrt::activation::ReadClassesDefault(progID + u"\\CurVer");
    if (current && !current->empty() && current->find(u'\\') == std::u16string::npos &&
        ClassOfProgID(*current, *lpclsid))
        return S_OK;
    if (ClassOfProgID(progID, *lpclsid)) return S_OK;
    return CO_E_CLASSSTRING;
}

COMRT_EXTERN_C HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    const auto progID = comrt::activation::ReadClassesDefault(comrt::activation::ClassKeyName(clsid, u"\\ProgID"));
    if (!progID || progID->empty()) return REGDB_E_CLASSNOTREG;
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((progID->size() + 1) * sizeof(OLECHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, progID->c_str(), (progID->size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = copy;
    return S_OK;
}
