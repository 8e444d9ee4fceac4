// Token logons through the session manager against a cluster of three fake
// CMS processes: the named member first, the token a session keeps, and the
// "try <name>" answers of a CMS that the logon belongs to another one:
// followed inside the cluster, never outside it, and a loop ends.
#include "logon_cluster_support.h"

#include "fake_session_suite.h"

namespace {

using Kestrel400::SWCharString;
using SessionTest::SessionHolder;
using SessionTest::StartedManager;

constexpr CORBA::Short kLogonOnOtherCMS = 10521;

class TokenLogonOrchestrationTest : public SessionTest::LogonClusterSuite {
  protected:
    static void SetUpTestSuite() {
        LogonClusterSuite::SetUpTestSuite();
        s_outsider = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        SessionTest::SetUpLogonMember(*s_outsider);
        FakeCms::Control_var control = s_outsider->Control();
        for (const auto& [name, key] : {std::pair{L"PLXi.RuduZadar", "StoreRuduZadarEx4"},
                                        std::pair{L"Pinger.Pinger", "Pinger"}}) {
            CORBA::Object_var service = control->lookup(key);
            control->registerService(name, service.in());
        }
        control->storeObjects("CI_SYSTEMOBJECTS", SessionTest::AuthenticationMethodRecords(false));
    }
    static void TearDownTestSuite() {
        s_outsider.reset();
        LogonClusterSuite::TearDownTestSuite();
    }

    // Every token logon on the member answers "try <target>".
    static void Redirect(int member, const std::string& target) {
        FakeCms::Script s = SessionTest::Scripted(FakeCms::act_abuse, kLogonOnOtherCMS);
        const std::string details = "The logon belongs to another server, try <" + target + "> ";
        s.details = CORBA::wstring_dup(std::wstring(details.begin(), details.end()).c_str());
        FakeCms::Control_var control = Cluster().Control(member);
        control->setScript("LogonGen4", s);
    }
    static SWCharString BobToken(int member) { return Name(member) + u"@" + SessionTest::kBobToken; }

    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_outsider;
};

TEST_F(TokenLogonOrchestrationTest, ATokenLogsOnAtItsCmsAndTheSessionKeepsTheWholeTokenOnlyForAFailOver) {
    StartedManager manager;
    for (int member = 0; member < Cluster().Count(); ++member) {
        SessionHolder session;
        ASSERT_EQ(1, TokenLogon(manager, BobToken(member), false, session));
        EXPECT_EQ(Name(member), session->GetAPSName());
        // The session's own token, not the one it was made with.
        EXPECT_TRUE(session->GetDefaultToken().startsWith(Name(member) + u"@tok"));
        session->Logoff();
    }
    SessionHolder failedOver;
    ASSERT_EQ(1, TokenLogon(manager, BobToken(1), true, failedOver));
    EXPECT_EQ(BobToken(1), failedOver->GetDefaultToken());
    failedOver->Logoff();
    // An unknown token: no member grants it, in two passes.
    const unsigned long before = AllCalls("LogonWithTokenEx4");
    SessionHolder none;
    EXPECT_EQ(2, TokenLogon(manager, Name(0) + u"@no-such-token", false, none));
    EXPECT_FALSE(none);
    EXPECT_EQ(before + 6, AllCalls("LogonWithTokenEx4"));
    EXPECT_FALSE(AnyPinger());
}

TEST_F(TokenLogonOrchestrationTest, ARedirectToAMemberIsFollowed) {
    Redirect(1, Cluster().Name(2));
    const unsigned long first = Calls(1, "LogonWithTokenEx4"), second = Calls(2, "LogonWithTokenEx4");
    StartedManager manager;
    SessionHolder session;
    ASSERT_EQ(1, TokenLogon(manager, BobToken(1), false, session));
    EXPECT_EQ(Name(2), session->GetAPSName());
    EXPECT_EQ(first + 1, Calls(1, "LogonWithTokenEx4"));
    EXPECT_EQ(second + 1, Calls(2, "LogonWithTokenEx4"));
    session->Logoff();
}

TEST_F(TokenLogonOrchestrationTest, ARedirectOutsideTheClusterIsNotFollowed) {
    Redirect(1, s_outsider->Address());
    FakeCms::Control_var outsider = s_outsider->Control();
    const unsigned long outside = outsider->logonCalls("LogonWithTokenEx4");
    StartedManager manager;
    SessionHolder session;
    ASSERT_EQ(1, TokenLogon(manager, BobToken(1), false, session));
    // The entry counts as failed; the next member grants the logon.
    EXPECT_NE(Name(1), session->GetAPSName());
    EXPECT_GE(MemberIndex(session->GetAPSName()), 0);
    EXPECT_EQ(outside, outsider->logonCalls("LogonWithTokenEx4"));
    EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(SWCharString(s_outsider->Address())));
    session->Logoff();
}

TEST_F(TokenLogonOrchestrationTest, ARedirectLoopEndsAfterFiveRedirectsPerEntryWithoutASession) {
    for (int member = 0; member < Cluster().Count(); ++member)
        Redirect(member, Cluster().Name((member + 1) % Cluster().Count()));
    StartedManager manager;
    int pauses = 0;
    manager->SetPassPause([&](long) { ++pauses; });
    const unsigned long before = AllCalls("LogonWithTokenEx4");
    SessionHolder session;
    EXPECT_EQ(-1, TokenLogon(manager, BobToken(0), false, session));
    EXPECT_FALSE(session);
    // Two passes over three entries, each the first call and five redirects.
    EXPECT_EQ(before + 2 * 3 * 6, AllCalls("LogonWithTokenEx4"));
    EXPECT_EQ(1, pauses);
    EXPECT_FALSE(AnyPinger());
}

}  // namespace
