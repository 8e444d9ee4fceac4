// The session manager as applications and scripts meet it: the registered
// module, SessionMgr created by ProgID, its methods through the vtable and
// through IDispatch by name, the logon information it makes, the logons'
// failures against a CMS that cannot be reached, and, with every trace site of
// the module on, no password, token, serialised session or SOCKS URI in the
// trace file.
#include <functional>
#include <memory>
#include <string>

#include "com_object_test_support.h"
#include "kestrel/registry.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"
#include "traced_module.h"

namespace {

using ComTest::Arg;
using ComTest::Failed;
using ComTest::Text;

constexpr char16_t kPassword[] = u"Pass-Word-41";
constexpr char16_t kToken[] = u"cms@Token-Text-77";
constexpr char16_t kSerialised[] = u"Serialised-Session-53";
// A CMS that cannot be reached: its cluster members cannot be read.
constexpr HRESULT kCmsUnreachable = static_cast<HRESULT>(0x80042A01u);
constexpr char16_t kSocksUri[] = u"socks5://proxyuser:Proxy-Secret-8@proxy:1080";

// An authentication plug-in of the machine, as its installer registers it.
void RegisterPlugin(const char16_t* key, const char16_t* progId, const char16_t* name) {
    const Kestrel400::CompanyRegistry plugin(std::u16string(u"Meridor\\Auth Plugins\\") + key);
    plugin.WriteValue(u"PROGID", progId);
    plugin.WriteValue(u"VERSION", u"1");
    plugin.WriteValue(u"NAME", name);
}

class SessionMgrModule : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<VmTest::TemporaryDirectory>("session-mgr-module");
        s_registry = std::make_unique<VmTest::TemporaryRegistry>(*s_folder, "registry");
        s_module = std::make_unique<ComTest::TracedModule>(s_folder->File("trace.log"));
        RegisterPlugin(u"AuthAlpha", u"authAlpha", u"Alpha Logon");
        RegisterPlugin(u"secMeridor", u"secMeridor", u"Meridor");
        ASSERT_TRUE(s_module->Load(VM_MODULE_PATH));
    }
    static void TearDownTestSuite() {
        s_module.reset();
        s_registry.reset();
        s_folder.reset();
    }
    void SetUp() override {
        SetErrorInfo(0, nullptr);
        ASSERT_EQ(S_OK, Create(&m_mgr));
    }
    void TearDown() override {
        if (m_mgr) m_mgr->Release();
        SetErrorInfo(0, nullptr);
    }

    static HRESULT Create(ISSessionMgr** mgr) {
        CLSID clsid = GUID_NULL;
        HRESULT hr = CLSIDFromProgID(u"VantixMeridor12.SessionMgr.1", &clsid);
        if (FAILED(hr)) return hr;
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISSessionMgr,
                                reinterpret_cast<void**>(mgr));
    }
    static std::string Trace() { return s_module->Trace(); }
    // The ProgIDs of the installed authentication methods, in order.
    static std::vector<std::u16string> AuthProgIds(ISSessionMgr* mgr) {
        std::vector<std::u16string> ids;
        ISStringEnum* list = nullptr;
        if (mgr->get_InstalledAuthProgIds(&list) != S_OK || !list) return ids;
        LONG count = 0;
        list->get_Count(&count);
        for (LONG i = 1; i <= count; ++i) {
            VARIANT index = Arg(i);
            BSTR item = nullptr;
            if (SUCCEEDED(list->get_Item(index, &item))) ids.push_back(Text(item));
            SysFreeString(item);
        }
        list->Release();
        return ids;
    }

    static inline std::unique_ptr<VmTest::TemporaryDirectory> s_folder;
    static inline std::unique_ptr<VmTest::TemporaryRegistry> s_registry;
    static inline std::unique_ptr<ComTest::TracedModule> s_module;
    ISSessionMgr* m_mgr = nullptr;
};

TEST_F(SessionMgrModule, SessionMgrsShareTheOneSessionManagerUntilTheLastGoes) {
    ISSessionMgr* second = nullptr;
    ASSERT_EQ(S_OK, Create(&second));
    EXPECT_NE(second, m_mgr);
    const std::vector<std::u16string> expected = {u"secMeridor", u"authAlpha"};
    EXPECT_EQ(expected, AuthProgIds(m_mgr));
    EXPECT_EQ(expected, AuthProgIds(second));
    second->Release();
    EXPECT_NE(std::string::npos, Trace().find("s_SingleSessionManager->getCount() = 2"));
    m_mgr->Release();
    m_mgr = nullptr;
    EXPECT_NE(std::string::npos, Trace().find("setting s_SingleSessionManager to NULL"));
    // A later one starts again.
    ASSERT_EQ(S_OK, Create(&m_mgr));
    EXPECT_EQ(expected, AuthProgIds(m_mgr));
}

TEST_F(SessionMgrModule, PropertiesAndMethodsByNameAsAScriptCallsThem) {
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_mgr, u"NameFromProgId", DISPATCH_METHOD, {Arg(u"AUTHALPHA")}, &result));
    EXPECT_EQ(u"Alpha Logon", Text(result.bstrVal));
    VariantClear(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_mgr, u"InstalledAuthProgIds", DISPATCH_PROPERTYGET, {}, &result));
    EXPECT_EQ(VT_DISPATCH, result.vt);
    VariantClear(&result);
    EXPECT_EQ(S_OK, ComTest::Invoke(m_mgr, u"SOCKSURI", DISPATCH_PROPERTYPUT, {Arg(kSocksUri)}));
    EXPECT_EQ(S_OK, ComTest::Invoke(m_mgr, u"SOCKSURI", DISPATCH_PROPERTYPUT, {Arg(u"")}));  // cleared
    ASSERT_EQ(S_OK, ComTest::Invoke(m_mgr, u"LanguageMgr", DISPATCH_PROPERTYGET, {}, &result));
    EXPECT_EQ(VT_DISPATCH, result.vt);
    VariantClear(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_mgr, u"CreateTrustedPrincipal", DISPATCH_METHOD,
                                    {Arg(u"carol"), Arg(u"cms-a")}, &result));
    ASSERT_EQ(VT_DISPATCH, result.vt);
    VARIANT name;
    VariantInit(&name);
    ASSERT_EQ(S_OK, ComTest::Invoke(result.pdispVal, u"Name", DISPATCH_PROPERTYGET, {}, &name));
    EXPECT_EQ(u"carol", Text(name.bstrVal));
    VariantClear(&name);
    VariantClear(&result);
    // A wrong argument type is stopped by the dispatch layer.
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    object.punkVal = m_mgr;
    m_mgr->AddRef();
    EXPECT_EQ(DISP_E_TYPEMISMATCH, ComTest::Invoke(m_mgr, u"NameFromProgId", DISPATCH_METHOD, {object}));
}

TEST_F(SessionMgrModule, RefusalsCarryTheirHresultAndMessage) {
    BSTR name = SysAllocString(u"untouched");
    ATL::CComBSTR missing(u"notInstalled");
    const ComTest::Failure notInstalled = Failed(m_mgr->NameFromProgId(missing, &name));
    EXPECT_EQ(E_INVALIDARG, notInstalled.hr);
    EXPECT_EQ(u"The authentication method is not installed on the client machine.", notInstalled.description);
    EXPECT_EQ(u"untouched", Text(name));
    SysFreeString(name);

    const std::function<HRESULT()> nullOut[] = {
        [&] { return m_mgr->NameFromProgId(missing, nullptr); },
        [&] { return m_mgr->get_InstalledAuthProgIds(nullptr); },
        [&] { return m_mgr->CreateTrustedPrincipal(missing, missing, nullptr); },
        [&] { return m_mgr->CreateLogonInfo(nullptr); }, [&] { return m_mgr->get_LanguageMgr(nullptr); }};
    for (const auto& call : nullOut) {
        const ComTest::Failure refused = Failed(call());
        EXPECT_EQ(E_POINTER, refused.hr);
        EXPECT_EQ(u"Invalid pointer.", refused.description);
    }
    IUnknown* anything = m_mgr;
    EXPECT_EQ(E_NOTIMPL, m_mgr->putref_ConnectionInfo(anything));
    EXPECT_EQ(E_NOTIMPL, m_mgr->putref_ConnectionInfo(nullptr));
    EXPECT_EQ(S_OK, m_mgr->put_SOCKSURI(nullptr));
}

TEST_F(SessionMgrModule, LogonInformationIsMadeByTheSessionManagerOnly) {
    ISMeridorLogonInformation* info = nullptr;
    ASSERT_EQ(S_OK, m_mgr->CreateLogonInfo(&info));
    using Getter = HRESULT (STDMETHODCALLTYPE ISMeridorLogonInformation::*)(BSTR*);
    using Setter = HRESULT (STDMETHODCALLTYPE ISMeridorLogonInformation::*)(BSTR);
    const std::pair<Getter, Setter> properties[] = {
        {&ISMeridorLogonInformation::get_ReportedIP, &ISMeridorLogonInformation::put_ReportedIP},
        {&ISMeridorLogonInformation::get_ReportedHostname, &ISMeridorLogonInformation::put_ReportedHostname},
        {&ISMeridorLogonInformation::get_ResolvedIP, &ISMeridorLogonInformation::put_ResolvedIP},
        {&ISMeridorLogonInformation::get_ResolvedHostname, &ISMeridorLogonInformation::put_ResolvedHostname}};
    int n = 0;
    for (const auto& [get, put] : properties) {
        BSTR value = nullptr;
        ASSERT_EQ(S_OK, (info->*get)(&value));  // nothing set: empty, not null
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(0u, SysStringLen(value));
        SysFreeString(value);
        const std::u16string text = u"10.0.0." + std::u16string(1, static_cast<char16_t>(u'1' + n++));
        ATL::CComBSTR in(text.c_str());
        ASSERT_EQ(S_OK, (info->*put)(in));
        ASSERT_EQ(S_OK, (info->*get)(&value));
        EXPECT_EQ(text, Text(value));
        SysFreeString(value);
        EXPECT_EQ(E_POINTER, (info->*get)(nullptr));
        EXPECT_EQ(u"Invalid pointer.", Failed(E_POINTER).description);
    }
    EXPECT_EQ(S_OK, ComTest::Invoke(info, u"ReportedIP", DISPATCH_PROPERTYPUT, {Arg(u"")}));
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(info, u"reportedip", DISPATCH_PROPERTYGET, {}, &result));
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(u"", Text(result.bstrVal));
    VariantClear(&result);
    info->Release();

    IUnknown* direct = nullptr;
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_MeridorLogonInformation, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IUnknown, reinterpret_cast<void**>(&direct))));
    EXPECT_EQ(nullptr, direct);
}

TEST_F(SessionMgrModule, LogonsToACmsThatCannotBeReachedFailAndHandNothingOut) {
    ATL::CComBSTR user(u"alice"), password(kPassword), cms(u"cms-a"), method(u"secMeridor"), token(kToken),
        serialised(kSerialised), target(u"SI_TARGETID");
    ISMeridorSession* session = reinterpret_cast<ISMeridorSession*>(m_mgr);  // not null on purpose
    const ComTest::Failure logon = Failed(m_mgr->Logon(user, password, cms, method, &session));
    EXPECT_EQ(kCmsUnreachable, logon.hr);
    EXPECT_NE(std::u16string::npos, logon.description.find(u"Could not connect to the Server to get factory : cms-a"));
    EXPECT_EQ(nullptr, session);
    EXPECT_TRUE(FAILED(m_mgr->LogonWithToken(token, &session)));
    EXPECT_TRUE(FAILED(m_mgr->GetSession(serialised, &session)));
    EXPECT_TRUE(FAILED(m_mgr->LogonEx(user, password, cms, method, nullptr, &session)));
    EXPECT_TRUE(FAILED(m_mgr->LogonWithTokenEx(token, nullptr, &session)));
    ISSessionMgrBackwardCompatible* older = nullptr;
    ASSERT_EQ(S_OK,
              m_mgr->QueryInterface(IID_ISSessionMgrBackwardCompatible, reinterpret_cast<void**>(&older)));
    EXPECT_TRUE(FAILED(older->GetSession(user, password, cms, method, target, &session)));
    older->Release();
    EXPECT_EQ(nullptr, session);
    // A script sees the failure as an exception carrying the HRESULT and the message.
    ComTest::DispatchError error;
    EXPECT_EQ(DISP_E_EXCEPTION,
              ComTest::Invoke(m_mgr, u"Logon", DISPATCH_METHOD,
                              {Arg(u"alice"), Arg(kPassword), Arg(u"cms-a"), Arg(u"")}, nullptr, &error));
    EXPECT_EQ(kCmsUnreachable, error.scode);
    EXPECT_EQ(logon.description, error.description);

    const std::function<HRESULT()> nullOut[] = {
        [&] { return m_mgr->Logon(user, password, cms, method, nullptr); },
        [&] { return m_mgr->LogonWithToken(token, nullptr); },
        [&] { return m_mgr->GetSession(serialised, nullptr); },
        [&] { return m_mgr->LogonTrustedPrincipal(nullptr, &session); }};
    for (const auto& call : nullOut) {
        const ComTest::Failure refused = Failed(call());
        EXPECT_EQ(E_POINTER, refused.hr);
        EXPECT_EQ(u"Invalid pointer.", refused.description);
    }
    // A principal of the system's own: its trusted password needs the
    // installation's shared secret, which this machine lacks.
    ISTrustedPrincipal* principal = nullptr;
    ASSERT_EQ(S_OK, m_mgr->CreateTrustedPrincipal(user, cms, &principal));
    EXPECT_TRUE(FAILED(m_mgr->LogonTrustedPrincipal(principal, &session)));
    EXPECT_EQ(nullptr, session);
    principal->Release();
}

// Last: the trace of this test's own calls, which reach every kind of secret,
// and of every call before it.
TEST_F(SessionMgrModule, ZzNoSecretInAnyTraceLine) {
    ATL::CComBSTR user(u"alice"), password(kPassword), cms(u"cms-a"), method(u"secMeridor"), token(kToken),
        serialised(kSerialised), socks(kSocksUri), address(u"192.0.2.7");
    ISMeridorLogonInformation* info = nullptr;
    ASSERT_EQ(S_OK, m_mgr->CreateLogonInfo(&info));
    EXPECT_EQ(S_OK, info->put_ReportedIP(address));
    info->Release();
    ISMeridorSession* session = nullptr;
    EXPECT_TRUE(FAILED(m_mgr->Logon(user, password, cms, method, &session)));
    EXPECT_TRUE(FAILED(m_mgr->LogonWithToken(token, &session)));
    EXPECT_TRUE(FAILED(m_mgr->GetSession(serialised, &session)));
    EXPECT_EQ(S_OK, m_mgr->put_SOCKSURI(socks));
    const std::string trace = Trace();
    EXPECT_NE(std::string::npos, trace.find("MdCOMSessionMgr::Logon"));
    EXPECT_NE(std::string::npos, trace.find("MdCOMSessionMgr::put_SOCKSURI"));
    EXPECT_NE(std::string::npos, trace.find("LogonInfo::put_ReportedIP"));
    EXPECT_NE(std::string::npos, trace.find("********"));
    for (const char* secret : {"Pass-Word-41", "Token-Text-77", "Serialised-Session-53", "Proxy-Secret-8"})
        EXPECT_EQ(std::string::npos, trace.find(secret)) << secret;
}

}  // namespace
