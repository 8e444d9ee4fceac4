// A SessionMgr whose session manager cannot start (the broker cannot bind to
// the registry's address, which is not this machine's): it is still handed
// out, the methods that need the manager refuse with their message, the
// others work as usual.
#include <memory>

#include "com_object_test_support.h"
#include "kestrel/registry.h"
#include "test_support/temporary_registry.h"

namespace {

using ComTest::Failed;

TEST(SessionMgrUnstarted, MethodsThatNeedTheManagerRefuseTheOthersWork) {
    VmTest::TemporaryRegistry registry("session-mgr-unstarted");
    ASSERT_TRUE(Kestrel400::CompanyRegistry(u"QXR").WriteValue(u"BindToIP", u"192.0.2.1"));
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    HMODULE module = LoadLibraryA(VM_MODULE_PATH);
    ASSERT_NE(nullptr, module);
    auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_EQ(S_OK, reg());

    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"VantixMeridor12.SessionMgr.1", &clsid));
    ISSessionMgr* mgr = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISSessionMgr,
                                     reinterpret_cast<void**>(&mgr)));
    ATL::CComBSTR text(u"secMeridor"), password(u"pw");
    BSTR name = nullptr;
    ISStringEnum* methods = nullptr;
    ISMeridorSession* session = nullptr;
    const std::function<HRESULT()> refused[] = {
        [&] { return mgr->NameFromProgId(text, &name); },
        [&] { return mgr->put_SOCKSURI(text); },
        [&] { return mgr->get_InstalledAuthProgIds(&methods); },
        [&] { return mgr->Logon(text, password, text, text, &session); },
        [&] { return mgr->LogonWithToken(text, &session); },
        [&] { return mgr->GetSession(text, &session); }};
    for (const auto& call : refused) {
        const ComTest::Failure failure = Failed(call());
        EXPECT_EQ(E_UNEXPECTED, failure.hr);
        EXPECT_EQ(u"The session manager could not be initialized.", failure.description);
    }
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(nullptr, methods);
    EXPECT_EQ(nullptr, session);

    ISMeridorLogonInformation* info = nullptr;
    EXPECT_EQ(S_OK, mgr->CreateLogonInfo(&info));
    ISLanguageMgr* languages = nullptr;
    EXPECT_EQ(S_OK, mgr->get_LanguageMgr(&languages));
    ISTrustedPrincipal* principal = nullptr;
    EXPECT_EQ(S_OK, mgr->CreateTrustedPrincipal(text, text, &principal));
    EXPECT_EQ(E_NOTIMPL, mgr->putref_ConnectionInfo(nullptr));
    for (IUnknown* object : std::initializer_list<IUnknown*>{info, languages, principal})
        if (object) object->Release();
    mgr->Release();

    // Without a started broker nothing pins the module: it unloads.
    FreeLibrary(module);
    CoFreeUnusedLibraries();
    CoUninitialize();
}

}  // namespace
