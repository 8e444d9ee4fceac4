// End to end through a server built on the object templates: registration by
// its script and its type library, activation, IDispatch over the registered
// type library, error objects, aggregation, and unregistration.
#include "AtlCalcLib.h"
#include "atl_test_support.h"

namespace {

// Loads the server and registers it anew for each test, so a test may unregister it without
// affecting the others.
class CalcServerTest : public RegistryModuleTest {
  protected:
    void SetUp() override {
        RegistryModuleTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        m_Path = ATL_CALC_SERVER_U;
        m_Server = LoadLibraryW(m_Path.c_str());
        // A failed assertion here skips the test body but not TearDown, which is why TearDown
        // checks m_Server before freeing it.
        ASSERT_NE(m_Server, nullptr);
        m_Register = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(m_Server, "DllRegisterServer"));
        m_Unregister = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(m_Server, "DllUnregisterServer"));
        m_CanUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(m_Server, "DllCanUnloadNow"));
        ASSERT_TRUE(m_Register && m_Unregister && m_CanUnload);
        ASSERT_EQ(m_Register(), S_OK);
    }
    void TearDown() override {
        // COM is shut down while the server is still loaded, so class objects it may hold can be
        // released through code that is still mapped.
        CoUninitialize();
        if (m_Server) FreeLibrary(m_Server);
        RegistryModuleTest::TearDown();
    }

    // Uses EXPECT because a function with a return value cannot use ASSERT. On failure the pointer
    // is null, so the tests assert on it before going on.
    ATL::CComPtr<IDispatch> Create() {
        ATL::CComPtr<IDispatch> disp;
        EXPECT_EQ(disp.CoCreateInstance(CLSID_AtlCalc, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        return disp;
    }

    std::u16string m_Path;
    HMODULE m_Server = nullptr;
    LPFNREGISTERSERVER m_Register = nullptr;
    LPFNREGISTERSERVER m_Unregister = nullptr;
    LPFNCANUNLOADNOW m_CanUnload = nullptr;
};

// Macros rather than constants, so that the compiler can join them to the neighbouring path
// literals. Both must match the ids in the server's registration script.
#define CLSID_TEXT u"{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}"
#define LIBID_TEXT u"{3E0C7A51-6D2B-4F19-A8C4-5B7E9D1F2A60}"

TEST_F(CalcServerTest, RegistrationWritesTheClassTheProgIdsAndTheTypeLibrary) {
    const std::string path = Narrow(m_Path);
    // The comparison is exact, so an extra key or value fails it too, and the expected lines must
    // stand in the sorted order of Dump. The script's %MODULE% has become the path of the loaded
    // server, and Programmable has a key line alone because it carries no value.
    EXPECT_EQ(
        Dump(HKEY_CLASSES_ROOT, u"CLSID\\" CLSID_TEXT),
        (std::vector<std::string>{
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}:@=AtlCalc Class",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\InprocServer32",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\InprocServer32:@=" + path,
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\InprocServer32:ThreadingModel=Both",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\ProgID",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\ProgID:@=AtlTest.Calc.1",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\Programmable",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\TypeLib",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\TypeLib:@={3E0C7A51-6D2B-4F19-A8C4-5B7E9D1F2A60}",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\VersionIndependentProgID",
            "CLSID\\{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}\\VersionIndependentProgID:@=AtlTest.Calc",
        }));
    // The version-independent ProgID has its own CLSID key in the script, so it resolves directly.
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"AtlTest.Calc", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_AtlCalc);
    // The path is made of version 1.0, locale 0 and the platform; the version agrees with the 1, 0
    // given to the server's IDispatchImpl.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\" LIBID_TEXT u"\\1.0\\0\\win32"));
}

TEST_F(CalcServerTest, DispatchRunsOverTheRegisteredTypeLibrary) {
    ATL::CComPtr<IDispatch> disp = Create();
    ASSERT_TRUE(disp);
    UINT count = 0;
    ASSERT_EQ(disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ATL::CComPtr<ITypeInfo> info;
    ASSERT_EQ(disp->GetTypeInfo(0, 0, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, IID_IAtlCalc);
    // The attributes belong to the type info and must go back through it while it is still held.
    info->ReleaseTypeAttr(attr);
    // There is one type info, so 0 is the valid index and 1 is already out of range.
    ITypeInfo* none = nullptr;
    EXPECT_EQ(disp->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);

    // The odd case checks that names are matched without regard to case: aDD finds Add, whose id
    // is 1.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"aDD")};
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    // The first argument is reserved and has to be IID_NULL; a real interface id is refused.
    EXPECT_EQ(disp->GetIDsOfNames(IID_IAtlCalc, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);

    ATL::CComVariant args[2] = {ATL::CComVariant(2), ATL::CComVariant(u"40")};  // reversed; "40" is coerced
    // args[0] is b = 2 and args[1] is a = "40", so Add receives 40 and 2 and the result is 42.
    DISPPARAMS params = {args, nullptr, 2, 0};
    ATL::CComVariant result;
    ASSERT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);

    DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
    // Drops the 42, so the type and text checked below can come from this call alone.
    result.Clear();
    ASSERT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal), u"calculator");
}

TEST_F(CalcServerTest, ErrorObjectReachesTheDispatchCaller) {
    ATL::CComPtr<IDispatch> disp = Create();
    ASSERT_TRUE(disp);
    const HRESULT code = static_cast<HRESULT>(0x80040A07u);
    // Passed as a signed int to fit Fail's LONG parameter; the top bit is set, so the value is
    // negative and counts as a failure.
    ATL::CComVariant arg(static_cast<int>(code));
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    EXCEPINFO info = {};
    // Invoke does not return the method's own code: it answers DISP_E_EXCEPTION and puts the code
    // in scode, with the text and source from the error object beside it.
    ASSERT_EQ(disp->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, code);
    EXPECT_EQ(std::u16string(info.bstrDescription), u"Calculation failed");
    EXPECT_EQ(std::u16string(info.bstrSource), u"AtlTest.Calc.1");
    // The strings in EXCEPINFO belong to the caller. The help file may be null, which
    // SysFreeString accepts.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);

    ATL::CComQIPtr<ISupportErrorInfo> support(disp.p);
    ASSERT_TRUE(support);
    // The class names IID_IAtlCalc as its one interface with error info, so IDispatch gets S_FALSE
    // although the object implements it.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IAtlCalc), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(CalcServerTest, ObjectsHoldTheServerAndMarshalFreely) {
    {
        // The inner scope releases both pointers before the second question, when no object is
        // left to hold the server.
        ATL::CComPtr<IDispatch> disp = Create();
        ASSERT_TRUE(disp);
        EXPECT_EQ(m_CanUnload(), S_FALSE);
        // IMarshal is answered by the free-threaded marshaler that the object aggregates, not by
        // the class itself.
        ATL::CComQIPtr<IMarshal> marshal(disp.p);
        EXPECT_TRUE(marshal);
    }
    EXPECT_EQ(m_CanUnload(), S_OK);
}

TEST_F(CalcServerTest, UnregistrationRemovesTheClassAndTheTypeLibrary) {
    ASSERT_EQ(m_Unregister(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" CLSID_TEXT));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AtlTest.Calc"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AtlTest.Calc.1"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\" LIBID_TEXT));
    // The CLSID key is shared by all classes, so unregistering one of them must leave it in place.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID"));  // NoRemove
    CLSID clsid = GUID_NULL;
    EXPECT_NE(CLSIDFromProgID(u"AtlTest.Calc", &clsid), S_OK);
}

}  // namespace
