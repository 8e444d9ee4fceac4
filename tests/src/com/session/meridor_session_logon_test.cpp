// The logons of SessionMgr against a cluster of three fake CMS processes, as
// they wrap the library session: a logon whose user locale cannot be read
// still hands its session out (the failure is only traced); refused token
// logons hand nothing out and are no failure; a token the CMS knows gives a
// session of its user.
#include "logon_cluster_support.h"
// (the COM layer's headers after it)

#include "com_meridor_session.h"
#include "../trace_capture.h"
#include "com_object_test_support.h"
#include "com_session_mgr.h"
#include "scomobjectbase.h"

namespace {

using ComTest::Failed;
using ComTest::Text;

class MeridorSessionLogon : public SessionTest::LogonClusterSuite {
  protected:
    void SetUp() override {
        LogonClusterSuite::SetUp();
        ASSERT_EQ(S_OK, CreateSessionMgrObject(IID_ISSessionMgr, reinterpret_cast<void**>(&m_mgr)));
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        if (m_mgr) m_mgr->Release();
        SetErrorInfo(0, nullptr);
    }

    ISSessionMgr* m_mgr = nullptr;
    SessionTest::QuietAsserts m_quiet;
};

// Makes every object after the first fail to aggregate its marshaler.
int g_marshalers = 0;
HRESULT FirstMarshalerOnly(IUnknown* outer, IUnknown** marshaler) {
    if (++g_marshalers > 1) return E_OUTOFMEMORY;
    return CoCreateFreeThreadedMarshaler(outer, marshaler);
}

TEST_F(MeridorSessionLogon, AUserLocaleThatCannotBeReadIsTracedAndTheSessionHandedOut) {
    TraceCapture trace("*=7");
    ATL::CComBSTR user(SessionTest::kAlice), password(SessionTest::kAlicePassword), cms(u"@grove"),
        method(SessionTest::kMethod);
    ISMeridorSession* session = nullptr;
    // The user session is made; its user information, which the locale is
    // read from, cannot be.
    g_marshalers = 0;
    const SComMarshalerFactory previous = SComSetMarshalerFactory(&FirstMarshalerOnly);
    const HRESULT hr = m_mgr->Logon(user, password, cms, method, &session);
    SComSetMarshalerFactory(previous);
    ASSERT_EQ(S_OK, hr);
    ASSERT_NE(nullptr, session);
    EXPECT_FALSE(ComTest::TakeError().present);
    bool traced = false;
    for (const std::string& line : trace.Take())
        traced = traced || line.find("the user's locale could not be read") != std::string::npos;
    EXPECT_TRUE(traced);
    EXPECT_EQ(S_OK, session->Logoff());
    session->Release();
}

TEST_F(MeridorSessionLogon, RefusedTokensHandNothingOutAndAreNoFailure) {
    const Kestrel400::SWCharString unknown = Name(0) + u"@no-such-token";
    ATL::CComBSTR token(unknown.c_str());
    ISMeridorSession* session = reinterpret_cast<ISMeridorSession*>(m_mgr);
    const ComTest::Failure byToken = Failed(m_mgr->LogonWithToken(token, &session));
    EXPECT_EQ(S_OK, byToken.hr);
    EXPECT_EQ(u"<none>", byToken.description);
    EXPECT_EQ(nullptr, session);
    session = reinterpret_cast<ISMeridorSession*>(m_mgr);
    const ComTest::Failure byTokenEx = Failed(m_mgr->LogonWithTokenEx(token, nullptr, &session));
    EXPECT_EQ(S_OK, byTokenEx.hr);
    EXPECT_EQ(u"<none>", byTokenEx.description);
    EXPECT_EQ(nullptr, session);
}

TEST_F(MeridorSessionLogon, ATokenTheCmsKnowsLogsOn) {
    const Kestrel400::SWCharString known = Name(1) + u"@" + SessionTest::kBobToken;
    ATL::CComBSTR token(known.c_str());
    ISMeridorSession* byToken = nullptr;
    ASSERT_EQ(S_OK, m_mgr->LogonWithToken(token, &byToken));
    ASSERT_NE(nullptr, byToken);
    ATL::CComBSTR cms;
    ASSERT_EQ(S_OK, byToken->get_APSName(&cms));
    EXPECT_EQ(Name(1), Kestrel400::SWCharString(Text(cms)));
    ISUserInfo* info = nullptr;
    ASSERT_EQ(S_OK, byToken->get_UserInfo(&info));
    ATL::CComBSTR name;
    ASSERT_EQ(S_OK, info->get_UserName(&name));
    EXPECT_EQ(u"bob", Text(name));
    info->Release();
    EXPECT_EQ(S_OK, byToken->Logoff());
    byToken->Release();
}

}  // namespace
