// An in-process server for the runtime's tests: one class, its class object,
// a lock count, and self-registration through the registry calls.
#include <new>
#include <string>

#include "comrt/comrt.h"
#include "test_exports.h"
#include "test_widget.h"

namespace {

// Implements a small COM server: one widget class, its factory and the exports a COM runtime
// calls. DllGetClassObject hands out the single static factory, whose CreateInstance makes the
// widgets, while DllRegisterServer and DllUnregisterServer write and remove the registry keys of
// the class. The parts share g_locks: a live widget counts one, LockServer raises or lowers it,
// and DllCanUnloadNow agrees only at zero. Two further exports let a test read that count and
// switch on a call that frees unused libraries during creation.
LONG volatile g_locks = 0;
LONG volatile g_freeLibrariesOnCreate = 0;  // CreateInstance first calls CoFreeUnusedLibraries

class Widget final : public ITestWidget {
public:
    Widget() { InterlockedIncrement(&g_locks); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // Both ids give the same pointer, which keeps COM's rule that an object has one IUnknown
        // address.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITestWidget)) {
            *ppv = static_cast<ITestWidget*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because m_refs no longer exists once delete this has
        // run.
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0) delete this;
        return static_cast<ULONG>(refs);
    }
    STDMETHODIMP GetValue(LONG* value) override {
        if (!value) return E_POINTER;
        *value = m_value;
        return S_OK;
    }
    STDMETHODIMP SetValue(LONG value) override {
        m_value = value;
        return S_OK;
    }

private:
    // Private, so a widget can end only through Release.
    ~Widget() { InterlockedDecrement(&g_locks); }

    // Starts at 0, not 1; CreateInstance adds the first reference itself.
    LONG volatile m_refs = 0;
    LONG m_value = 0;
};

// The class object lives as long as the module and, like a cached class
// object, holds no lock on it; LockServer does.
class WidgetFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed numbers, as the factory is a static object that Release must not delete. For the same
    // reason QueryInterface adds no reference.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // With no lock held yet, only the runtime's own bookkeeping keeps this module loaded now.
        if (g_freeLibrariesOnCreate) CoFreeUnusedLibraries();
        // With nothrow a lack of memory gives null, so no exception leaves through the COM call.
        auto* widget = new (std::nothrow) Widget;
        if (!widget) return E_OUTOFMEMORY;
        // Holds the widget during the query. On success the count goes 1, 2 and back to 1, the
        // caller's reference; for an unknown riid it goes 1, then 0, and Release deletes the
        // widget.
        widget->AddRef();
        const HRESULT hr = widget->QueryInterface(riid, ppv);
        widget->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

WidgetFactory g_factory;

std::u16string ModulePath() {
    WCHAR path[4096];
    // The function's own address lies in this module, so the path found is the module's and not
    // the host program's.
    const DWORD n = GetModuleFileNameW(ComRtModuleFromAddress(reinterpret_cast<const void*>(&ModulePath)), path, 4096);
    return std::u16string(path, n);
}

// Writes the key's default value unless name is given. A missing key is created and an existing
// one opened, so registering again simply overwrites.
LSTATUS SetDefault(const std::u16string& keyName, const std::u16string& value, const char16_t* name = nullptr) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    // The size is in bytes and includes the terminator: u"Both" takes (4 + 1) * 2 = 10.
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status;
}

const std::u16string kClassKey = std::u16string(u"CLSID\\") + COMRT_TEST_WIDGET_CLSID_TEXT;

}  // namespace

COMRT_TEST_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_ComRtTestWidget)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

COMRT_TEST_EXPORT HRESULT DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }

COMRT_TEST_EXPORT HRESULT DllRegisterServer() {
    const std::u16string display = u"ComRtTest Widget Class";
    const std::pair<std::u16string, std::u16string> defaults[] = {
        {kClassKey, display},
        {kClassKey + u"\\InprocServer32", ModulePath()},
        {kClassKey + u"\\ProgID", COMRT_TEST_WIDGET_PROGID},
        {kClassKey + u"\\VersionIndependentProgID", COMRT_TEST_WIDGET_VI_PROGID},
        {COMRT_TEST_WIDGET_PROGID, display},
        {std::u16string(COMRT_TEST_WIDGET_PROGID) + u"\\CLSID", COMRT_TEST_WIDGET_CLSID_TEXT},
        {COMRT_TEST_WIDGET_VI_PROGID, display},
        {std::u16string(COMRT_TEST_WIDGET_VI_PROGID) + u"\\CLSID", COMRT_TEST_WIDGET_CLSID_TEXT},
        {std::u16string(COMRT_TEST_WIDGET_VI_PROGID) + u"\\CurVer", COMRT_TEST_WIDGET_PROGID},
    };
    for (const auto& [key, value] : defaults)
        if (SetDefault(key, value) != ERROR_SUCCESS) return SELFREG_E_CLASS;
    // Not in the table, because this is a named value beside the default one. "Both" lets the
    // widget be created directly in either kind of apartment.
    if (SetDefault(kClassKey + u"\\InprocServer32", u"Both", u"ThreadingModel") != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    return S_OK;
}

COMRT_TEST_EXPORT HRESULT DllUnregisterServer() {
    // Three roots are enough for everything registered, since each tree goes with its subkeys.
    for (const std::u16string& key : {kClassKey, std::u16string(COMRT_TEST_WIDGET_PROGID),
                                      std::u16string(COMRT_TEST_WIDGET_VI_PROGID)}) {
        const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        // A key already gone counts as removed, so unregistering twice or after a registration
        // that stopped halfway succeeds.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
    }
    return S_OK;
}

COMRT_TEST_EXPORT LONG ComRtTestModuleLocks() { return g_locks; }

COMRT_TEST_EXPORT void ComRtTestModuleFreeLibrariesOnCreate(LONG on) { g_freeLibrariesOnCreate = on; }
