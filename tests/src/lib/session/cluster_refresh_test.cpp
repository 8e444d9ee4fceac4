// The cluster refresh thread on an injected clock: only clusters with open
// sessions whose record has grown stale are asked again, the period follows
// the number of clusters, and the manager's shut-down joins the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cluster_test_support.h"
#include "session/cluster_refresh_thread.h"

namespace {

using Kestrel400::SWCharStringCI;

class ClusterRefreshTest : public SessionTest::ClusterSuite {
  protected:
    // The thread's waits: each is recorded, then sleeps until it is woken.
    bool Wait(CInfoSessionManager::ClusterRefreshThread& thread, long period) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_periods.push_back(period);
            if (!m_thread) m_thread = &thread;
        }
        m_changed.notify_all();
        return thread.sleep_with_stop_alarm(3600000);
    }
    // Waits (bounded) until the thread has begun its n-th wait.
    void AwaitWaits(size_t n) {
        std::unique_lock<std::mutex> guard(m_lock);
        ASSERT_TRUE(m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_periods.size() >= n; }));
    }
    // One round: wakes the thread and waits for its next wait.
    void Round() {
        const size_t before = Waits();
        Thread()->awake();
        AwaitWaits(before + 1);
    }
    size_t Waits() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_periods.size();
    }
    CInfoSessionManager::ClusterRefreshThread* Thread() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_thread;
    }
    unsigned long AllQueries() { return Queries(0) + Queries(1) + Queries(2); }

    std::atomic<uint32_t> m_now{100000};
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<long> m_periods;
    CInfoSessionManager::ClusterRefreshThread* m_thread = nullptr;
};

TEST_F(ClusterRefreshTest, OnlyStaleClustersInUseAreRefreshedAndShutDownJoinsTheThread) {
    Tolv1001204::JTCHandleT<Kestrel400::TerminatingThread> thread;
    {
        SessionTest::StartedManager manager([this] { return m_now.load(); },
                                            [this](auto& t, long period) { return Wait(t, period); });
        ASSERT_TRUE(manager.started);
        AwaitWaits(1);
        thread = Thread();
        EXPECT_EQ(720000, m_periods[0]);  // no cluster yet

        SWCharStringCI name = Name(0);
        CInfoSessionManager::CMSList list;
        ASSERT_TRUE(manager->GetApsNameFromCluster(name, list));
        manager->AddClusterSession(u"@orchard");
        const unsigned long asked = AllQueries();

        m_now += 179999;  // still fresh
        Round();
        EXPECT_EQ(asked, AllQueries());

        m_now += 1;  // stale and in use: the next member is asked (its primer query counts as well)
        Round();
        const unsigned long refreshed = AllQueries();
        EXPECT_GT(refreshed, asked);
        EXPECT_TRUE(manager->FindCluster(u"@orchard")->IsFresh());

        manager->RemoveClusterSession(u"@orchard");  // stale, but no session
        m_now += 180000;
        Round();
        EXPECT_EQ(refreshed, AllQueries());
        EXPECT_EQ(720000, m_periods.back());  // one cluster
        EXPECT_TRUE(thread->isAlive());
    }
    EXPECT_FALSE(thread->isAlive());
}

}  // namespace
