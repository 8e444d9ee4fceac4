// Password logons through the session manager against a cluster of three
// fake CMS processes: by "@cluster" and by member name, a member that is
// down taken out and the next one tried, every member down, a denial that
// ends without a second pass, a CMS older than version 12, and the names a
// logon turns into a CMS to connect to.
#include "logon_cluster_support.h"

#include <fstream>

#include "plxhelper/communication_error.h"
#include "session/cluster_info.h"
#include "session/cms_names.h"
#include "session/session_registry.h"

namespace {

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::GenericClientException;
using SessionTest::SessionHolder;
using SessionTest::StartedManager;

class LogonOrchestrationTest : public SessionTest::LogonClusterSuite {
  protected:
    // The manager counts the pauses between passes.
    void CountPauses(StartedManager& manager) {
        manager->SetPassPause([this](long ms) {
            EXPECT_EQ(50, ms);
            ++m_pauses;
        });
    }
    // The list the next "@grove" logon walks: the one after this call's.
    static CInfoSessionManager::CMSList Resolve(StartedManager& manager) {
        SWCharStringCI name = u"@grove";
        CInfoSessionManager::CMSList list;
        EXPECT_TRUE(manager->GetApsNameFromCluster(name, list));
        return list;
    }
    static bool Inactive(StartedManager& manager, const SWCharString& cms) {
        auto record = manager->FindCluster(u"@grove");
        if (!record) return false;
        for (const SWCharStringCI& m : record->GetInactiveMembers())
            if (m.equalsNoCase(cms)) return true;
        return false;
    }
    int m_pauses = 0;
};

TEST_F(LogonOrchestrationTest, APasswordLogonByTheClusterNameGivesASessionOnAMember) {
    StartedManager manager;
    ASSERT_TRUE(manager.started);
    SessionHolder session;
    ASSERT_EQ(1, Logon(manager, u"@grove", session));
    ASSERT_TRUE(session);
    const int member = MemberIndex(session->GetAPSName());
    ASSERT_GE(member, 0);
    EXPECT_EQ(SWCharString(u"@grove"), session->GetClusterName());
        EXPECT_FALSE(session->GetSessionID().isEmpty());
    EXPECT_TRUE(session->GetDefaultToken().startsWith(session->GetAPSName() + u"@"));
    EXPECT_EQ(1200, session->GetVersion());
    EXPECT_TRUE(manager->FindCluster(u"@grove")->InUse());

    // Logoff ends the server session and leaves the cluster unused.
    const unsigned long logoffs = Calls(member, "UserLogoff");
    session->Logoff();
    EXPECT_EQ(logoffs + 1, Calls(member, "UserLogoff"));
    EXPECT_FALSE(manager->FindCluster(u"@grove")->InUse());
    session.reset();
    EXPECT_EQ(logoffs + 1, Calls(member, "UserLogoff"));
    EXPECT_FALSE(AnyPinger());
}

TEST_F(LogonOrchestrationTest, AMemberThatIsDownIsTakenOutAndTheNextTriedInTheSamePass) {
    StartedManager manager;
    CountPauses(manager);
    const CInfoSessionManager::CMSList seen = Resolve(manager);
    ASSERT_EQ(3, seen.GetSize());
    // The next logon starts one member further on.
    const int down = MemberIndex(seen[1]);
    Cluster().Kill(down);

    SessionHolder session;
    ASSERT_EQ(1, Logon(manager, u"@grove", session));
    EXPECT_TRUE(session->GetAPSName().equalsNoCase(seen[2]));
    EXPECT_TRUE(Inactive(manager, seen[1]));
    EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(seen[1]));
    EXPECT_EQ(0, m_pauses);
}

TEST_F(LogonOrchestrationTest, EveryMemberDownFailsAfterTwoPassesNamingEveryMember) {
    StartedManager manager;
    CountPauses(manager);
    const CInfoSessionManager::CMSList seen = Resolve(manager);
    for (int i = 0; i < Cluster().Count(); ++i) Cluster().Kill(i);

    SessionHolder session;
    GenericClientException caught;
    EXPECT_TRUE(Plxlibhelper400::IsCommunicationError(
        static_cast<HRESULT>(Failure([&] { Logon(manager, u"@grove", session); }, &caught).first)));
    EXPECT_FALSE(session);
    EXPECT_EQ(1, m_pauses);
    // The list that logon walked: the one after the resolution's.
    const SWCharString walked = seen[1] + seen[2] + seen[0];
    EXPECT_NE(std::u16string::npos, caught.get_Detail().str().find((u"Logon failed on APSs :" + walked).str()))
        << caught.get_Detail().toUTF8();
    for (const SWCharString& member : seen) {
        EXPECT_TRUE(Inactive(manager, member)) << member.toUTF8();
        EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(member));
    }
    EXPECT_FALSE(AnyPinger());
}

TEST_F(LogonOrchestrationTest, ADenialByEveryMemberEndsWithoutASecondPass) {
    StartedManager manager;
    CountPauses(manager);
    const unsigned long before = AllCalls("ContinueLogonEx4");
    SessionHolder session;
    EXPECT_EQ(2, Logon(manager, u"@grove", session, u"wrong"));
    EXPECT_FALSE(session);
    // Each member denied once: one pass, no pause.
    EXPECT_EQ(before + 3, AllCalls("ContinueLogonEx4"));
    EXPECT_EQ(0, m_pauses);
    EXPECT_FALSE(AnyPinger());
}

TEST_F(LogonOrchestrationTest, ACmsOlderThanVersion12IsRefusedUnlessAllowed) {
    for (int i = 0; i < Cluster().Count(); ++i) {
        FakeCms::Control_var control = Cluster().Control(i);
        control->offerLogon(4, L"11.5");
    }
    StartedManager manager;
    const unsigned long before = AllCalls("UserLogonEx4");
    SessionHolder session;
    EXPECT_EQ(2, Logon(manager, u"@grove", session));
    EXPECT_FALSE(session);
    EXPECT_EQ(before, AllCalls("UserLogonEx4"));  // refused before any logon call

    ASSERT_EQ(1, Logon(manager, u"@grove", session, SessionTest::kAlicePassword, true));
    EXPECT_EQ(1150, session->GetVersion());  // 1150 is kept as it is
}

TEST_F(LogonOrchestrationTest, AMemberNameWithItsPortIsUsedAsGivenAndTheRequestedMemberComesFirstWhenAsked) {
    // UseSpecifiedCMS: the member named is tried first.
    ASSERT_TRUE(UserAPSClusterMembersRegistry().WriteValue(u"UseSpecifiedCMS", u"yes"));
    StartedManager manager;
    for (int member = 0; member < Cluster().Count(); ++member) {
        SessionHolder session;
        ASSERT_EQ(1, Logon(manager, Name(member), session));
        EXPECT_EQ(Name(member), session->GetAPSName());
        session->Logoff();
    }
}

TEST_F(LogonOrchestrationTest, ABareHostIsTriedOnPort6400AndABadPortFailsWithNothingLeft) {
    // The services file names a live member's port: only a name left
    // without a port would reach it.
    VmTest::TemporaryDirectory folder("services");
    {
        std::ofstream services(folder.File("services"));
        services << "info-aps " << Cluster().Member(0).Port() << "/tcp\n";
    }
    SessionNames::SetServicesFilePath(folder.File("services"));
    StartedManager manager;
    SessionHolder session;
    GenericClientException caught;
    const auto failure = Failure([&] { Logon(manager, u"127.0.0.1", session); }, &caught);
    SessionNames::SetServicesFilePath("");
    EXPECT_NE(0u, failure.first);
    EXPECT_FALSE(session);
    EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(u"127.0.0.1"));
    EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(u"127.0.0.1:6400"));

    // A port that cannot be read: the name goes on as it is, and fails.
    for (const char16_t* bad : {u"127.0.0.1:99999", u"127.0.0.1:x1"}) {
        SessionTest::QuietAsserts quiet;
        EXPECT_NE(0u, Failure([&] { Logon(manager, bad, session); }).first) << SWCharString(bad).toUTF8();
        EXPECT_FALSE(session);
        EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(bad));
        EXPECT_FALSE(IntClientSecurity_impl::InspectPinger(bad, [](ClientPing_impl&) {}));
    }
    EXPECT_EQ(0, manager->GetAPSObjectsMap().GetCount());
}

}  // namespace
