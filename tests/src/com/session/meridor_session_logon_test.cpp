// The logons of SessionMgr against a cluster of three fake CMS processes, as
// they wrap the library session: refused token logons fail and hand nothing
// out; a token the CMS knows gives a session of its user.
#include "logon_cluster_support.h"
// (the COM layer's headers after it)

#include "com_meridor_session.h"
#include "com_object_test_support.h"
#include "com_session_mgr.h"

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

TEST_F(MeridorSessionLogon, RefusedTokensFailAndHandNothingOut) {
    const Kestrel400::SWCharString unknown = Name(0) + u"@no-such-token";
    ATL::CComBSTR token(unknown.c_str());
    ISMeridorSession* session = reinterpret_cast<ISMeridorSession*>(m_mgr);
    const ComTest::Failure byToken = Failed(m_mgr->LogonWithToken(token, &session));
    EXPECT_EQ(E_ACCESSDENIED, byToken.hr);
    EXPECT_EQ(u"Access denied: the CMS did not grant the logon.", byToken.description);
    EXPECT_EQ(nullptr, session);
    session = reinterpret_cast<ISMeridorSession*>(m_mgr);
    EXPECT_EQ(E_ACCESSDENIED, Failed(m_mgr->LogonWithTokenEx(token, nullptr, &session)).hr);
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
