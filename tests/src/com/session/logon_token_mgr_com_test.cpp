// The logon token manager object on the token object of a session logged on
// to the fake CMS: tokens by days and minutes, WCA tokens, release, the
// default token, through the vtable and through IDispatch by name; bad input,
// the library's failures, reconnect-and-retry and no token in the trace.
#include "logon_test_support.h"
// (the COM layer's headers after it)

#include <functional>
#include <string>

#include "../trace_capture.h"
#include "com_logon_token_mgr.h"
#include "com_object_test_support.h"
#include "session/logon_token.h"

namespace {

using ComTest::Arg;
using ComTest::Failed;
using ComTest::Text;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

class LogonTokenMgrComTest : public SessionTest::LogonSuite {
  protected:
    void SetUp() override {
        LogonSuite::SetUp();
        ASSERT_EQ(1, Logon(SessionTest::kBob, SessionTest::kBobPassword, m_security));
        CSmartRefCountPtr<CLogonTokenMgr> tokens(m_security->CreateLogonTokenMgr());
        ASSERT_TRUE(tokens);
        ASSERT_EQ(S_OK, CreateLogonTokenMgrObject(tokens.get(), 1033, m_security->GetDefaultToken(),
                                                  &m_session, &m_tokens));
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        if (m_tokens) m_tokens->Release();
        EXPECT_EQ(0, m_session.ChildCount());
        SetErrorInfo(0, nullptr);
        m_security.reset();
    }
    CComLogonTokenMgr* Object() { return static_cast<CComLogonTokenMgr*>(m_tokens); }
    // A token object whose session service cannot be reached.
    static CSmartRefCountPtr<CLogonTokenMgr> Unreachable() {
        CORBA::Object_var object = s_orb->string_to_object("corbaloc::1.2@127.0.0.1:1/Session");
        PLX_PLXs_Session_var service = PLX_PLXs_Session::_unchecked_narrow(object.in());
        return CSmartRefCountPtr<CLogonTokenMgr>(
            new IntLogonToken_impl(CmsName(), service.in(), PLX_PLXs_SessionEx::_nil(), nullptr));
    }
    // A token object on the fake's session service whose tokens carry cmsName.
    CSmartRefCountPtr<CLogonTokenMgr> Named(const SWCharString& cmsName) {
        return CSmartRefCountPtr<CLogonTokenMgr>(
            new IntLogonToken_impl(cmsName, m_security->GetSession(), m_security->GetSessionEx(), nullptr));
    }

    SessionTest::ClientSecurityHolder m_security;
    ComTest::FakeInternalSession m_session;
    ISLogonTokenMgr* m_tokens = nullptr;
};

TEST_F(LogonTokenMgrComTest, TokensByDaysAndMinutesAndTheirWcaForm) {
    ATL::CComBSTR computer(u"desk-7"), token, wca;
    ASSERT_EQ(S_OK, m_tokens->CreateLogonToken(computer, 1, 5, &token));
    const std::u16string prefix = CmsName().str() + u"@";
    EXPECT_EQ(prefix, Text(token).substr(0, prefix.size()));
    ASSERT_EQ(S_OK, m_tokens->CreateWCAToken(computer, 1, 5, &wca));
    const std::u16string marked = Text(wca);
    ASSERT_GT(marked.size(), 6u);
    EXPECT_EQ(u"ONEOFF", marked.substr(marked.size() - 6));
    EXPECT_EQ(prefix, marked.substr(0, prefix.size()));

    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_tokens, u"CreateLogonTokenEx", DISPATCH_METHOD,
                                    {Arg(u"desk-7"), Arg(LONG(30)), Arg(LONG(1))}, &result));
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(prefix, Text(result.bstrVal).substr(0, prefix.size()));
    VariantClear(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_tokens, u"CreateWCATokenEx", DISPATCH_METHOD,
                                    {Arg(u"desk-7"), Arg(LONG(30)), Arg(LONG(1))}, &result));
    EXPECT_EQ(u"ONEOFF", Text(result.bstrVal).substr(SysStringLen(result.bstrVal) - 6));
    VariantClear(&result);

    EXPECT_EQ(S_OK, m_tokens->ReleaseToken(token));
    EXPECT_EQ(S_OK, ComTest::Invoke(m_tokens, u"ReleaseToken", DISPATCH_METHOD, {Arg(Text(wca).c_str())}));
    // The script's arguments are coerced as declared; an object is not a number.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, ComTest::Invoke(m_tokens, u"CreateLogonToken", DISPATCH_METHOD,
                                                   {Arg(u"desk-7"), Arg(u"many"), Arg(LONG(1))}));
}

TEST_F(LogonTokenMgrComTest, TheDefaultTokenIsTheSessionsAndChangesOnlyWithSetImpl) {
    BSTR token = nullptr;
    ASSERT_EQ(S_OK, m_tokens->get_DefaultToken(&token));
    EXPECT_EQ(m_security->GetDefaultToken().str(), Text(token));
    SysFreeString(token);
    EXPECT_EQ(TraceCapture::Address(Object()), TraceStringFromOutISLogonTokenMgr(&m_tokens).toUTF8());
    CSmartRefCountPtr<CLogonTokenMgr> tokens(m_security->CreateLogonTokenMgr());
    Object()->SetImpl(tokens.get(), 1033, SWCharString());
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_tokens, u"DefaultToken", DISPATCH_PROPERTYGET, {}, &result));
    ASSERT_EQ(VT_BSTR, result.vt);
    ASSERT_NE(nullptr, result.bstrVal);
    EXPECT_EQ(0u, SysStringLen(result.bstrVal));
    VariantClear(&result);
}

TEST_F(LogonTokenMgrComTest, BadInputAndLibraryFailuresAreReportedWithTheirMessages) {
    ATL::CComBSTR computer(u"desk-7");
    const std::function<HRESULT()> nullOut[] = {
        [&] { return m_tokens->CreateLogonToken(computer, 1, 1, nullptr); },
        [&] { return m_tokens->CreateLogonTokenEx(computer, 1, 1, nullptr); },
        [&] { return m_tokens->CreateWCAToken(computer, 1, 1, nullptr); },
        [&] { return m_tokens->CreateWCATokenEx(computer, 1, 1, nullptr); },
        [&] { return m_tokens->get_DefaultToken(nullptr); }};
    for (const auto& call : nullOut) {
        const ComTest::Failure refused = Failed(call());
        EXPECT_EQ(E_POINTER, refused.hr);
        EXPECT_EQ(u"Invalid pointer.", refused.description);
    }

    BSTR token = nullptr;
    // A negative validity: the library's refusal, reported as it is.
    const ComTest::Failure negative = Failed(m_tokens->CreateLogonToken(computer, -1, 1, &token));
    EXPECT_EQ(E_INVALIDARG, negative.hr);
    EXPECT_EQ(u"One or more arguments are invalid.", negative.description);
    EXPECT_EQ(nullptr, token);
    EXPECT_EQ(0, m_session.ReconnectCount());

    // A token that does not fit the 1,024-character buffer.
    Object()->SetImpl(Named(SWCharString(std::u16string(1100, u'c'))).get(), 1033, SWCharString());
    const ComTest::Failure tooLong = Failed(m_tokens->CreateLogonTokenEx(computer, 5, 1, &token));
    EXPECT_EQ(static_cast<HRESULT>(0x80042A09), tooLong.hr);
    EXPECT_EQ(u"The buffer is too small.", tooLong.description);
    EXPECT_EQ(nullptr, token);

    // No library object at all.
    Object()->SetImpl(nullptr, 1033, SWCharString());
    const ComTest::Failure none = Failed(m_tokens->CreateLogonToken(computer, 1, 1, &token));
    EXPECT_EQ(E_UNEXPECTED, none.hr);
    EXPECT_EQ(u"The object has no internal implementation.", none.description);
    EXPECT_EQ(E_UNEXPECTED, m_tokens->ReleaseToken(computer));
    SetErrorInfo(0, nullptr);
}

TEST_F(LogonTokenMgrComTest, ACommunicationFailureReconnectsOnceAndSendsTheRequestAgain) {
    CSmartRefCountPtr<CLogonTokenMgr> good(m_security->CreateLogonTokenMgr());
    m_session.onReconnect = [&] { Object()->SetImpl(good.get(), 1033, u"after-reconnect"); };
    Object()->SetImpl(Unreachable().get(), 1033, SWCharString());
    ATL::CComBSTR computer(u"desk-7"), token, current;
    ASSERT_EQ(S_OK, m_tokens->CreateLogonToken(computer, 10, 1, &token));
    EXPECT_EQ(1, m_session.ReconnectCount());
    ASSERT_EQ(S_OK, m_tokens->get_DefaultToken(&current));
    EXPECT_EQ(u"after-reconnect", Text(current));
}

TEST_F(LogonTokenMgrComTest, TokensNeverReachTheTrace) {
    TraceCapture trace("*=7");
    ATL::CComBSTR computer(u"desk-7"), token, defaultToken;
    ASSERT_EQ(S_OK, m_tokens->CreateLogonToken(computer, 1, 1, &token));
    ASSERT_EQ(S_OK, m_tokens->get_DefaultToken(&defaultToken));
    EXPECT_EQ(S_OK, m_tokens->ReleaseToken(token));
    const std::string tokenText = ComTest::Narrow(Text(token)),
                      defaultText = ComTest::Narrow(Text(defaultToken));
    const std::string tokenPart = tokenText.substr(tokenText.find('@') + 1);
    const std::string defaultPart = defaultText.substr(defaultText.find('@') + 1);
    ASSERT_FALSE(tokenPart.empty());
    ASSERT_FALSE(defaultPart.empty());
    for (const std::string& line : trace.Take()) {
        EXPECT_EQ(std::string::npos, line.find(tokenPart)) << line;
        EXPECT_EQ(std::string::npos, line.find(defaultPart)) << line;
    }
}

}  // namespace
