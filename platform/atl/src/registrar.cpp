// The registrar: runs a parsed registration script against the registry in
// register or unregister mode.
#include "atl/registrar.h"

#include <cstdio>

#include "atl/com_bstr.h"
#include "comrt/errorinfo.h"
#include "comrt/registry.h"
#include "registrar_script.h"

namespace ATL {

namespace {

// A number in decimal (std::to_string would bring a unique symbol into the
// module, which would keep it from being unloaded).
std::string Decimal(long long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", n);
    return text;
}

using registrar::KeyFlag;
using registrar::Script;
using registrar::ScriptKey;
using registrar::ScriptRoot;
using registrar::ScriptValue;

std::string Utf8(const std::u16string& s) { return AtlUtf16ToUtf8(s.data(), s.size()); }

// The failing step: its status and a description.
struct Failure {
    LSTATUS status = ERROR_SUCCESS;
    std::string text;
};

class Runner {
  public:
    explicit Runner(Failure* failure) : m_failure(failure) {}

    bool Register(const ScriptRoot& root) {
        for (const auto& value : root.values)
            if (!SetValue(root.root, value, Utf8(root.name))) return false;
        for (const auto& key : root.keys)
            if (!RegisterKey(root.root, key, Utf8(root.name))) return false;
        return true;
    }

    bool Unregister(const ScriptRoot& root) {
        for (const auto& key : root.keys)
            if (!UnregisterKey(root.root, key, Utf8(root.name))) return false;
        for (const auto& value : root.values)
            if (!DeleteValue(root.root, value.name, Utf8(root.name))) return false;
        return true;
    }

  private:
    bool Fail(LSTATUS status, const std::string& what) {
        m_failure->status = status;
        m_failure->text = what + " failed (error " + Decimal(status) + ")";
        return false;
    }

    // The tree of name below parent is deleted; a missing key is no failure.
    bool DeleteTree(HKEY parent, const std::u16string& name, const std::string& path) {
        const LSTATUS status = RegDeleteTreeW(parent, name.c_str());
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
        return Fail(status, "deleting the key " + path);
    }

    bool SetValue(HKEY key, const ScriptValue& value, const std::string& path) {
        const LSTATUS status = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                                              static_cast<DWORD>(value.data.size()));
        if (status == ERROR_SUCCESS) return true;
        return Fail(status, "writing the value '" + Utf8(value.name) + "' of " + path);
    }

    bool DeleteValue(HKEY key, const std::u16string& name, const std::string& path) {
        const LSTATUS status = RegDeleteValueW(key, name.c_str());
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
        return Fail(status, "removing the value '" + Utf8(name) + "' of " + path);
    }

    bool RegisterKey(HKEY parent, const ScriptKey& node, const std::string& parentPath) {
        const std::string path = parentPath + "\\" + Utf8(node.name);
        if (node.flag == KeyFlag::Delete) return DeleteTree(parent, node.name, path);
        if (node.flag == KeyFlag::ForceRemove && !DeleteTree(parent, node.name, path)) return false;
        HKEY key = nullptr;
        const LSTATUS status = RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS) return Fail(status, "creating the key " + path);
        bool ok = !node.hasDefault || SetValue(key, node.defaultValue, path);
        for (size_t i = 0; ok && i < node.values.size(); ++i) ok = SetValue(key, node.values[i], path);
        for (size_t i = 0; ok && i < node.children.size(); ++i) ok = RegisterKey(key, node.children[i], path);
        RegCloseKey(key);
        return ok;
    }

    bool UnregisterKey(HKEY parent, const ScriptKey& node, const std::string& parentPath) {
        const std::string path = parentPath + "\\" + Utf8(node.name);
        switch (node.flag) {
            case KeyFlag::Delete:
                return true;  // removed when the script was registered
            case KeyFlag::ForceRemove:
                return DeleteTree(parent, node.name, path);
            case KeyFlag::NoRemove:
            case KeyFlag::Plain:
                break;
        }
        HKEY key = nullptr;
        LSTATUS status = RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_ALL_ACCESS, &key);
        if (status == ERROR_FILE_NOT_FOUND) return true;  // nothing of it is there
        if (status != ERROR_SUCCESS) return Fail(status, "opening the key " + path);
        bool ok = true;
        for (size_t i = 0; ok && i < node.children.size(); ++i)
            ok = UnregisterKey(key, node.children[i], path);
        for (size_t i = 0; ok && i < node.values.size(); ++i)
            ok = DeleteValue(key, node.values[i].name, path);
        if (ok && node.flag == KeyFlag::NoRemove) {
            RegCloseKey(key);
            return true;
        }
        if (ok && node.hasDefault) ok = DeleteValue(key, std::u16string(), path);
        DWORD subKeys = 0, values = 0;
        if (ok) {
            status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                      nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) ok = Fail(status, "reading the key " + path);
        }
        RegCloseKey(key);
        if (!ok) return false;
        if (subKeys != 0 || values != 0) return true;  // something else lives in it
        status = RegDeleteKeyW(parent, node.name.c_str());
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
        return Fail(status, "deleting the key " + path);
    }

    Failure* m_failure;
};

std::u16string FromUtf8(const char* psz) {
    std::u16string out;
    BSTR b = AtlAllocBstrFromUtf8(psz);
    if (b) {
        out.assign(b, SysStringLen(b));
        SysFreeString(b);
    }
    return out;
}

void SetRegistrarError(const std::string& text) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return;
    BSTR description = AtlAllocBstrFromUtf8(text.c_str());
    create->SetSource(const_cast<LPOLESTR>(u"Registrar"));
    create->SetDescription(description);
    SysFreeString(description);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

}  // namespace

HRESULT CRegObject::AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem) {
    if (!lpszKey || !*lpszKey || !lpszItem) return E_INVALIDARG;
    std::u16string key(lpszKey);
    for (auto& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    m_replacements[key] = lpszItem;
    return S_OK;
}

HRESULT CRegObject::ClearReplacements() {
    m_replacements.clear();
    return S_OK;
}

HRESULT CRegObject::StringRegister(LPCOLESTR lpszScript) {
    if (!lpszScript) return E_INVALIDARG;
    return Run(lpszScript, true);
}

HRESULT CRegObject::StringUnregister(LPCOLESTR lpszScript) {
    if (!lpszScript) return E_INVALIDARG;
    return Run(lpszScript, false);
}

HRESULT CRegObject::StringRegister(const char* pszScript) {
    if (!pszScript) return E_INVALIDARG;
    return Run(FromUtf8(pszScript), true);
}

HRESULT CRegObject::StringUnregister(const char* pszScript) {
    if (!pszScript) return E_INVALIDARG;
    return Run(FromUtf8(pszScript), false);
}

HRESULT CRegObject::Run(const std::u16string& text, bool bRegister) {
    m_errorText.clear();
    Script script;
    std::string parseError;
    if (!registrar::ParseScript(text, m_replacements, &script, &parseError)) {
        m_errorText = "registration script error: " + parseError;
        SetRegistrarError(m_errorText);
        return DISP_E_EXCEPTION;
    }
    Failure failure;
    Runner runner(&failure);
    for (const auto& root : script.roots) {
        const bool ok = bRegister ? runner.Register(root) : runner.Unregister(root);
        if (!ok) {
            m_errorText = std::string(bRegister ? "registration: " : "unregistration: ") + failure.text;
            SetRegistrarError(m_errorText);
            const HRESULT hr = HRESULT_FROM_WIN32(static_cast<uint32_t>(failure.status));
            return FAILED(hr) ? hr : E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace ATL
