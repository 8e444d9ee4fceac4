// The user session's reconnect against a cluster of three fake CMS
// processes, its clock in the test's hand: a child's call that meets a lost
// CMS makes the session log on again elsewhere, re-bind its children and run
// the call once more; within 3,000 ms the stored result is answered without
// a new attempt; a failed reconnect is reported; children that cannot be
// re-bound are dropped and the others still visited; a child whose last
// release is under way is not revived.
#include "com_session_logon_suite.h"

#include <atomic>
#include <vector>

#include "com_meridor_session.h"
#include "com_object_test_support.h"
#include "com_session_mgr.h"
#include "com_user_info.h"
#include "session/logon_token.h"

namespace {

using ComTest::Failed;
using ComTest::Text;
using Kestrel400::SWCharString;

// A registered child of another implementation: a service (ISInternalService)
// that records what it is given, or an object that is neither.
class ServiceChild : public ISInternalService {
  public:
    explicit ServiceChild(bool isService) : m_isService(isService) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || (m_isService && IsEqualIID(riid, IID_ISInternalService))) {
            *ppv = static_cast<ISInternalService*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP SetImplPointers(BSTR serverReference, BSTR sessionURI) override {
        references.push_back(Text(serverReference));
        uris.push_back(Text(sessionURI));
        return S_OK;
    }
    STDMETHODIMP SetCOMSession(ISMeridorSession*) override { return S_OK; }

    bool m_isService;
    ULONG refs = 0;
    std::vector<std::u16string> references, uris;
};

class MeridorSessionReconnect : public SessionTest::ComSessionSuite {
  protected:
    void SetUp() override {
        ComSessionSuite::SetUp();
        m_member = MemberIndex(ApsName());
        ASSERT_GE(m_member, 0);
        KnowFailoverToken();
        SetErrorInfo(0, nullptr);
    }

    // Member i started again, knowing the fail-over token.
    void Restart(int member) {
        Cluster().Restart(member);
        KnowMarkedToken(member);
    }
    ISInternalSession* Internal() { return static_cast<ISInternalSession*>(Object()); }
    // One remote call of a child: a profile string stored.
    static HRESULT ProfileWrite(ISUserInfo* info) {
        ATL::CComBSTR name(u"Colour"), value(u"teal");
        return info->put_ProfileString(name, value);
    }
    // The token logons the running members have answered.
    static unsigned long TokenLogons() {
        unsigned long calls = 0;
        for (int i = 0; i < Cluster().Count(); ++i)
            if (Cluster().Member(i).Running()) calls += Calls(i, "LogonWithTokenEx4");
        return calls;
    }

    int m_member = -1;
};

TEST_F(MeridorSessionReconnect, ACallThatMeetsALostCmsReconnectsOnceAndSucceedsThenTheStoredResultIsAnswered) {
    ISUserInfo* info = nullptr;
    ISLogonTokenMgr* tokens = nullptr;
    ASSERT_EQ(S_OK, m_session->get_UserInfo(&info));
    ASSERT_EQ(S_OK, m_session->get_LogonTokenMgr(&tokens));
    ASSERT_EQ(S_OK, ProfileWrite(info));
    EXPECT_EQ(2u, Object()->RegisteredChildren());

    g_now += 5000;
    Cluster().Kill(m_member);
    const unsigned long before = TokenLogons();
    ASSERT_EQ(S_OK, ProfileWrite(info));  // one reconnect, and the call runs again
    EXPECT_EQ(before + 1, TokenLogons());
    const int second = MemberIndex(ApsName());
    EXPECT_GE(second, 0);
    EXPECT_NE(m_member, second);
    EXPECT_EQ(2u, Object()->RegisteredChildren());
    // The token manager was re-bound: the new session's default token.
    ATL::CComBSTR token;
    ASSERT_EQ(S_OK, tokens->get_DefaultToken(&token));
    EXPECT_NE(std::u16string::npos, Text(token).find(u"FAILVR"));
    Restart(m_member);

    // Lost again within 3,000 ms: the stored result, no new attempt; the
    // retry meets the failure and reports it.
    g_now += 2999;
    Cluster().Kill(second);
    EXPECT_EQ(static_cast<HRESULT>(0x80040801), Failed(ProfileWrite(info)).hr);
    EXPECT_EQ(Name(second), ApsName());  // no new session

    // Later the next reconnect runs.
    g_now += 1;
    const ComTest::Failure later = Failed(ProfileWrite(info));
    ASSERT_EQ(S_OK, later.hr) << ComTest::Narrow(later.description);
    EXPECT_NE(Name(second), ApsName());
    Restart(second);
    info->Release();
    tokens->Release();
    EXPECT_EQ(0u, Object()->RegisteredChildren());
}

TEST_F(MeridorSessionReconnect, NoAttemptWithinThreeSecondsOfCreationNorOfAFailedOne) {
    const unsigned long before = TokenLogons();
    g_now += 2999;
    EXPECT_EQ(S_OK, Internal()->Reconnect(m_session));
    EXPECT_EQ(before, TokenLogons());
    EXPECT_EQ(Name(m_member), ApsName());

    // Every member lost: the new logon fails and is reported, then answered
    // again without a report or an attempt for 3,000 ms.
    for (int i = 0; i < Cluster().Count(); ++i) Cluster().Kill(i);
    g_now += 1;
    const ComTest::Failure failed = Failed(Internal()->Reconnect(m_session));
    EXPECT_EQ(static_cast<HRESULT>(0x80042A70), failed.hr);
    EXPECT_NE(u"<none>", failed.description);
    g_now += 1000;
    const ComTest::Failure stored = Failed(Internal()->Reconnect(m_session));
    EXPECT_EQ(static_cast<HRESULT>(0x80042A70), stored.hr);
    EXPECT_EQ(u"<none>", stored.description);

    // A tick count that wrapped ends the quiet time.
    for (int i = 0; i < Cluster().Count(); ++i) Restart(i);
    g_now = 5;
    const unsigned long beforeWrap = TokenLogons();
    EXPECT_EQ(S_OK, Internal()->Reconnect(m_session));
    EXPECT_EQ(beforeWrap + 1, TokenLogons());
}

TEST_F(MeridorSessionReconnect, EveryChildIsVisitedAndThoseThatCannotBeReboundAreDropped) {
    ServiceChild neither(false), cmsService(true), lostService(true), memberService(true);
    const int other = (m_member + 1) % Cluster().Count();
    Internal()->Initializing(&neither);
    Internal()->Initializing(&lostService);
    Internal()->Initializing(&cmsService);
    Internal()->Initializing(&memberService);
    Object()->SetChildServer(&lostService, u"no-such-server.aps");
    Object()->SetChildServer(&memberService, Name(other));
    EXPECT_EQ(4u, Object()->RegisteredChildren());

    g_now += 5000;
    Cluster().Kill(m_member);
    ASSERT_EQ(S_OK, Internal()->Reconnect(m_session));
    // The CMS's service was given the new CMS and the session URI; the other
    // two are no longer registered.
    ASSERT_EQ(1u, cmsService.references.size());
    EXPECT_NE(u"", cmsService.references[0]);
    EXPECT_NE(u"", cmsService.uris[0]);
    EXPECT_TRUE(lostService.references.empty());
    // The member's service was given its own server again, not the CMS.
    const std::vector<FakeCmsTest::FakeCmsCluster::ServerObject> servers = Cluster().OwnServerObjects();
    const int cms = MemberIndex(ApsName());
    ASSERT_EQ(1u, memberService.references.size());
    EXPECT_EQ(servers[other].ior, ComTest::Narrow(memberService.references[0]));
    EXPECT_EQ(servers[cms].ior, ComTest::Narrow(cmsService.references[0]));
    EXPECT_EQ(2u, Object()->RegisteredChildren());
    EXPECT_EQ(0u, neither.refs);
    EXPECT_EQ(0u, cmsService.refs);
    Internal()->Terminating(&cmsService);
    Internal()->Terminating(&memberService);
    Restart(m_member);
}

TEST_F(MeridorSessionReconnect, AChildWhoseLastReleaseIsUnderWayIsNotRevived) {
    // A user information object at count 0 that is still registered, as one
    // is between its last release and its unregistering.
    ATL::CComObject<CComUserInfo>* dying = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&dying));
    dying->m_ObjectLocale = 1033;
    IUnknown* registered = static_cast<ISUserInfo*>(dying);
    Internal()->Initializing(registered);

    g_now += 5000;
    Cluster().Kill(m_member);
    ASSERT_EQ(S_OK, Internal()->Reconnect(m_session));
    EXPECT_EQ(0, dying->m_dwRef);  // no reference taken, so no second release to 0
    LONG expiry = 0;
    EXPECT_EQ(static_cast<HRESULT>(0x80042A0B), Failed(dying->get_PasswordExpiry(&expiry)).hr);  // not re-bound
    Internal()->Terminating(registered);
    delete dying;
    EXPECT_EQ(0u, Object()->RegisteredChildren());
    Restart(m_member);
}

TEST_F(MeridorSessionReconnect, AfterLogoffReconnectAndGettersReportTheLoggedOffUser) {
    ASSERT_EQ(S_OK, m_session->Logoff());
    g_now += 5000;
    const ComTest::Failure reconnect = Failed(Internal()->Reconnect(m_session));
    EXPECT_EQ(static_cast<HRESULT>(0x80042AA4), reconnect.hr);
    EXPECT_EQ(u"User has logged off", reconnect.description);
    ISUserInfo* info = nullptr;
    EXPECT_EQ(static_cast<HRESULT>(0x80042AA4), Failed(m_session->get_UserInfo(&info)).hr);
    EXPECT_EQ(nullptr, info);
}

}  // namespace
