// The pinger of a CMS after its last session left: parked with its thread,
// taken back by the next session of the CMS, pinging nothing meanwhile, and
// ended by the session manager's shut-down, by the library's own call and
// when its parking runs out.
#include "logon_test_support.h"

#include <chrono>
#include <vector>

#include "broker/wide_string.h"
#include "session/session_manager.h"

namespace {

using Kestrel400::SWCharString;
using SessionTest::ClientSecurityHolder;
using SessionTest::kAlice;
using SessionTest::kAlicePassword;
using SessionTest::kBob;
using SessionTest::kBobPassword;

class PingerParkingTest : public SessionTest::LogonSuite {
  protected:
    void TearDown() override {
        IntClientSecurity_impl::EndParkedPingers();
        IntClientSecurity_impl::SetPingerParkingTime(std::chrono::seconds(30));
    }

    // The thread number of the CMS's pinger (held or parked); 0 for none.
    static unsigned long ThreadOf(bool parked) {
        unsigned long number = 0;
        const auto look = [&](ClientPing_impl& pinger) { number = pinger.ThreadNumber(); };
        if (parked)
            IntClientSecurity_impl::InspectParkedPinger(CmsName(), look);
        else
            IntClientSecurity_impl::InspectPinger(CmsName(), look);
        return number;
    }
    // One cycle of the CMS's pinger now (held or parked).
    static void PingNow(bool parked) {
        const auto ping = [](ClientPing_impl& pinger) { pinger.Ping(); };
        ASSERT_TRUE(parked ? IntClientSecurity_impl::InspectParkedPinger(CmsName(), ping)
                           : IntClientSecurity_impl::InspectPinger(CmsName(), ping));
    }
    // The handles the CMS received after the first `before`, once there are
    // `count` more (pings are one-way; the connection keeps their order).
    std::vector<std::u16string> PingsAfter(CORBA::ULong before, CORBA::ULong count) {
        SeqSessionIds_var ids = m_control->awaitPings(before + count);
        std::vector<std::u16string> out;
        for (CORBA::ULong i = before; i < ids->length(); ++i) out.push_back(Broker::FromCorbaWString(ids[i].in()));
        return out;
    }
    CORBA::ULong PingsSoFar() {
        SeqSessionIds_var ids = m_control->awaitPings(0);
        return ids->length();
    }
};

TEST_F(PingerParkingTest, TheNextSessionTakesTheParkedPingerBackWithItsThreadAndOnlyItsHandleIsPinged) {
    const int threads = ClientPing_impl::LiveThreads();
    ClientSecurityHolder first;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, first));
    const SWCharString gone = first->GetSessionHandle();
    const unsigned long thread = ThreadOf(false);
    ASSERT_NE(0u, thread);
    EXPECT_EQ(threads + 1, ClientPing_impl::LiveThreads());

    first->ExplicitLogoff();
    first.reset();
    // No session holds the pinger any more; its thread waits on.
    EXPECT_EQ(-1, PingerUses(gone));
    EXPECT_EQ(thread, ThreadOf(true));
    EXPECT_EQ(threads + 1, ClientPing_impl::LiveThreads());
    const CORBA::ULong before = PingsSoFar();
    PingNow(true);  // holds nothing: sends nothing

    ClientSecurityHolder second;
    ASSERT_EQ(1, Logon(kBob, kBobPassword, second));
    EXPECT_EQ(thread, ThreadOf(false));  // the same thread, no new one
    EXPECT_EQ(0u, ThreadOf(true));
    EXPECT_EQ(threads + 1, ClientPing_impl::LiveThreads());
    EXPECT_EQ(1, PingerUses(second->GetSessionHandle()));
    EXPECT_EQ(0, PingerUses(gone));
    PingNow(false);
    EXPECT_EQ(std::vector<std::u16string>{second->GetSessionHandle().str()}, PingsAfter(before, 1));
}

TEST_F(PingerParkingTest, EndingTheParkedPingersJoinsTheirThreads) {
    const int threads = ClientPing_impl::LiveThreads();
    {
        ClientSecurityHolder security;
        ASSERT_EQ(1, Logon(kAlice, kAlicePassword, security));
    }  // logged off on release: parked
    ASSERT_NE(0u, ThreadOf(true));
    EXPECT_EQ(threads + 1, ClientPing_impl::LiveThreads());
    IntClientSecurity_impl::EndParkedPingers();
    EXPECT_EQ(threads, ClientPing_impl::LiveThreads());
    EXPECT_EQ(0u, ThreadOf(true));
    EXPECT_EQ(0u, ThreadOf(false));

    // A session that is still held keeps its pinger through the call.
    ClientSecurityHolder held;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, held));
    IntClientSecurity_impl::EndParkedPingers();
    EXPECT_EQ(1, PingerUses(held->GetSessionHandle()));
    EXPECT_EQ(threads + 1, ClientPing_impl::LiveThreads());
}

TEST_F(PingerParkingTest, TheSessionManagersShutDownEndsTheParkedPingers) {
    const int threads = ClientPing_impl::LiveThreads();
    {
        ClientSecurityHolder security;
        ASSERT_EQ(1, Logon(kAlice, kAlicePassword, security));
    }
    ASSERT_NE(0u, ThreadOf(true));
    // A manager that never started: its shut-down is the part under test.
    (new CInfoSessionManager)->release();
    EXPECT_EQ(0u, ThreadOf(true));
    EXPECT_EQ(threads, ClientPing_impl::LiveThreads());
}

TEST_F(PingerParkingTest, AParkingThatRunsOutEndsTheThreadAndTheNextSessionGetsANewPinger) {
    const int threads = ClientPing_impl::LiveThreads();
    IntClientSecurity_impl::SetPingerParkingTime(std::chrono::milliseconds(0));
    ClientSecurityHolder first;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, first));
    const unsigned long thread = ThreadOf(false);
    first.reset();
    ASSERT_TRUE(IntClientSecurity_impl::InspectParkedPinger(CmsName(),
                                                            [](ClientPing_impl& p) { p.AwaitThreadEnd(); }));
    EXPECT_EQ(threads, ClientPing_impl::LiveThreads());

    const CORBA::ULong before = PingsSoFar();
    ClientSecurityHolder second;
    ASSERT_EQ(1, Logon(kBob, kBobPassword, second));
    const unsigned long next = ThreadOf(false);
    EXPECT_NE(0u, next);
    EXPECT_NE(thread, next);
    EXPECT_EQ(0u, ThreadOf(true));
    EXPECT_EQ(threads + 1, ClientPing_impl::LiveThreads());
    PingNow(false);
    EXPECT_EQ(std::vector<std::u16string>{second->GetSessionHandle().str()}, PingsAfter(before, 1));
}

}  // namespace
