// The user information object on the user information of a session logged on
// to the fake CMS: the user's strings, profile strings and credentials,
// password change, locale, time zone and personal objects, through the
// vtable and through IDispatch by name; bad input, a missing library object,
// reconnect-and-retry on a communication failure, and no secret in the trace.
#include "logon_test_support.h"
// (the COM layer's headers after it)

#include <functional>

#include "../trace_capture.h"
#include "com_object_test_support.h"
#include "com_user_info.h"
#include "plxhelper/generic_client_exception.h"
#include "session/user_info.h"

namespace {

using ComTest::Arg;
using ComTest::Failed;
using ComTest::Text;
using Kestrel400::CSmartRefCountPtr;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;

class UserInfoComTest : public SessionTest::LogonSuite {
  protected:
    void SetUp() override {
        LogonSuite::SetUp();
        ASSERT_EQ(1, Logon(SessionTest::kAlice, SessionTest::kAlicePassword, m_security));
        CSmartRefCountPtr<IntUserInfo_impl> info(m_security->GetUserInfo());
        ASSERT_TRUE(info);
        ASSERT_EQ(S_OK, CreateUserInfoObject(info.get(), 1033, &m_session, &m_info));
        EXPECT_EQ(1, m_session.ChildCount());
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        if (m_info) m_info->Release();
        EXPECT_EQ(0, m_session.ChildCount());  // the last release detached it
        SetErrorInfo(0, nullptr);
        m_security.reset();
    }

    // A user information of its own over the fake's session service.
    CSmartRefCountPtr<IntUserInfo_impl> WithBag(CPropWireObjectPtr bag) {
        PLX_PLXs_Session_var service = SessionService<PLX_PLXs_Session>();
        return CSmartRefCountPtr<IntUserInfo_impl>(
            new IntUserInfo_impl(service.in(), nullptr, std::move(bag)));
    }
    // One whose session service cannot be reached: every remote call fails
    // as a communication failure.
    static CSmartRefCountPtr<IntUserInfo_impl> Unreachable() {
        CORBA::Object_var object = s_orb->string_to_object("corbaloc::1.2@127.0.0.1:1/Session");
        PLX_PLXs_Session_var service = PLX_PLXs_Session::_unchecked_narrow(object.in());
        return CSmartRefCountPtr<IntUserInfo_impl>(new IntUserInfo_impl(service.in(), nullptr, nullptr));
    }
    CComUserInfo* Object() { return static_cast<CComUserInfo*>(m_info); }

    SessionTest::ClientSecurityHolder m_security;
    ComTest::FakeInternalSession m_session;
    ISUserInfo* m_info = nullptr;
};

TEST_F(UserInfoComTest, TheUsersStringsThroughTheVtableAndByName) {
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, m_info->get_UserName(&text));
    EXPECT_EQ(u"alice", Text(text));
    SysFreeString(text);
    ASSERT_EQ(S_OK, m_info->get_AuthenMethod(&text));
    EXPECT_EQ(u"secMeridor", Text(text));
    SysFreeString(text);
    LONG id = 0;
    ASSERT_EQ(S_OK, m_info->get_UserId(&id));
    EXPECT_EQ(101, id);

    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_info, u"UserName", DISPATCH_PROPERTYGET, {}, &result));
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(u"alice", Text(result.bstrVal));
    VariantClear(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_info, u"userid", DISPATCH_PROPERTYGET, {}, &result));
    ASSERT_EQ(VT_I4, result.vt);
    EXPECT_EQ(101, result.lVal);

    // The object formatter names the implementing object.
    EXPECT_EQ(TraceCapture::Address(Object()), TraceStringFromOutISUserInfo(&m_info).toUTF8());
    ISUserInfo* none = nullptr;
    EXPECT_EQ("", TraceStringFromOutISUserInfo(&none).toUTF8());
}

TEST_F(UserInfoComTest, UserIdIsTheDecimalNumberAfterTheHash) {
    struct Case {
        const char16_t* id;  // property 273; the id text is "#" and it
        HRESULT hr;
        LONG value;
    };
    const Case cases[] = {
        {u"12", S_OK, 12},           {u"", E_FAIL, 0},  {u"x1", E_FAIL, 0}, {u"12a", E_FAIL, 0},
        {u"99999999999", E_FAIL, 0}, {u"-7", S_OK, -7}, {u"-", E_FAIL, 0}};
    for (const Case& c : cases) {
        CPropWireObjectPtr bag(new CPropWireObject);
        bag->SetProperty(273, c.id);
        Object()->SetImpl(WithBag(bag).get(), 1033);
        LONG id = -99;
        const ComTest::Failure result = Failed(m_info->get_UserId(&id));
        EXPECT_EQ(c.hr, result.hr) << ComTest::Narrow(c.id);
        if (c.hr == S_OK) {
            EXPECT_EQ(c.value, id);
        } else {
            EXPECT_EQ(-99, id);
            EXPECT_EQ(u"The operation failed.", result.description);  // message 42508
        }
    }
}

TEST_F(UserInfoComTest, ProfileStringsAndCredentialsByNameAsAScriptSetsThem) {
    ASSERT_EQ(S_OK, ComTest::Invoke(m_info, u"ProfileString", DISPATCH_PROPERTYPUT,
                                    {Arg(u"Colour"), Arg(u"teal")}));
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK,
              ComTest::Invoke(m_info, u"ProfileString", DISPATCH_PROPERTYGET, {Arg(u"Colour")}, &result));
    EXPECT_EQ(u"teal", Text(result.bstrVal));
    VariantClear(&result);

    ATL::CComBSTR name(u"Warehouse"), value(u"w-secret"), read;
    ASSERT_EQ(S_OK, m_info->SetSecondaryCredential(name, value));
    ASSERT_EQ(S_OK, m_info->get_SecondaryCredential(name, &read));
    EXPECT_EQ(u"w-secret", Text(read));
    // The credential is a profile string of its own, under the prefixed name.
    ATL::CComBSTR prefixed(u"__VM2CRED_Warehouse"), raw;
    ASSERT_EQ(S_OK, m_info->get_ProfileString(prefixed, &raw));
    EXPECT_EQ(u"w-secret", Text(raw));

    // A null value is refused; a null name is the empty name.
    for (auto put : {&ISUserInfo::put_ProfileString, &ISUserInfo::SetProfileString,
                     &ISUserInfo::put_SecondaryCredential, &ISUserInfo::SetSecondaryCredential}) {
        const ComTest::Failure refused = Failed((m_info->*put)(name, nullptr));
        EXPECT_EQ(E_POINTER, refused.hr);
        EXPECT_EQ(u"Invalid pointer.", refused.description);  // message 42505
    }
    EXPECT_EQ(S_OK, m_info->put_ProfileString(nullptr, value));
    // A script passing an object where a text belongs is stopped by the dispatch layer.
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    object.punkVal = m_info;
    m_info->AddRef();
    EXPECT_EQ(DISP_E_TYPEMISMATCH,
              ComTest::Invoke(m_info, u"SetProfileString", DISPATCH_METHOD, {Arg(u"Colour"), object}));
}

TEST_F(UserInfoComTest, NullOutPointersAreRefusedWithTheirMessage) {
    BSTR* noText = nullptr;
    LONG* noNumber = nullptr;
    ATL::CComBSTR name(u"x");
    const HRESULT results[] = {m_info->get_UserName(noText),
                               m_info->get_UserDesc(noText),
                               m_info->get_AuthenMethod(noText),
                               m_info->get_UserId(noNumber),
                               m_info->get_ProfileString(name, noText),
                               m_info->get_SecondaryCredential(name, noText),
                               m_info->get_PasswordExpiry(noNumber),
                               m_info->get_Locale(nullptr),
                               m_info->get_TimeZone(nullptr),
                               m_info->get_PersonalObjectId(name, noNumber),
                               m_info->get_PreferredViewingLocale(nullptr)};
    for (HRESULT hr : results) EXPECT_EQ(E_POINTER, hr);
    EXPECT_EQ(u"Invalid pointer.", Failed(E_POINTER).description);
}

TEST_F(UserInfoComTest, PasswordChangeAndLookupsReportTheirFailures) {
    ATL::CComBSTR wrong(u"wrong"), fresh(u"Fresh-3"), old(SessionTest::kAlicePassword);
    const ComTest::Failure refused = Failed(m_info->put_Password(wrong, fresh));
    EXPECT_EQ(E_FAIL, refused.hr);
    EXPECT_EQ(u"The operation failed.", refused.description);
    ASSERT_EQ(S_OK, m_info->SetPassword(old, fresh));
    ASSERT_EQ(S_OK, m_info->put_Password(fresh, old));

    LONG id = 0;
    ATL::CComBSTR kind(u"NoSuchKind");
    const ComTest::Failure missing = Failed(m_info->get_PersonalObjectId(kind, &id));
    EXPECT_EQ(kUserInfoNoSuchEntry, missing.hr);
    EXPECT_FALSE(missing.description.empty());
}

TEST_F(UserInfoComTest, LocaleAndTimeZoneWithTheirDefaults) {
    // Without a bag the CMS is asked, and it has no entry yet (status 3):
    // the defaults, not a failure.
    Object()->SetImpl(WithBag(nullptr).get(), 1033);
    VmLocale unset = static_cast<VmLocale>(7);
    VmTimeZone unsetZone = static_cast<VmTimeZone>(7);
    ASSERT_EQ(S_OK, m_info->get_Locale(&unset));
    EXPECT_EQ(vmLocaleUserDefault, unset);
    ASSERT_EQ(S_OK, m_info->get_TimeZone(&unsetZone));
    EXPECT_EQ(vmTimeZoneDefault, unsetZone);

    CPropWireObjectPtr bag(new CPropWireObject);
    bag->SetProperty(1755, int32_t(1036));
    bag->SetProperty(503, int32_t(46005));
    Object()->SetImpl(WithBag(bag).get(), 1033);
    VmLocale locale = vmLocaleUserDefault;
    VmTimeZone zone = vmTimeZoneDefault;
    ASSERT_EQ(S_OK, m_info->get_Locale(&locale));
    EXPECT_EQ(1036, locale);
    ASSERT_EQ(S_OK, m_info->get_TimeZone(&zone));
    EXPECT_EQ(46005, zone);

    // Nothing stored: the user default locale and the default time zone.
    Object()->SetImpl(WithBag(CPropWireObjectPtr(new CPropWireObject)).get(), 1033);
    ASSERT_EQ(S_OK, m_info->get_Locale(&locale));
    EXPECT_EQ(vmLocaleUserDefault, locale);
    ASSERT_EQ(S_OK, m_info->get_TimeZone(&zone));
    EXPECT_EQ(vmTimeZoneDefault, zone);

    // A stored locale becomes the locale of the library's messages.
    const unsigned int before = Plxlibhelper400::GenericClientException::m_ExceptionLocale;
    ASSERT_EQ(S_OK, ComTest::Invoke(m_info, u"Locale", DISPATCH_PROPERTYPUT, {Arg(LONG(1036))}));
    EXPECT_EQ(1036u, Plxlibhelper400::GenericClientException::m_ExceptionLocale.load());
    Plxlibhelper400::GenericClientException::m_ExceptionLocale = before;
    EXPECT_EQ(DISP_E_TYPEMISMATCH,
              ComTest::Invoke(m_info, u"Locale", DISPATCH_PROPERTYPUT, {Arg(u"French")}));
}

TEST_F(UserInfoComTest, WithoutALibraryObjectEveryMethodReportsInsteadOfThrowing) {
    Object()->SetImpl(nullptr, 1033);
    BSTR text = nullptr;
    VmLocale locale = vmLocaleUserDefault;
    const ComTest::Failure strings = Failed(m_info->get_UserName(&text));
    EXPECT_EQ(static_cast<HRESULT>(0x80042A0B), strings.hr);
    EXPECT_NE(u"<none>", strings.description);
    // The locale, time-zone and viewing-locale methods catch it at the boundary too.
    EXPECT_EQ(static_cast<HRESULT>(0x80042A0B), Failed(m_info->get_Locale(&locale)).hr);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A0B), Failed(m_info->put_TimeZone(vmTimeZoneDefault)).hr);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A0B), Failed(m_info->RemovePreferredViewingLocale()).hr);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A0B),
              Failed(m_info->put_PreferredViewingLocale(vmLocaleUserDefault)).hr);
}

TEST_F(UserInfoComTest, ACommunicationFailureReconnectsOnceAndRetriesWithTheNewObject) {
    CSmartRefCountPtr<IntUserInfo_impl> good(m_security->GetUserInfo());
    m_session.onReconnect = [&] { Object()->SetImpl(good.get(), 1033); };
    ATL::CComBSTR name(u"Colour"), value;
    ASSERT_EQ(S_OK, m_info->put_ProfileString(name, ATL::CComBSTR(u"teal")));  // what the retry reads

    Object()->SetImpl(Unreachable().get(), 1033);
    ASSERT_EQ(S_OK, m_info->get_ProfileString(name, &value));
    EXPECT_EQ(u"teal", Text(value));
    EXPECT_EQ(1, m_session.ReconnectCount());

    Object()->SetImpl(Unreachable().get(), 1033);
    VmTimeZone zone = vmTimeZoneDefault;
    EXPECT_EQ(S_OK, m_info->put_TimeZone(static_cast<VmTimeZone>(46005)));
    EXPECT_EQ(2, m_session.ReconnectCount());
    EXPECT_EQ(S_OK, m_info->get_TimeZone(&zone));

    // A refused reconnect ends the call with the session's answer; a
    // failure after the one reconnect is reported as it is.
    m_session.reconnectResult = static_cast<HRESULT>(0x80042A70);
    Object()->SetImpl(Unreachable().get(), 1033);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A70), m_info->get_ProfileString(name, &value));
    m_session.reconnectResult = S_OK;
    m_session.onReconnect = [] {};
    EXPECT_EQ(static_cast<HRESULT>(0x80040801), Failed(m_info->get_ProfileString(name, &value)).hr);
    EXPECT_EQ(4, m_session.ReconnectCount());
}

TEST_F(UserInfoComTest, PasswordsAndCredentialValuesNeverReachTheTrace) {
    TraceCapture trace("*=7");
    ATL::CComBSTR old(SessionTest::kAlicePassword), fresh(u"Fresh-Secret-9"), name(u"Vault"),
        value(u"vault-secret");
    EXPECT_EQ(S_OK, m_info->put_Password(old, fresh));
    EXPECT_EQ(S_OK, m_info->SetPassword(fresh, old));
    EXPECT_EQ(S_OK, m_info->put_SecondaryCredential(name, value));
    EXPECT_EQ(E_FAIL, m_info->put_Password(fresh, fresh));
    VmLocale locale = vmLocaleUserDefault;
    EXPECT_EQ(S_OK, m_info->get_Locale(&locale));
    const std::vector<std::string> lines = trace.Take();
    bool sawLocale = false;
    for (const std::string& line : lines) {
        for (const char* secret : {"Sesame-17", "Fresh-Secret-9", "vault-secret"})
            EXPECT_EQ(std::string::npos, line.find(secret)) << line;
        sawLocale = sawLocale || line.find("CComUserInfo::get_Locale") != std::string::npos;
    }
    EXPECT_TRUE(sawLocale);
}

}  // namespace
