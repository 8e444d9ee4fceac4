// An in-process server of service classes for the user session's tests:
// objects that take what the session gives through ISInternalService and
// tell it through ITestServiceProbe; self-registration of their ProgIDs in
// the registry the test points at.
#include <atomic>
#include <new>
#include <string>
#include <utility>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"
#include "test_service.h"

// Hands out COM objects that record what a session passes to them, so a test can read it back.
// DllRegisterServer must first write the class and ProgID keys; DllGetClassObject then picks one
// of three static factories by CLSID, and the factory's CreateInstance builds a Service whose two
// flags decide which interfaces it answers. Calls through ISInternalService are stored in the
// object and read with GetBinding. Module-wide atomics hold the count of live objects and the
// failures to answer, so both apply across all Service objects at once.
#define TEST_SERVICE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Raised in the Service constructor and lowered in its destructor. The factories are static and
// not counted, so zero means that no Service is left, which is what DllCanUnloadNow answers from.
std::atomic<LONG> g_live{0};
// Both failures stay set across objects until TestServiceSetFailure stores S_OK again, so a test
// that sets one has to reset it.
std::atomic<HRESULT> g_failSession{S_OK};
std::atomic<HRESULT> g_failImpl{S_OK};

// {7A41C0D3-...}: the service class; {..D4}: the plug-in manager; {..D5}: a
// service without ISInternalService.
constexpr CLSID kServiceClass =
    DEFINE_GUID_VALUE(0x7A41C0D3, 0x3E95, 0x4B6A, 0x8F, 0x21, 0x6C, 0x0D, 0x9B, 0x3E, 0x5A, 0x01);
constexpr CLSID kPluginManagerClass =
    DEFINE_GUID_VALUE(0x7A41C0D4, 0x3E95, 0x4B6A, 0x8F, 0x21, 0x6C, 0x0D, 0x9B, 0x3E, 0x5A, 0x01);
constexpr CLSID kBareClass =
    DEFINE_GUID_VALUE(0x7A41C0D5, 0x3E95, 0x4B6A, 0x8F, 0x21, 0x6C, 0x0D, 0x9B, 0x3E, 0x5A, 0x01);
constexpr CLSID kMissingClass =
    DEFINE_GUID_VALUE(0x7A41C0D6, 0x3E95, 0x4B6A, 0x8F, 0x21, 0x6C, 0x0D, 0x9B, 0x3E, 0x5A, 0x01);
const char16_t* const kServiceClassText = u"{7A41C0D3-3E95-4B6A-8F21-6C0D9B3E5A01}";
const char16_t* const kPluginManagerClassText = u"{7A41C0D4-3E95-4B6A-8F21-6C0D9B3E5A01}";
const char16_t* const kBareClassText = u"{7A41C0D5-3E95-4B6A-8F21-6C0D9B3E5A01}";
const char16_t* const kMissingClassText = u"{7A41C0D6-3E95-4B6A-8F21-6C0D9B3E5A01}";

// One object of every kind: a plug-in manager (ISPluginManager is its
// dispatch interface), with ISInternalService or without.
class Service final : public ISPluginManager, public ISInternalService, public ITestServiceProbe {
  public:
    Service(bool internal, bool pluginManager) : m_internal(internal), m_pluginManager(pluginManager) { ++g_live; }

    // IUnknown and IDispatch go through the ISPluginManager base whatever the flags are. Three
    // bases each bring an IUnknown, and COM identity needs one and the same pointer for every
    // IUnknown query. The flags only hide ISPluginManager and ISInternalService: a plain service
    // still answers IDispatch but refuses IID_ISPluginManager.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            (m_pluginManager && IsEqualIID(riid, IID_ISPluginManager)))
            *ppv = static_cast<ISPluginManager*>(this);
        else if (m_internal && IsEqualIID(riid, IID_ISInternalService))
            *ppv = static_cast<ISInternalService*>(this);
        else if (IsEqualIID(riid, IID_ITestServiceProbe))
            *ppv = static_cast<ITestServiceProbe*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because m_refs is gone once the object has deleted
        // itself.
        const LONG refs = --m_refs;
        if (refs == 0) delete this;
        return static_cast<ULONG>(refs);
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    STDMETHODIMP GetPlugin(VARIANT, IDispatch** ppPlugin) override {
        if (!ppPlugin) return E_POINTER;
        *ppPlugin = nullptr;
        return E_NOTIMPL;
    }

    // The call is noted and the strings are stored before the set failure is returned, so
    // GetBinding shows the call even when it failed. Both strings are copied, as the caller keeps
    // its own; null stays null, and a repeated call replaces the earlier pair.
    STDMETHODIMP SetImplPointers(BSTR serverReference, BSTR sessionURI) override {
        m_calls += u"I";
        SysFreeString(m_reference);
        SysFreeString(m_uri);
        m_reference = serverReference ? SysAllocString(serverReference) : nullptr;
        m_uri = sessionURI ? SysAllocString(sessionURI) : nullptr;
        return g_failImpl.load();
    }
    STDMETHODIMP SetCOMSession(ISMeridorSession* pSession) override {
        m_calls += u"S";
        // Kept without AddRef, so the object does not extend the session's life and forms no
        // reference cycle with it. The pointer is only good while the session exists.
        m_session = pSession;
        return g_failSession.load();
    }

    // The caller frees the three strings but must not release the session. SetCOMSession followed
    // by SetImplPointers gives calls "SI"; with neither called, reference, uri and session are
    // null.
    STDMETHODIMP GetBinding(BSTR* reference, BSTR* uri, IUnknown** session, BSTR* calls) override {
        *reference = m_reference ? SysAllocString(m_reference) : nullptr;
        *uri = m_uri ? SysAllocString(m_uri) : nullptr;
        *session = m_session;
        *calls = SysAllocString(m_calls.c_str());
        return S_OK;
    }

  private:
    // Private, so an object can only end through Release and cannot be put on the stack.
    ~Service() {
        SysFreeString(m_reference);
        SysFreeString(m_uri);
        --g_live;
    }

    // Starts at zero: a new object has no owner until CreateInstance adds the first reference.
    std::atomic<LONG> m_refs{0};
    const bool m_internal;
    const bool m_pluginManager;
    BSTR m_reference = nullptr;
    BSTR m_uri = nullptr;
    IUnknown* m_session = nullptr;
    std::u16string m_calls;
};

class ServiceFactory final : public IClassFactory {
  public:
    ServiceFactory(bool internal, bool pluginManager) : m_internal(internal), m_pluginManager(pluginManager) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factories have static storage and are never deleted, so the counts are fixed nonzero
    // values and QueryInterface hands out the pointer without counting.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Service keeps no outer object to delegate its IUnknown to, so it cannot be aggregated.
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) Service(m_internal, m_pluginManager);
        if (!object) return E_OUTOFMEMORY;
        // A temporary reference guards the object during the query. On success the count goes 1,
        // 2, then 1, which is the caller's; when the interface is refused it goes from 1 to 0 and
        // Release deletes the object.
        object->AddRef();
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

  private:
    const bool m_internal;
    const bool m_pluginManager;
};

// The arguments are internal, then pluginManager: the plug-in manager also takes the session
// through ISInternalService, the bare service answers neither interface.
ServiceFactory g_service(true, false);
ServiceFactory g_pluginManager(true, true);
ServiceFactory g_bare(false, false);

std::u16string ModulePath() {
    WCHAR path[4096];
    // The address of a function in this library identifies the library itself, so its own path is
    // registered and not that of the test program. The returned length sets the string's size; a
    // failure, with length 0, gives an empty path.
    const DWORD n = GetModuleFileNameW(ComRtModuleFromAddress(reinterpret_cast<const void*>(&ModulePath)), path, 4096);
    return std::u16string(path, n);
}

LSTATUS SetDefault(const std::u16string& keyName, const std::u16string& value) {
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it with its missing parents, so registering
    // twice only rewrites the same values.
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    // A null value name sets the key's default value. The size is in bytes and includes the
    // terminator: "Test service" has 12 characters, so 13 * 2 = 26 bytes are written.
    status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status;
}

}  // namespace

TEST_SERVICE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualCLSID(rclsid, kServiceClass)) return g_service.QueryInterface(riid, ppv);
    if (IsEqualCLSID(rclsid, kPluginManagerClass)) return g_pluginManager.QueryInterface(riid, ppv);
    if (IsEqualCLSID(rclsid, kBareClass)) return g_bare.QueryInterface(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

TEST_SERVICE_EXPORT HRESULT DllCanUnloadNow() { return g_live == 0 ? S_OK : S_FALSE; }

TEST_SERVICE_EXPORT HRESULT DllRegisterServer() {
    const std::u16string module = ModulePath();
    // The last class is registered like the others, but its path has ".missing" appended, so its
    // lookup in the registry works while the path leads away from this module.
    const std::pair<const char16_t*, std::u16string> classes[] = {{kServiceClassText, module},
                                                                   {kPluginManagerClassText, module},
                                                                   {kBareClassText, module},
                                                                   {kMissingClassText, module + u".missing"}};
    for (const auto& [clsid, path] : classes) {
        const std::u16string key = std::u16string(u"CLSID\\") + clsid;
        // The first key that fails ends the registration; keys already written stay.
        if (SetDefault(key, u"Test service") != ERROR_SUCCESS ||
            SetDefault(key + u"\\InprocServer32", path) != ERROR_SUCCESS)
            return SELFREG_E_CLASS;
    }
    // Three ProgIDs lead to the same service class, so one CLSID can be reached under several
    // service names.
    const std::pair<const char16_t*, const char16_t*> progIds[] = {
        {TEST_SERVICE_ECHO_PROGID, kServiceClassText},       {TEST_SERVICE_ECHO_VI_PROGID, kServiceClassText},
        {TEST_SERVICE_DIRECT_PROGID, kServiceClassText},     {TEST_PLUGIN_MANAGER_PROGID, kPluginManagerClassText},
        {TEST_SERVICE_BARE_PROGID, kBareClassText},          {TEST_SERVICE_MISSING_PROGID, kMissingClassText}};
    for (const auto& [progId, clsid] : progIds)
        if (SetDefault(std::u16string(progId) + u"\\CLSID", clsid) != ERROR_SUCCESS) return SELFREG_E_CLASS;
    return S_OK;
}

TEST_SERVICE_EXPORT LONG TestServiceLiveObjects() { return g_live; }

// 'S' selects SetCOMSession's failure; any other character selects that of SetImplPointers.
TEST_SERVICE_EXPORT void TestServiceSetFailure(char method, HRESULT hr) {
    (method == 'S' ? g_failSession : g_failImpl).store(hr);
}
