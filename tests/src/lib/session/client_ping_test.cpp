// The keep-alive pinger against a cluster of fake CMS processes: every held
// handle in one oneway call per cycle, shared handles counted, re-routing to
// another member when the CMS is lost and again when that member is lost,
// and a thread that ends with the pinger.
#include <gtest/gtest.h>

#include "cluster_test_support.h"
#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "session/client_ping.h"

namespace {

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using PingerPtr = Kestrel400::CSmartRefCountPtr<ClientPing_impl>;

class ClientPingTest : public SessionTest::ClusterSuite {
  protected:
    void SetUp() override {
        ClusterSuite::SetUp();
        ASSERT_TRUE(m_manager.started);
        SWCharStringCI name = Name(0);
        CInfoSessionManager::CMSList list;
        ASSERT_TRUE(m_manager->GetApsNameFromCluster(name, list));
    }

    PingerPtr Pinger(int member, long periodMs = 3600000) {
        APSObjectsPtr objects;
        m_manager->GetAPSObjects(objects, Name(member), true);
        CORBA::Object_var pinger = objects->GetPinger();
        return PingerPtr(new ClientPing_impl(pinger.in(), Name(member), m_manager.get(), periodMs));
    }
    static unsigned long Calls(int member) {
        FakeCms::Control_var control = Cluster().Control(member);
        return control->pingCalls();
    }
    // The ids member received so far, once there are at least count of them.
    static std::vector<std::u16string> Pings(int member, unsigned long count = 0) {
        FakeCms::Control_var control = Cluster().Control(member);
        SeqSessionIds_var ids = control->awaitPings(count);
        std::vector<std::u16string> out;
        for (CORBA::ULong i = 0; i < ids->length(); ++i) out.push_back(Broker::FromCorbaWString(ids[i].in()));
        return out;
    }
    static std::vector<std::u16string> Last(const std::vector<std::u16string>& all, size_t n) {
        return std::vector<std::u16string>(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
    }
    // The client's broker notices that the member's process is gone.
    static void Notice(int member) {
        CORBA::Object_var factory = Cluster().Member(member).Object("Factory");
        try {
            factory->_non_existent();
        } catch (const CORBA::SystemException&) {
        }
    }
    int IndexOf(const std::u16string& name) {
        for (int i = 0; i < Cluster().Count(); ++i)
            if (Name(i).str() == name) return i;
        return -1;
    }

    SessionTest::StartedManager m_manager;
};

const std::vector<std::u16string> kHandles = {u"101AbcDef", u"102GhiJkl", u"103MnoPqr"};

TEST_F(ClientPingTest, OneOnewayCallPerCycleCarriesEveryHeldHandle) {
    PingerPtr pinger = Pinger(1);
    ASSERT_TRUE(pinger->HasPingerEx());
    pinger->Ping();  // nothing held: nothing sent
    for (const auto& h : kHandles) pinger->add_session_handle(h);
    pinger->add_session_handle(u"101AbcDef");  // a second user of the same handle
    pinger->add_session_handle(u"");           // no session
    EXPECT_EQ(kHandles, pinger->GetHandles());
    EXPECT_EQ(2u, pinger->GetUseCount(u"101AbcDef"));

    const size_t before = Pings(1).size();
    const unsigned long calls = Calls(1);
    pinger->Ping();
    EXPECT_EQ(kHandles, Last(Pings(1, before + 3), 3));
    EXPECT_EQ(calls + 1, Calls(1));

    // One withdrawal of a shared handle keeps it; the second takes it out.
    EXPECT_TRUE(pinger->remove_session_handle(u"101AbcDef", false));
    EXPECT_EQ(3, pinger->GetHandles().GetSize());
    EXPECT_TRUE(pinger->remove_session_handle(u"101AbcDef", false));
    EXPECT_EQ(2, pinger->GetHandles().GetSize());
    // A forced withdrawal takes the handle and its count at once.
    pinger->add_session_handle(u"102GhiJkl");
    EXPECT_TRUE(pinger->remove_session_handle(u"102GhiJkl", true));
    EXPECT_EQ(0u, pinger->GetUseCount(u"102GhiJkl"));
    EXPECT_EQ((ClientPing_impl::HandleList{u"103MnoPqr"}), pinger->GetHandles());
    pinger->add_session_handle(u"102GhiJkl");
    EXPECT_EQ(1u, pinger->GetUseCount(u"102GhiJkl"));
    EXPECT_TRUE(pinger->remove_session_handle(u"199Never", false));  // never held: true
    EXPECT_EQ((ClientPing_impl::HandleList{u"103MnoPqr", u"102GhiJkl"}), pinger->GetHandles());
}

TEST_F(ClientPingTest, HandlesAreReRoutedWhenTheMemberIsKilledAndAgainWhenTheNextOneIs) {
    Kestrel400::SAssertObserver previous = Kestrel400::SetAssertObserver([](const Kestrel400::SAssertReport&) {});
    PingerPtr pinger = Pinger(0);
    for (const auto& h : kHandles) pinger->add_session_handle(h);

    Cluster().Kill(0);
    Notice(0);
    pinger->Ping();
    ClientPing_impl::FailoverMap failover = pinger->GetFailover();
    ASSERT_EQ(1, failover.GetCount());
    const int first = IndexOf(failover.begin()->first);
    ASSERT_GT(first, 0);
    EXPECT_EQ(3u, failover.begin()->second.size());
    const size_t before = Pings(first).size();
    const unsigned long calls = Calls(first);
    // From now on the member that took them gets them, in one call; the lost
    // CMS gets nothing.
    pinger->Ping();
    std::vector<std::u16string> got = Last(Pings(first, before + 3), 3);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(kHandles, got);
    EXPECT_EQ(calls + 1, Calls(first));

    // That member is lost too: the handles move on to the last one alive.
    Cluster().Kill(first);
    Notice(first);
    pinger->Ping();
    failover = pinger->GetFailover();
    ASSERT_EQ(1, failover.GetCount());
    const int second = IndexOf(failover.begin()->first);
    EXPECT_NE(0, second);
    EXPECT_NE(first, second);
    EXPECT_GE(Pings(second, 3).size(), 3u);

    Kestrel400::SetAssertObserver(previous);
    pinger = nullptr;
    Cluster().Restart(0);
    Cluster().Restart(first);
}

TEST_F(ClientPingTest, TheThreadPingsEachPeriodAndEndsWithThePinger) {
    const size_t before = Pings(2).size();
    PingerPtr pinger = Pinger(2, 20);
    pinger->add_session_handle(u"104Stuvwx");
    // Two cycles of the thread reach the CMS.
    EXPECT_GE(Pings(2, before + 2).size(), before + 2);
    pinger = nullptr;  // stops and joins the thread during its wait

    PingerPtr idle = Pinger(2);  // the first cycle would come an hour later
    idle->add_session_handle(u"105Yzabcd");
    idle = nullptr;
}

TEST_F(ClientPingTest, TheOlderInterfaceGetsOneCallPerNumericHandleAndSurvivesALostConnection) {
    CORBA::Object_var older = Cluster().Member(2).Object("PingerOld");
    PingerPtr pinger(new ClientPing_impl(older.in(), Name(2), m_manager.get(), 3600000));
    ASSERT_FALSE(pinger->HasPingerEx());
    ASSERT_TRUE(pinger->HasPinger());
    pinger->add_session_handle(u"77");
    pinger->add_session_handle(u"78");
    pinger->add_session_handle(u"79Abc");  // no number: cannot be pinged this way
    EXPECT_EQ((ClientPing_impl::HandleList{u"77", u"78"}), pinger->GetHandles());
    EXPECT_FALSE(pinger->remove_session_handle(u"80", false));  // never held: false

    size_t before = Pings(2).size();
    unsigned long calls = Calls(2);
    pinger->Ping();
    EXPECT_EQ((std::vector<std::u16string>{u"77", u"78"}), Last(Pings(2, before + 2), 2));
    EXPECT_EQ(calls + 2, Calls(2));

    // A lost connection does not end pinging: once the CMS is back, so are the pings.
    Cluster().Kill(2);
    Notice(2);
    pinger->Ping();
    EXPECT_TRUE(pinger->HasPinger());
    Cluster().Restart(2);
    pinger->Ping();
    EXPECT_EQ((std::vector<std::u16string>{u"77", u"78"}), Pings(2, 2));
}

TEST(ClientPingMask, HandlesKeepTheirSessionIdOnly) {
    EXPECT_EQ(u"101******", ClientPing_impl::MaskHandle(u"101AbcDef"));
    EXPECT_EQ(u"***", ClientPing_impl::MaskHandle(u"abc"));
    EXPECT_EQ(u"123", ClientPing_impl::MaskHandle(u"123"));
}

}  // namespace
