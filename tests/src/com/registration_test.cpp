// Registration of the module: the class keys and ProgIDs its scripts write,
// their removal, and failures of the registry.
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "module_fixture.h"

namespace {

// Written with braces and in capitals, as the TypeLib values and key names are compared with it as
// text.
const std::u16string kLibId = u"{7F1958A2-0425-45F0-9A51-A13DDEF9C5CF}";

// One row of what registration writes for a class. The strings are compared exactly, so a change
// in a registration script needs the same change here.
struct ClassKey {
    const char16_t* clsid;
    const char16_t* name;
    const char16_t* progId;
    const char16_t* versionIndependentProgId;
};

// Every class key the module writes: the twelve of the session manager's
// script, in its order, then the scripting helper's and the error helper's.
const ClassKey kClassKeys[] = {
    {u"{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}", u"SessionMgr Class", u"VantixMeridor12.SessionMgr.1",
     u"VantixMeridor.SessionMgr"},
    {u"{FBA74C31-C3C2-11D3-9C02-00902719148B}", u"ExtendedErrorInfo Class",
     u"VantixMeridor12.ExtendedErrorInfo.1", u"VantixMeridor.ExtendedErrorInfo"},
    {u"{842C01C2-646E-4CAC-A978-E3AF0ED21E58}", u"MeridorSession Class",
     u"VantixMeridor12.FW_MeridorSession.1", u"VantixMeridor.FW_MeridorSession"},
    {u"{0DD42D79-A12C-4C0E-A30D-60DA46FC0726}", u"LogonTokenMgr Class", u"VantixMeridor12.FW_LogonTokenMgr.1",
     u"VantixMeridor.FW_LogonTokenMgr"},
    {u"{5B9066B5-7221-41D7-B260-BF85795C6A5E}", u"UserInfo Class", u"VantixMeridor12.FW_UserInfo.1",
     u"VantixMeridor.FW_UserInfo"},
    {u"{81287634-F023-43A3-8D26-667E4F8F2C3D}", u"Rights Class", u"VantixMeridor12.FW_Rights.1",
     u"VantixMeridor.FW_Rights"},
    {u"{85C0ACF4-FA96-4F37-B122-FF34989FE216}", u"CacheController Class",
     u"VantixMeridor12.FW_CacheController.1", u"VantixMeridor.FW_CacheController"},
    {u"{9D0495D6-D110-4BA8-B395-7B3D94EBBD9C}", u"ServiceAdmin Class", u"VantixMeridor12.FW_ServiceAdmin.1",
     u"VantixMeridor.FW_ServiceAdmin"},
    {u"{1712EF26-2461-419A-98E5-EDD6DA2D858D}", u"StringEnum Class", u"VantixMeridor12.FW_StringEnum.1",
     u"VantixMeridor.FW_StringEnum"},
    {u"{5F81E9E8-D249-4505-BBC5-AEEF0634AD9C}", u"TrustedPrincipal Class",
     u"VantixMeridor12.FW_TrustedPrincipal.1", u"VantixMeridor.FW_TrustedPrincipal"},
    {u"{491C9530-5D72-47F7-BAD4-EF89C5328278}", u"MeridorLogonInformation Class",
     u"VantixMeridor12.FW_MeridorLogonInformation.1", u"VantixMeridor.FW_MeridorLogonInformation"},
    {u"{5D1BFFC6-E761-423F-B5E6-FF7BBF831ADE}", u"LanguageMgr Class", u"VantixMeridor12.FW_LanguageMgr.1",
     u"VantixMeridor.FW_LanguageMgr"},
    {u"{A89BC7D6-B4A8-4D48-911D-34D318D3EE65}", u"ScriptingHelper Class",
     u"VantixMeridor12.ScriptingHelper.1", u"VantixMeridor.ScriptingHelper"},
    {u"{0D1D15C2-C958-11D3-9C02-00902719148B}", u"ExtendedErrorHelper Class",
     u"VantixMeridor12.ExtendedErrorHelper.1", u"VantixMeridor.ExtendedErrorHelper"},
};

// The class a ProgID resolves to, or "" when it does not resolve.
std::u16string Resolve(const char16_t* progId) {
    CLSID clsid = GUID_NULL;
    const HRESULT hr = CLSIDFromProgID(progId, &clsid);
    // A ProgID that is not registered must fail with precisely CO_E_CLASSSTRING. Any other error
    // is reported as a test failure here, and the empty result doesn't hide it.
    if (FAILED(hr)) {
        EXPECT_EQ(hr, CO_E_CLASSSTRING) << Narrow(progId);
        return u"";
    }
    OLECHAR text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return text;
}

// Runs vmregsvr with the given arguments; its exit status.
int RunRegSvr(std::vector<std::string> args) {
    // By convention the first argument is the program itself, so callers pass only what follows
    // it.
    args.insert(args.begin(), VMREGSVR_PATH);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change from here until execv has
    // run.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit ends the child without running the test program's
        // exit handlers or flushing its copied buffers, and 127 is a status the callers do not
        // accept as success.
        _exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1, so 0 means that the
    // tool ran and returned 0.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

using Registration = ModuleTest;

// Having a ProgID listed under a class key is not enough for it to resolve; it needs a key of its
// own. This test pins which names have one, including those that don't.
TEST_F(Registration, ProgIdsResolveOnlyWhereTheirKeysAreWritten) {
    ASSERT_EQ(m_register(), S_OK);
    struct Case {
        const char16_t* progId;
        const char16_t* clsid;  // "" when it must not resolve
    };
    // The scripting helper is the odd one: its versioned name resolves, but the
    // version-independent one does not, although its class key names both.
    const Case cases[] = {
        {u"VantixMeridor12.SessionMgr.1", u"{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}"},
        {u"VantixMeridor.SessionMgr", u"{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}"},
        {u"VantixMeridor12.ExtendedErrorInfo.1", u"{FBA74C31-C3C2-11D3-9C02-00902719148B}"},
        {u"VantixMeridor.ExtendedErrorInfo", u"{FBA74C31-C3C2-11D3-9C02-00902719148B}"},
        {u"VantixMeridor12.ScriptingHelper.1", u"{A89BC7D6-B4A8-4D48-911D-34D318D3EE65}"},
        {u"VantixMeridor.ScriptingHelper", u""},
        {u"VantixMeridor12.ExtendedErrorHelper.1", u"{0D1D15C2-C958-11D3-9C02-00902719148B}"},
        {u"VantixMeridor.ExtendedErrorHelper", u"{0D1D15C2-C958-11D3-9C02-00902719148B}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(Resolve(c.progId)), Narrow(c.clsid)) << Narrow(c.progId);
    // The ten classes registered by class identifier only.
    for (size_t i = 2; i < 12; ++i) {
        // Indices 2 to 11 of kClassKeys, from MeridorSession to LanguageMgr, so the order of that
        // table matters. Their ProgIDs stand in the class keys but must not resolve.
        EXPECT_EQ(Narrow(Resolve(kClassKeys[i].progId)), "");
        EXPECT_EQ(Narrow(Resolve(kClassKeys[i].versionIndependentProgId)), "");
    }
    // A version-independent ProgID names its current version.
    EXPECT_EQ(Narrow(ClassesValue(u"VantixMeridor.SessionMgr\\CurVer")), "VantixMeridor12.SessionMgr.1");
    // The default value of a ProgID key is the class's readable name.
    EXPECT_EQ(Narrow(ClassesValue(u"VantixMeridor.ExtendedErrorHelper")), "ExtendedErrorHelper Class");
}

// Checks each row of kClassKeys against the registry, then lists the CLSID key to make sure
// nothing else was written.
TEST_F(Registration, EveryClassKeyNamesItsModuleThreadingModelAndTypeLibrary) {
    ASSERT_EQ(m_register(), S_OK);
    const std::u16string module = ModulePath();
    std::set<std::u16string> expected;
    for (const ClassKey& k : kClassKeys) {
        SCOPED_TRACE(Narrow(k.clsid));
        const std::u16string key = std::u16string(u"CLSID\\") + k.clsid;
        // Collected along the way for the comparison with the keys found below.
        expected.insert(k.clsid);
        EXPECT_EQ(Narrow(ClassesValue(key)), Narrow(k.name));
        EXPECT_EQ(Narrow(ClassesValue(key + u"\\ProgID")), Narrow(k.progId));
        EXPECT_EQ(Narrow(ClassesValue(key + u"\\VersionIndependentProgID")),
                  Narrow(k.versionIndependentProgId));
        // Programmable is a bare marker, so its existence is checked and not a value.
        EXPECT_TRUE(ClassesKeyExists(key + u"\\Programmable"));
        EXPECT_EQ(Narrow(ClassesValue(key + u"\\InprocServer32")), Narrow(module));
        EXPECT_EQ(Narrow(ClassesValue(key + u"\\InprocServer32", u"ThreadingModel")), "Both");
        EXPECT_EQ(Narrow(ClassesValue(key + u"\\TypeLib")), Narrow(kLibId));
    }
    // No class key beyond these fourteen.
    HKEY clsidKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &clsidKey), ERROR_SUCCESS);
    std::set<std::u16string> found;
    // There is no count to go by: the index rises until the enumeration fails, which is how it
    // reports the end.
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // Holds the buffer's size going in and the name's length coming out, so it has to be set
        // again for each key.
        DWORD cch = 256;
        if (RegEnumKeyExW(clsidKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        found.emplace(name, cch);
    }
    RegCloseKey(clsidKey);
    // Comparing sets finds both a missing and an unexpected class, whatever order the keys are
    // listed in. It works because the test's registry folder holds no classes of other programs.
    EXPECT_EQ(found, expected);
    // The type library is registered with the classes, in the module's file.
    EXPECT_EQ(Narrow(ClassesValue(u"TypeLib\\" + kLibId + u"\\1.0\\0\\win32")), Narrow(module));
}

// Registering and unregistering leaves the registry as it was: the keys the
// scripts write go, what was there before (the CLSID key included) stays.
TEST_F(Registration, UnregistrationRemovesExactlyWhatRegistrationWrote) {
    // Another program's entries, one each for a class, a ProgID, a type library and an interface,
    // so that removing a shared parent key or too much below it would show.
    const std::string existing =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}"
        "\\InprocServer32]\r\n"
        "@=\"/opt/other/libother.so\"\r\n\"ThreadingModel\"=\"Apartment\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Other.Thing.1\\CLSID]\r\n"
        "@=\"{11111111-2222-3333-4444-555555555555}\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\TypeLib\\{11111111-2222-3333-4444-666666666666}\\1.0]\r\n"
        "@=\"Other Library\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Interface\\{11111111-2222-3333-4444-777777777777}]\r\n"
        "@=\"IOther\"\r\n\r\n";
    const std::string file = m_dir + "/existing.reg";
    // The stream is a temporary and is closed at the end of this statement, so the import below
    // reads a complete file.
    std::ofstream(file, std::ios::binary) << existing;
    char* error = nullptr;
    ASSERT_EQ(ComRtRegImportFile(file.c_str(), &error), ERROR_SUCCESS) << (error ? error : "");

    // Taken after the import, so the foreign entries are part of the state that must come back.
    const std::string before = Export(u"HKEY_LOCAL_MACHINE");
    ASSERT_NE(before, "");
    ASSERT_EQ(m_register(), S_OK);
    // Without this check a registration that wrote nothing would pass the comparison below.
    EXPECT_NE(Export(u"HKEY_LOCAL_MACHINE"), before);
    ASSERT_EQ(m_unregister(), S_OK);
    EXPECT_EQ(Export(u"HKEY_LOCAL_MACHINE"), before);
    EXPECT_EQ(Narrow(Resolve(u"VantixMeridor.SessionMgr")), "");
}

TEST_F(Registration, RegistryFailuresComeBackFromBothEntryPoints) {
    // Register while the registry still works, so there is something to remove and the failures
    // below can only come from the broken hive.
    ASSERT_EQ(m_register(), S_OK);
    // A hive that cannot be read makes every registry call fail.
    std::ofstream(m_dir + "/HKEY_LOCAL_MACHINE.reg", std::ios::binary) << "this is not a registry file\n";
    // Makes the runtime go back to the files, so that the damaged hive is what the next calls
    // meet.
    ComRtRegReload();
    const HRESULT unregistered = m_unregister();
    EXPECT_TRUE(FAILED(unregistered)) << std::hex << unregistered;
    // Called even though the removal failed, since each entry point has to report the error by
    // itself.
    const HRESULT registered = m_register();
    EXPECT_TRUE(FAILED(registered)) << std::hex << registered;
}

TEST_F(Registration, VmRegSvrRegistersAndUnregistersTheModule) {
    // The tool runs in a process of its own and shares only the registry folder with the test.
    ASSERT_EQ(RunRegSvr({VM_MODULE_PATH}), 0);
    // The child changed the registry behind this process's back; reloading lets the checks below
    // see its changes.
    ComRtRegReload();
    EXPECT_EQ(Narrow(Resolve(u"VantixMeridor.SessionMgr")), "{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}");
    // The error helper is the last row of kClassKeys, so finding its key shows that registration
    // got to the end of the table.
    const std::string exported = Export(u"HKEY_CLASSES_ROOT\\CLSID\\{0D1D15C2-C958-11D3-9C02-00902719148B}");
    EXPECT_NE(exported.find("\"ThreadingModel\"=\"Both\""), std::string::npos) << exported;

    // The same tool with -u takes the registration back, after which neither the ProgID nor the
    // class key may remain.
    ASSERT_EQ(RunRegSvr({"-u", VM_MODULE_PATH}), 0);
    ComRtRegReload();
    EXPECT_EQ(Narrow(Resolve(u"VantixMeridor.SessionMgr")), "");
    EXPECT_FALSE(ClassesKeyExists(u"CLSID\\{0D1D15C2-C958-11D3-9C02-00902719148B}"));
    // The CLSID parent is shared by all classes and must survive the removal of the keys below it.
    EXPECT_TRUE(ClassesKeyExists(u"CLSID"));
}

}  // namespace
