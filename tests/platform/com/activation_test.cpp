/*
 * Drives in-process COM activation end to end with a real module, which is registered in a
 * temporary registry, activated, locked, released and unloaded. The fixture has the module
 * register itself before a test and frees unused libraries afterwards. The module's lifetime is
 * watched through the lock count it exports, read in a way that neither loads it nor keeps it
 * loaded. Around that core, tests cover path forms, failure codes, ProgID lookup and null
 * arguments, and a separate one covers the per-thread initialization count.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "comrt/comrt.h"
#include "test_support/temporary_registry.h"
#include "test_widget.h"

namespace fs = std::filesystem;

namespace {
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }  // ASCII paths

std::string WindowsStyle(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Takes ownership of a string the runtime allocated: it is copied first and then freed, so the
// pointer must not be used afterwards. Null gives "<null>", which shows up plainly in a failed
// comparison.
std::u16string Take(LPOLESTR text) {
    std::u16string out = text ? std::u16string(text) : std::u16string(u"<null>");
    CoTaskMemFree(text);
    return out;
}

// {5C3E1A5F-8B7D-4F1E-9A60-2D4B7C9E0F11}: a class no module serves.
constexpr CLSID kOtherClass = DEFINE_GUID_VALUE(0x5C3E1A5F, 0x8B7D, 0x4F1E, 0x9A, 0x60, 0x2D, 0x4B, 0x7C, 0x9E, 0x0F, 0x11);
// Must spell the same identifier as kOtherClass, because the tests write the registry under this
// key and look the class up by the CLSID.
const std::u16string kOtherClassKey = u"CLSID\\{5C3E1A5F-8B7D-4F1E-9A60-2D4B7C9E0F11}";

// The test module's lock count while it is loaded; -1 once it is unloaded.
LONG LoadedModuleLocks() {
    // RTLD_NOLOAD gives a handle only if the module is already loaded, but that handle still
    // counts as a reference. Without the dlclose below, asking for the count would itself keep the
    // module from being unloaded. A result of -2 means the module is loaded but lacks the export.
    void* module = dlopen(COMRT_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return -1;
    auto locks = reinterpret_cast<ComRtTestModuleLocksFunction>(dlsym(module, "ComRtTestModuleLocks"));
    const LONG value = locks ? locks() : -2;
    dlclose(module);
    return value;
}

// Every test has a registry of its own, with the test module registered.
class Activation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
    }
    // Runs before the members are destroyed, so an idle module is unloaded while the temporary
    // registry still exists.
    void TearDown() override { CoFreeUnusedLibraries(); }

    static HRESULT CallModuleEntry(const char* name) {
        HMODULE module = LoadLibraryA(COMRT_TEST_MODULE);
        if (!module) return E_FAIL;
        // DllRegisterServer and DllUnregisterServer have the same signature, so one function type
        // serves both. A module that does not load and an entry that is not found both give
        // E_FAIL.
        auto entry = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, name));
        const HRESULT hr = entry ? entry() : E_FAIL;
        FreeLibrary(module);
        return hr;
    }

    // Writes the default value of a key under HKEY_CLASSES_ROOT and creates the key if needed. The
    // size is in bytes and includes the closing null: "No server" has 9 characters, so (9 + 1) * 2
    // = 20 bytes. A failed assertion here leaves only this helper; the calling test goes on.
    static void SetValue(const std::u16string& keyName, const std::u16string& value, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Has to be declared before m_dir, which is initialized from it. As a member it also exists
    // before SetUp runs, so the module registers itself in the temporary registry.
    VmTest::TemporaryRegistry m_registry{"comrt-activation"};
    const fs::path m_dir = m_registry.Folder();
};
}  // namespace

TEST_F(Activation, CreatesTheRegisteredClass) {
    ITestWidget* widget = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ComRtTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
                               reinterpret_cast<void**>(&widget)),
              S_OK);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->SetValue(7), S_OK);
    LONG value = 0;
    EXPECT_EQ(widget->GetValue(&value), S_OK);
    EXPECT_EQ(value, 7);
    // The living widget is the one lock; the class object used to create it has left none behind.
    EXPECT_EQ(LoadedModuleLocks(), 1);
    widget->Release();

    // The class object's own HRESULTs come back as they are.
    IUnknown* unknown = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ComRtTestWidget, nullptr, CLSCTX_ALL, IID_IDispatch,
                               reinterpret_cast<void**>(&unknown)),
              E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(Activation, LockCountDecidesWhenTheModuleIsUnloaded) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_ComRtTestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    IClassFactory* again = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_ComRtTestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(again, factory);  // one module, one class object
    again->Release();
    // A class object that is merely held does not count as a lock, although the factory pointer is
    // still in use here.
    EXPECT_EQ(LoadedModuleLocks(), 0);

    // The lock has to come before CoFreeUnusedLibraries. With a count of 0 the module could be
    // unloaded and the factory pointer would be left pointing into it.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(LoadedModuleLocks(), 1);  // locked: stays

    ITestWidget* widget = nullptr;
    // The widget is created before the lock is given back, so the count goes from 1 to 2 and back
    // to 1 without touching 0.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, reinterpret_cast<void**>(&widget)), S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(LoadedModuleLocks(), 1);  // an object is alive: stays

    widget->Release();
    // Reaching 0 does not unload the module by itself; that waits for the next
    // CoFreeUnusedLibraries.
    EXPECT_EQ(LoadedModuleLocks(), 0);
    CoFreeUnusedLibraries();
    EXPECT_EQ(LoadedModuleLocks(), -1);  // unloaded

    // Activation loads it again.
    ASSERT_EQ(CoCreateInstance(CLSID_ComRtTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
                               reinterpret_cast<void**>(&widget)),
              S_OK);
    EXPECT_EQ(LoadedModuleLocks(), 1);
    widget->Release();
}

TEST_F(Activation, ModuleInUseIsNotUnloaded) {
    // Loaded, with no lock on it: CoFreeUnusedLibraries would unload it now.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_ComRtTestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->Release();
    // Finds the module still loaded after the factory's release and takes a reference to reach its
    // test switch. The dlclose below must give that reference back, or the final check for -1
    // could not succeed.
    void* module = dlopen(COMRT_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto freeOnCreate = reinterpret_cast<ComRtTestModuleFreeLibrariesOnCreateFunction>(
        dlsym(module, "ComRtTestModuleFreeLibrariesOnCreate"));
    ASSERT_NE(freeOnCreate, nullptr);
    freeOnCreate(TRUE);
    dlclose(module);

    // An unload in the middle of CoCreateInstance (from the class object, as
    // another thread might) must leave the module in place until the instance exists.
    ITestWidget* widget = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ComRtTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
                               reinterpret_cast<void**>(&widget)),
              S_OK);
    EXPECT_EQ(LoadedModuleLocks(), 1);
    widget->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(LoadedModuleLocks(), -1);
}

TEST_F(Activation, ModulePathsInWindowsForm) {
    // Windows separators and the module's "x.dll" name, plain and through the environment.
    const fs::path module = COMRT_TEST_MODULE;
    const std::string folder = module.parent_path().string();
    // The variable belongs to the whole process, so it is removed again at the end of the test.
    setenv("COMRT_TEST_MODULE_FOLDER", WindowsStyle(folder).c_str(), 1);
    struct Case {
        std::u16string value;
        DWORD type;
    } cases[] = {
        {Wide(WindowsStyle(folder + "/comrt_test_module.dll")), REG_SZ},
        {u"%COMRT_TEST_MODULE_FOLDER%\\comrt_test_module.dll", REG_EXPAND_SZ},
    };
    for (const Case& c : cases) {
        // Replaces the path the module wrote when it registered itself, so activation depends on
        // the form under test.
        SetValue(std::u16string(u"CLSID\\") + COMRT_TEST_WIDGET_CLSID_TEXT + u"\\InprocServer32", c.value, c.type);
        ITestWidget* widget = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ComRtTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
                                   reinterpret_cast<void**>(&widget)),
                  S_OK);
        if (widget) widget->Release();
    }
    unsetenv("COMRT_TEST_MODULE_FOLDER");
}

TEST_F(Activation, FailuresGiveTheDocumentedCodes) {
    // The case below asks for garbage.dll; the file is stored under the shared library name that
    // stands for, so that the loader meets a file that exists but is not a library.
    const std::string garbage = (m_dir / "libgarbage.so").string();
    std::ofstream(garbage) << "not a module";
    SetValue(kOtherClassKey, u"No server");  // class key without InprocServer32

    // The order of the cases matters, because they share the key of kOtherClass. "no
    // InprocServer32" has to run before the first case with a server text, which creates that
    // subkey; later cases then overwrite its value. The unknown class differs from kOtherClass in
    // its first field and has no key at all.
    struct Case {
        const char* what;
        std::u16string server;  // empty: left as it is
        CLSID clsid;
        DWORD context;
        HRESULT expected;
    } cases[] = {
        {"unknown class", u"", DEFINE_GUID_VALUE(0x5C3E1A5E, 0x8B7D, 0x4F1E, 0x9A, 0x60, 0x2D, 0x4B, 0x7C, 0x9E, 0x0F, 0x11),
         CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {"no InprocServer32", u"", kOtherClass, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {"no in-process context", u"", CLSID_ComRtTestWidget, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
        {"missing module", Wide((m_dir / "absent.dll").string()), kOtherClass, CLSCTX_INPROC_SERVER,
         CO_E_DLLNOTFOUND},
        {"not a module", Wide(WindowsStyle((m_dir / "garbage.dll").string())), kOtherClass, CLSCTX_INPROC_SERVER,
         CO_E_DLLNOTFOUND},
        {"no DllGetClassObject", Wide(COMRT_TEST_BARE_MODULE), kOtherClass, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
        {"class the module does not serve", Wide(COMRT_TEST_MODULE), kOtherClass, CLSCTX_INPROC_SERVER,
         CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        if (!c.server.empty()) SetValue(kOtherClassKey + u"\\InprocServer32", c.server);
        // Starting from a non-null pointer makes the null check below meaningful: the failing call
        // itself must have cleared it. It is set again before the second call for the same reason.
        void* object = this;
        EXPECT_EQ(CoGetClassObject(c.clsid, c.context, nullptr, IID_IClassFactory, &object), c.expected) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
        object = this;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, IID_IUnknown, &object), c.expected) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
}

TEST_F(Activation, ProgIDsResolveThroughCurVer) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(COMRT_TEST_WIDGET_PROGID, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ComRtTestWidget);
    // Cleared so that the next check cannot pass on the result of the first lookup.
    clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"comrttest.widget", &clsid), S_OK);  // key names ignore case
    EXPECT_EQ(clsid, CLSID_ComRtTestWidget);

    LPOLESTR progID = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_ComRtTestWidget, &progID), S_OK);
    EXPECT_EQ(Take(progID), COMRT_TEST_WIDGET_PROGID);

    // CurVer wins over the version-independent key's own CLSID; a CurVer that
    // leads nowhere falls back to it.
    SetValue(u"Test.Thing\\CLSID", u"{5C3E1A5F-8B7D-4F1E-9A60-2D4B7C9E0F11}");
    SetValue(u"Test.Thing\\CurVer", COMRT_TEST_WIDGET_PROGID);
    ASSERT_EQ(CLSIDFromProgID(u"Test.Thing", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ComRtTestWidget);
    SetValue(u"Test.Thing\\CurVer", u"Test.Thing.9");
    ASSERT_EQ(CLSIDFromProgID(u"Test.Thing", &clsid), S_OK);
    EXPECT_EQ(clsid, kOtherClass);

    SetValue(u"Test.Broken\\CLSID", u"not a class");
    // These are an absent key, a CLSID value that cannot be parsed, an empty name, and a path to a
    // key that exists but is not a ProgID. All four give the same code.
    for (const char16_t* unknown : {u"Test.Unknown", u"Test.Broken", u"", u"Test.Thing\\CLSID"}) {
        EXPECT_EQ(CLSIDFromProgID(unknown, &clsid), CO_E_CLASSSTRING);
    }
    EXPECT_EQ(ProgIDFromCLSID(kOtherClass, &progID), REGDB_E_CLASSNOTREG);
    // progID still held the address that Take had freed, so this shows that a failed call
    // overwrites the caller's pointer.
    EXPECT_EQ(progID, nullptr);

    // Unregistering removes class and ProgIDs.
    ASSERT_EQ(CallModuleEntry("DllUnregisterServer"), S_OK);
    EXPECT_EQ(CLSIDFromProgID(COMRT_TEST_WIDGET_VI_PROGID, &clsid), CO_E_CLASSSTRING);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ComRtTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
}

TEST_F(Activation, NullPointers) {
    EXPECT_EQ(CoGetClassObject(CLSID_ComRtTestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(CoCreateInstance(CLSID_ComRtTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
              E_INVALIDARG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
    EXPECT_EQ(CLSIDFromProgID(COMRT_TEST_WIDGET_PROGID, nullptr), E_INVALIDARG);
    EXPECT_EQ(ProgIDFromCLSID(CLSID_ComRtTestWidget, nullptr), E_INVALIDARG);
}

TEST(Initialization, CountedPerThread) {
    // The first call on a thread gives S_OK and a repeat with the same model S_FALSE, and both
    // count. The refused change of model does not, so two CoUninitialize calls further down bring
    // the count back to zero.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
    HRESULT other = E_FAIL;
    // A new thread starts with a count of its own and may choose the other model. It is joined
    // before its result is read, so the shared variable needs no lock.
    std::thread([&] {
        other = CoInitialize(nullptr);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);  // the count is back at zero: any model again
    CoUninitialize();
    CoUninitialize();  // one too many does no harm

    int reserved = 0;
    // Refused calls add nothing to the count, so no CoUninitialize follows them.
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
}
