// Logons as applications and scripts make them: the registered module,
// SessionMgr created by ProgID, a fake CMS with a demo user in a process of
// its own. Each logon, the user session's properties, its serialised form
// taken up again, tokens, user information and logoff, through the vtable
// and through IDispatch by name; refused logons hand nothing out; with every
// trace site of the module on, no password, token or serialised session in
// the trace file, and the session handle masked.
#include <functional>
#include <memory>
#include <string>

#include "com_object_test_support.h"
#include "demo_cms_child.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"
#include "traced_module.h"

namespace {

using ComTest::Arg;
using ComTest::Failed;
using ComTest::Text;

constexpr char16_t kUser[] = u"demo";
constexpr char16_t kPassword[] = u"Demo-Pass-1";
constexpr HRESULT kLoggedOff = static_cast<HRESULT>(0x80042AA4u);

class SessionModuleLogon : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<VmTest::TemporaryDirectory>("session-module-logon");
        s_registry = std::make_unique<VmTest::TemporaryRegistry>(*s_folder, "registry");
        s_cms = std::make_unique<ComTest::DemoCms>(DEMOCMS_PATH);
        s_module = std::make_unique<ComTest::TracedModule>(s_folder->File("trace.log"));
        ASSERT_TRUE(s_module->Load(VM_MODULE_PATH));
    }
    static void TearDownTestSuite() {
        s_module.reset();
        s_cms.reset();
        s_registry.reset();
        s_folder.reset();
    }
    void SetUp() override {
        SetErrorInfo(0, nullptr);
        CLSID clsid = GUID_NULL;
        ASSERT_EQ(S_OK, CLSIDFromProgID(u"VantixMeridor12.SessionMgr.1", &clsid));
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISSessionMgr,
                                         reinterpret_cast<void**>(&m_mgr)));
    }
    void TearDown() override {
        if (m_mgr) m_mgr->Release();
        SetErrorInfo(0, nullptr);
    }

    static std::u16string Cms() { return std::u16string(s_cms->Address().begin(), s_cms->Address().end()); }
    HRESULT Logon(const char16_t* password, ISMeridorSession** session) {
        ATL::CComBSTR user(kUser), secret(password), cms(Cms().c_str()), method(u"secMeridor");
        return m_mgr->Logon(user, secret, cms, method, session);
    }
    static std::u16string Read(HRESULT (STDMETHODCALLTYPE ISMeridorSession::*get)(BSTR*), ISMeridorSession* s) {
        BSTR text = nullptr;
        const HRESULT hr = (s->*get)(&text);
        std::u16string result = SUCCEEDED(hr) ? Text(text) : u"<failed>";
        SysFreeString(text);
        return result;
    }
    static std::string Trace() { return s_module->Trace(); }

    static inline std::unique_ptr<VmTest::TemporaryDirectory> s_folder;
    static inline std::unique_ptr<VmTest::TemporaryRegistry> s_registry;
    static inline std::unique_ptr<ComTest::DemoCms> s_cms;
    static inline std::unique_ptr<ComTest::TracedModule> s_module;
    ISSessionMgr* m_mgr = nullptr;
};

TEST_F(SessionModuleLogon, APasswordLogonGivesASessionThatKnowsItsCmsAndUser) {
    ISMeridorSession* session = nullptr;
    ASSERT_EQ(S_OK, Logon(kPassword, &session));
    ASSERT_NE(nullptr, session);
    EXPECT_EQ(Cms(), Read(&ISMeridorSession::get_APSName, session));
    EXPECT_EQ(Cms(), Read(&ISMeridorSession::get_CMSName, session));
    EXPECT_EQ(u"@demo", Read(&ISMeridorSession::get_ClusterName, session));
    EXPECT_NE(u"", Read(&ISMeridorSession::get_SessionID, session));
    EXPECT_NE(u"", Read(&ISMeridorSession::get_SessionURI, session));
    VmAPSVersion version = VmAPSVersion(0);
    VmMeridorVersion meridor = VmMeridorVersion(0);
    ASSERT_EQ(S_OK, session->get_APSVersion(&version));
    ASSERT_EQ(S_OK, session->get_MeridorVersion(&meridor));
    EXPECT_EQ(static_cast<LONG>(version), static_cast<LONG>(meridor));
    VARIANT_BOOL serverLogon = VARIANT_TRUE;
    ASSERT_EQ(S_OK, session->IsServerLogonSession(&serverLogon));
    EXPECT_EQ(VARIANT_FALSE, serverLogon);

    // Locale and time zone: the library takes every locale, and time zones
    // of its range only.
    ASSERT_EQ(S_OK, session->put_Locale(VmLocale(1036)));
    VmLocale locale = VmLocale(0);
    ASSERT_EQ(S_OK, session->get_Locale(&locale));
    EXPECT_EQ(1036, static_cast<LONG>(locale));
    for (const auto& [zone, expected] : {std::pair{46001, S_OK}, std::pair{0, S_OK}, std::pair{46147, E_INVALIDARG},
                                         std::pair{-1, E_INVALIDARG}, std::pair{46146, S_OK}}) {
        EXPECT_EQ(expected, Failed(session->put_TimeZone(VmTimeZone(zone))).hr) << zone;
    }
    // No preferred viewing locale of the user: the session's; the user's
    // default locale is none.
    VmLocale viewing = VmLocale(0);
    ASSERT_EQ(S_OK, session->get_EffectivePreferredViewingLocale(&viewing));
    EXPECT_EQ(1036, static_cast<LONG>(viewing));
    ASSERT_EQ(S_OK, session->put_Locale(vmLocaleUserDefault));
    EXPECT_EQ(E_INVALIDARG, Failed(session->get_EffectivePreferredViewingLocale(&viewing)).hr);
    ASSERT_EQ(S_OK, session->put_Locale(VmLocale(1036)));

    VmTimeZone zone = VmTimeZone(0);
    ASSERT_EQ(S_OK, session->get_TimeZone(&zone));
    EXPECT_EQ(46146, static_cast<LONG>(zone));

    ISUserInfo* info = nullptr;
    ASSERT_EQ(S_OK, session->get_UserInfo(&info));
    BSTR name = nullptr;
    ASSERT_EQ(S_OK, info->get_UserName(&name));
    EXPECT_EQ(u"demo", Text(name));
    SysFreeString(name);
    info->Release();

    // Tokens made and released through the session's token manager.
    ISLogonTokenMgr* tokens = nullptr;
    ASSERT_EQ(S_OK, session->get_LogonTokenMgr(&tokens));
    ATL::CComBSTR computer(u"desk-9");
    BSTR token = nullptr;
    ASSERT_EQ(S_OK, tokens->CreateLogonToken(computer, 1, 1, &token));
    EXPECT_NE(0u, SysStringLen(token));
    EXPECT_EQ(S_OK, tokens->ReleaseToken(token));
    SysFreeString(token);
    tokens->Release();

    // The rights and the file repository service come from the module too.
    ISRights* rights = nullptr;
    const ComTest::Failure madeRights = Failed(session->get_Rights(&rights));
    ASSERT_EQ(S_OK, madeRights.hr) << ComTest::Narrow(madeRights.description);
    ASSERT_NE(nullptr, rights);
    rights->Release();
    ISFileRepository* files = nullptr;
    ASSERT_EQ(S_OK, Failed(session->GetFileRepository(&files)).hr);
    ASSERT_NE(nullptr, files);
    files->Release();

    EXPECT_EQ(S_OK, session->Logoff());
    EXPECT_EQ(S_OK, session->Logoff());
    const ComTest::Failure after = Failed(session->get_APSName(&name));
    EXPECT_EQ(kLoggedOff, after.hr);
    EXPECT_EQ(kLoggedOff, Failed(session->get_CMSName(&name)).hr);
    EXPECT_EQ(kLoggedOff, Failed(session->get_UserInfo(&info)).hr);
    session->Release();
}

TEST_F(SessionModuleLogon, ASerialisedSessionIsTakenUpAgainWithItsIdentity) {
    ISMeridorSession* first = nullptr;
    ASSERT_EQ(S_OK, Logon(kPassword, &first));
    ASSERT_EQ(S_OK, first->put_Locale(VmLocale(1031)));
    const std::u16string id = Read(&ISMeridorSession::get_SessionID, first);
    BSTR serialised = nullptr;
    ASSERT_EQ(S_OK, first->get_SerializedSession(&serialised));
    first->Release();  // leaves the server session alive

    ISMeridorSession* again = nullptr;
    ASSERT_EQ(S_OK, m_mgr->GetSession(serialised, &again));
    SysFreeString(serialised);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(id, Read(&ISMeridorSession::get_SessionID, again));
    EXPECT_EQ(Cms(), Read(&ISMeridorSession::get_APSName, again));
    VmLocale locale = VmLocale(0);
    ASSERT_EQ(S_OK, again->get_Locale(&locale));
    EXPECT_EQ(1031, static_cast<LONG>(locale));
    EXPECT_EQ(S_OK, again->Logoff());
    again->Release();
}

TEST_F(SessionModuleLogon, EveryLogonGivesASessionOfTheUser) {
    ATL::CComBSTR user(kUser), password(kPassword), cms(Cms().c_str()), method(u"secMeridor"),
        token((Cms() + u"@Demo-Token-7").c_str()), target(u"SI_TARGETID");
    ISMeridorLogonInformation* info = nullptr;
    ASSERT_EQ(S_OK, m_mgr->CreateLogonInfo(&info));
    ISSessionMgrBackwardCompatible* older = nullptr;
    ASSERT_EQ(S_OK, m_mgr->QueryInterface(IID_ISSessionMgrBackwardCompatible, reinterpret_cast<void**>(&older)));
    const std::function<HRESULT(ISMeridorSession**)> logons[] = {
        [&](ISMeridorSession** s) { return m_mgr->LogonEx(user, password, cms, method, info, s); },
        [&](ISMeridorSession** s) { return older->GetSession(user, password, cms, method, target, s); },
        [&](ISMeridorSession** s) { return m_mgr->LogonWithToken(token, s); },
        [&](ISMeridorSession** s) { return m_mgr->LogonWithTokenEx(token, info, s); }};
    int n = 0;
    for (const auto& logon : logons) {
        ISMeridorSession* session = nullptr;
        const ComTest::Failure result = Failed(logon(&session));
        ASSERT_EQ(S_OK, result.hr) << n << " " << ComTest::Narrow(result.description);
        ASSERT_NE(nullptr, session);
        ISUserInfo* userInfo = nullptr;
        ASSERT_EQ(S_OK, session->get_UserInfo(&userInfo));
        BSTR name = nullptr;
        ASSERT_EQ(S_OK, userInfo->get_UserName(&name));
        EXPECT_EQ(u"demo", Text(name)) << n++;
        SysFreeString(name);
        userInfo->Release();
        EXPECT_EQ(S_OK, session->Logoff());
        session->Release();
    }
    older->Release();
    info->Release();
}

TEST_F(SessionModuleLogon, ARefusedPasswordLogonFailsAndHandsNothingOut) {
    ISMeridorSession* session = reinterpret_cast<ISMeridorSession*>(m_mgr);  // not null on purpose
    const ComTest::Failure wrong = Failed(Logon(u"not-the-password", &session));
    EXPECT_TRUE(FAILED(wrong.hr));
    EXPECT_NE(u"<none>", wrong.description);
    EXPECT_EQ(nullptr, session);
}

// A token or a serialised session the library does not take hands out no
// session and is no failure; a text that is no serialised session at all
// fails as the wire helper reports it. Through the vtable and by name.
TEST_F(SessionModuleLogon, RefusedTokensAndSerialisedSessionsGiveANullSession) {
    const std::u16string unknownToken = Cms() + u"@no-such-token";
    const std::u16string noCluster = u"PB1{183=s\"" + Cms() + u"\";352=s\"" + Cms() + u"@Demo-Token-7\";}";
    struct Case {
        const char* what;
        const char16_t* method;
        std::u16string text;
        HRESULT hr;
        const char16_t* description;  // of the error object; null: none
    } cases[] = {
        {"a token the CMS does not know", u"LogonWithToken", unknownToken, S_OK, nullptr},
        {"a serialised session without a token", u"GetSession", u"PB1{}", S_OK, nullptr},
        {"the empty serialised session", u"GetSession", u"", S_OK, nullptr},
        {"a serialised session without a cluster", u"GetSession", noCluster, S_OK, nullptr},
        {"a text that is no serialised session", u"GetSession", u"not a serialised session", E_INVALIDARG,
         u"Malformed property bag text at position 0: expected \"PB\""},
    };
    for (const Case& c : cases) {
        ATL::CComBSTR text(static_cast<int>(c.text.size()), c.text.c_str());
        ISMeridorSession* session = reinterpret_cast<ISMeridorSession*>(m_mgr);  // not null on purpose
        const ComTest::Failure direct = Failed(c.method == std::u16string(u"GetSession")
                                                   ? m_mgr->GetSession(text, &session)
                                                   : m_mgr->LogonWithToken(text, &session));
        EXPECT_EQ(c.hr, direct.hr) << c.what << " " << ComTest::Narrow(direct.description);
        EXPECT_EQ(c.description ? c.description : u"<none>", direct.description) << c.what;
        EXPECT_EQ(nullptr, session) << c.what;

        VARIANT result;
        VariantInit(&result);
        ComTest::DispatchError error;
        const HRESULT byName =
            ComTest::Invoke(m_mgr, c.method, DISPATCH_METHOD, {Arg(c.text.c_str())}, &result, &error);
        EXPECT_EQ(c.description ? DISP_E_EXCEPTION : S_OK, byName) << c.what;
        if (c.description) {
            EXPECT_EQ(c.hr, error.scode) << c.what;
            EXPECT_EQ(c.description, error.description) << c.what;
        } else {
            EXPECT_EQ(VT_DISPATCH, result.vt) << c.what;
            EXPECT_EQ(nullptr, result.pdispVal) << c.what;
        }
        VariantClear(&result);
    }
    // The Ex form of the token logon answers the same.
    ATL::CComBSTR token(unknownToken.c_str());
    ISMeridorSession* session = reinterpret_cast<ISMeridorSession*>(m_mgr);
    EXPECT_EQ(S_OK, Failed(m_mgr->LogonWithTokenEx(token, nullptr, &session)).hr);
    EXPECT_EQ(nullptr, session);
}

TEST_F(SessionModuleLogon, AScriptLogsOnReadsAndLogsOffByName) {
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_mgr, u"Logon", DISPATCH_METHOD,
                                    {Arg(kUser), Arg(kPassword), Arg(Cms().c_str()), Arg(u"secMeridor")}, &result));
    ASSERT_EQ(VT_DISPATCH, result.vt);
    IDispatch* session = result.pdispVal;
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(S_OK, ComTest::Invoke(session, u"CMSName", DISPATCH_PROPERTYGET, {}, &value));
    EXPECT_EQ(Cms(), Text(value.bstrVal));
    VariantClear(&value);
    ASSERT_EQ(S_OK, ComTest::Invoke(session, u"Locale", DISPATCH_PROPERTYPUT, {Arg(LONG(1040))}));
    ASSERT_EQ(S_OK, ComTest::Invoke(session, u"Locale", DISPATCH_PROPERTYGET, {}, &value));
    EXPECT_EQ(1040, value.lVal);
    VariantClear(&value);
    ASSERT_EQ(S_OK, ComTest::Invoke(session, u"UserInfo", DISPATCH_PROPERTYGET, {}, &value));
    ASSERT_EQ(VT_DISPATCH, value.vt);
    VARIANT name;
    VariantInit(&name);
    ASSERT_EQ(S_OK, ComTest::Invoke(value.pdispVal, u"UserName", DISPATCH_PROPERTYGET, {}, &name));
    EXPECT_EQ(u"demo", Text(name.bstrVal));
    VariantClear(&name);
    VariantClear(&value);
    ASSERT_EQ(S_OK, ComTest::Invoke(session, u"SerializedSession", DISPATCH_PROPERTYGET, {}, &value));
    EXPECT_NE(0u, SysStringLen(value.bstrVal));
    VariantClear(&value);
    ASSERT_EQ(S_OK, ComTest::Invoke(session, u"TimeZone", DISPATCH_PROPERTYPUT, {Arg(LONG(46001))}));
    ComTest::DispatchError error;
    EXPECT_EQ(DISP_E_EXCEPTION,
              ComTest::Invoke(session, u"TimeZone", DISPATCH_PROPERTYPUT, {Arg(LONG(46147))}, nullptr, &error));
    EXPECT_EQ(E_INVALIDARG, error.scode);
    ASSERT_EQ(S_OK, ComTest::Invoke(session, u"Logoff", DISPATCH_METHOD, {}));
    EXPECT_EQ(DISP_E_EXCEPTION,
              ComTest::Invoke(session, u"APSName", DISPATCH_PROPERTYGET, {}, &value, &error));
    EXPECT_EQ(kLoggedOff, error.scode);
    EXPECT_EQ(u"User has logged off", error.description);
    VariantClear(&result);
}

// Last: the trace of every call before, and of a token logon; the session
// handle shows masked only.
TEST_F(SessionModuleLogon, ZzNoSecretInAnyTraceLine) {
    ISMeridorSession* session = nullptr;
    ASSERT_EQ(S_OK, Logon(kPassword, &session));
    ISLogonTokenMgr* tokens = nullptr;
    ASSERT_EQ(S_OK, session->get_LogonTokenMgr(&tokens));
    ATL::CComBSTR computer(u"desk-9");
    BSTR token = nullptr, serialised = nullptr;
    ASSERT_EQ(S_OK, tokens->CreateLogonToken(computer, 1, 1, &token));
    ASSERT_EQ(S_OK, session->get_SerializedSession(&serialised));
    // The session handle inside the session URI.
    const std::u16string uri = Read(&ISMeridorSession::get_SessionURI, session);
    const size_t handleAt = uri.find(u"SI_SESSIONID=");
    ASSERT_NE(std::u16string::npos, handleAt) << ComTest::Narrow(uri);
    const std::u16string handle = uri.substr(handleAt + 13, uri.find(u'&', handleAt) - handleAt - 13);
    ASSERT_FALSE(handle.empty());
    ISMeridorSession* byToken = nullptr;
    m_mgr->LogonWithToken(token, &byToken);
    if (byToken) byToken->Release();
    ATL::CComBSTR known((Cms() + u"@Demo-Token-7").c_str());
    ASSERT_EQ(S_OK, m_mgr->LogonWithToken(known, &byToken));
    byToken->Logoff();
    byToken->Release();
    tokens->ReleaseToken(token);
    tokens->Release();
    session->Logoff();
    session->Release();

    const std::string trace = Trace();
    EXPECT_NE(std::string::npos, trace.find("MdCOMSessionMgr::Logon"));
    EXPECT_NE(std::string::npos, trace.find("MdCOMMeridorSession::get_SerializedSession"));
    EXPECT_NE(std::string::npos, trace.find("MdCOMMeridorSession::get_SessionURI"));
    EXPECT_NE(std::string::npos, trace.find("********"));
    EXPECT_EQ(std::string::npos, trace.find(ComTest::Narrow(handle))) << ComTest::Narrow(handle);
    std::string masked = ComTest::Narrow(handle);
    for (size_t i = masked.find_first_not_of("0123456789"); i < masked.size(); ++i) masked[i] = '*';
    EXPECT_NE(std::string::npos, trace.find("SI_SESSIONID=" + masked)) << masked;
    const std::u16string secrets[] = {kPassword, Text(token), Text(serialised), u"Demo-Token-7"};
    for (const std::u16string& secret : secrets) {
        ASSERT_GT(secret.size(), 8u);  // not the mask itself
        EXPECT_EQ(std::string::npos, trace.find(ComTest::Narrow(secret))) << ComTest::Narrow(secret);
    }
    SysFreeString(token);
    SysFreeString(serialised);
}

}  // namespace
