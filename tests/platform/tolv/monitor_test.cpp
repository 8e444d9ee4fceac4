#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tolv/jtc.h"

using namespace Tolv1001204;

namespace {
// Spins (yielding) until the condition, read under the monitor, holds.
template <class Condition>
void AwaitUnder(JTCMonitor& monitor, Condition condition) {
    for (;;) {
        {
            JTCSynchronized sync(monitor);
            if (condition()) return;
        }
        std::this_thread::yield();
    }
}
}  // namespace

TEST(JTCMonitor, TimedWaitWithoutNotifyTimesOutAndKeepsTheRecursionCount) {
    JTCMonitor monitor;
    JTCSynchronized outer(monitor);
    JTCSynchronized inner(monitor);
    monitor.notify();  // nobody waits: the notification is not kept
    EXPECT_FALSE(monitor.wait(30));
    EXPECT_FALSE(monitor.wait(0));
    EXPECT_TRUE(monitor.ownedByCurrentThread());
    monitor.unlock();
    EXPECT_TRUE(monitor.ownedByCurrentThread());  // still held once
    monitor.lock();
}

TEST(JTCMonitor, WaitReleasesEveryLevelAndRestoresThem) {
    JTCMonitor monitor;
    bool entered = false;
    monitor.lock();
    monitor.lock();
    monitor.lock();
    std::thread other([&] {
        JTCSynchronized sync(monitor);  // possible only while the waiter gave up all three levels
        entered = true;
        monitor.notify();
    });
    while (!entered) monitor.wait();
    other.join();
    for (int i = 0; i < 3; ++i) monitor.unlock();
    EXPECT_FALSE(monitor.ownedByCurrentThread());
    EXPECT_THROW(monitor.unlock(), JTCIllegalMonitorStateException);
}

TEST(JTCMonitor, NotifyWakesWaitersInOrderAndNotifyAllWakesTheRest) {
    JTCMonitor monitor;
    const int n = 4;
    int waiting = 0;
    std::vector<int> woken;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            JTCSynchronized sync(monitor);
            ++waiting;
            const bool notified = monitor.wait(60000);
            EXPECT_TRUE(notified);
            woken.push_back(i);
        });
        AwaitUnder(monitor, [&] { return waiting == i + 1; });  // i is waiting now
    }
    {
        JTCSynchronized sync(monitor);
        monitor.notify();
    }
    AwaitUnder(monitor, [&] { return woken.size() == 1; });
    {
        JTCSynchronized sync(monitor);
        monitor.notify();
    }
    AwaitUnder(monitor, [&] { return woken.size() == 2; });
    {
        JTCSynchronized sync(monitor);
        monitor.notifyAll();
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(woken.size(), static_cast<size_t>(n));
    EXPECT_EQ(woken[0], 0);
    EXPECT_EQ(woken[1], 1);
}

TEST(JTCMonitor, CallsWithoutHoldingTheMonitorAreRefused) {
    JTCMonitor monitor;
    EXPECT_THROW(monitor.wait(), JTCIllegalMonitorStateException);
    EXPECT_THROW(monitor.wait(10), JTCIllegalMonitorStateException);
    EXPECT_THROW(monitor.notify(), JTCIllegalMonitorStateException);
    EXPECT_THROW(monitor.notifyAll(), JTCIllegalMonitorStateException);
    JTCSynchronized sync(monitor);
    EXPECT_THROW(monitor.wait(-1), JTCIllegalArgumentException);
    // Held by another thread, the monitor is not this thread's to notify.
    std::thread([&] { EXPECT_THROW(monitor.notify(), JTCIllegalMonitorStateException); }).join();
}

TEST(JTCRecursiveMutex, OwnerMayReenterOthersWait) {
    JTCRecursiveMutex mutex;
    JTCSynchronized outer(mutex);
    {
        JTCSynchronized inner(mutex);
        EXPECT_EQ(mutex.count(), 2u);
    }
    bool got = true;
    std::thread([&] { got = mutex.trylock(); }).join();
    EXPECT_FALSE(got);
    std::thread([&] { EXPECT_THROW(mutex.unlock(), JTCIllegalMonitorStateException); }).join();
    EXPECT_EQ(mutex.count(), 1u);
}
