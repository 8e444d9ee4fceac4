// Many threads logging on and off through one session manager against a
// cluster of three fake CMS processes while one member crashes and comes
// back: every logon is granted or fails with a transport code, and no
// session handle is left with any member's pinger.
#include "logon_cluster_support.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "plxhelper/communication_error.h"
#include "session/cluster_info.h"
#include "session/session_registry.h"

namespace {

using Plxlibhelper400::GenericClientException;
using SessionTest::SessionHolder;
using SessionTest::StartedManager;

constexpr int kThreads = 16;
constexpr int kRounds = 50;

class LogonLoadTest : public SessionTest::LogonClusterSuite {
  protected:
    // Rounds finished by all threads, for the crash to wait on.
    void RoundDone() {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_rounds;
        m_changed.notify_all();
    }
    void AwaitRounds(int rounds) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_rounds >= rounds; });
    }
    void Unexpected(const std::string& what) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_unexpected.push_back(what);
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_rounds = 0;
    std::vector<std::string> m_unexpected;
};

TEST_F(LogonLoadTest, ThreadsLogOnAndOffWhileAMemberCrashesAndRestarts) {
    // A member named is tried first.
    ASSERT_TRUE(UserAPSClusterMembersRegistry().WriteValue(u"UseSpecifiedCMS", u"yes"));
    StartedManager manager;
    ASSERT_TRUE(manager.started);
    std::atomic<int> granted{0}, lost{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                try {
                    SessionHolder session;
                    const int status = Logon(manager, u"@grove", session);
                    if (status == 1 && session) {
                        session->Logoff();
                        ++granted;
                    } else {
                        Unexpected("status " + std::to_string(status));
                    }
                } catch (const GenericClientException& e) {
                    if (Plxlibhelper400::IsCommunicationError(e))
                        ++lost;
                    else
                        Unexpected(e.get_Reason().toUTF8());
                } catch (...) {
                    Unexpected("an exception of another kind");
                }
                RoundDone();
            }
        });
    }
    AwaitRounds(kThreads * kRounds / 4);
    Cluster().Kill(1);
    // A logon that asks for the crashed member first meets the crash for
    // certain: the member is taken out and the next one grants it.
    SessionHolder meeting;
    ASSERT_EQ(1, Logon(manager, Name(1), meeting));
    EXPECT_NE(Name(1), meeting->GetAPSName());
    meeting->Logoff();
    meeting.reset();
    bool out = false;
    for (const Kestrel400::SWCharStringCI& member : manager->FindCluster(u"@grove")->GetInactiveMembers())
        out = out || member == Name(1);
    EXPECT_TRUE(out);
    AwaitRounds(kThreads * kRounds / 2);
    Cluster().Restart(1);
    for (std::thread& thread : threads) thread.join();

    EXPECT_TRUE(m_unexpected.empty()) << m_unexpected.size() << " unexpected, first: " << m_unexpected.front();
    EXPECT_EQ(kThreads * kRounds, granted + lost);
    EXPECT_GT(granted.load(), kThreads * kRounds / 2);
    EXPECT_FALSE(AnyPinger());
    auto record = manager->FindCluster(u"@grove");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->InUse());
}

}  // namespace
