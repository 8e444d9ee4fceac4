// Recursive mutexes and monitors.
#include "tolv/jtc_monitor.h"

#include <chrono>

namespace Tolv1001204 {

// Builds a recursive lock and a monitor on one plain mutex, m_state, which guards the owner, the
// recursion count and the monitor's queue of waiters. A thread that wants a taken lock sleeps on
// m_free until m_count is zero, so m_state itself is held only briefly. A monitor's wait gives the
// lock up whatever its depth, sleeps on m_signal and then competes for the lock again. lockHeld
// expects m_state to be locked already.
void JTCRecursiveMutex::lockHeld(std::unique_lock<std::mutex>& held) {
    const std::thread::id self = std::this_thread::get_id();
    if (m_count && m_owner == self) {
        ++m_count;
        return;
    }
    m_free.wait(held, [this] { return m_count == 0; });
    m_owner = self;
    m_count = 1;
}

void JTCRecursiveMutex::checkOwner() const {
    if (m_count == 0 || m_owner != std::this_thread::get_id())
        throw JTCIllegalMonitorStateException("the calling thread does not hold the lock");
}

void JTCRecursiveMutex::lock() {
    std::unique_lock<std::mutex> held(m_state);
    lockHeld(held);
}

bool JTCRecursiveMutex::trylock() {
    std::unique_lock<std::mutex> held(m_state);
    const std::thread::id self = std::this_thread::get_id();
    if (m_count && m_owner != self) return false;
    m_owner = self;
    ++m_count;
    return true;
}

void JTCRecursiveMutex::unlock() {
    std::unique_lock<std::mutex> held(m_state);
    checkOwner();
    if (--m_count == 0) {
        m_owner = std::thread::id();
        // Signalled under the state lock: once it is released, the lock may be
        // taken and destroyed by the thread woken.
        m_free.notify_one();
    }
}

unsigned JTCRecursiveMutex::count() const {
    std::lock_guard<std::mutex> held(m_state);
    return m_count;
}

bool JTCRecursiveMutex::ownedByCurrentThread() const {
    std::lock_guard<std::mutex> held(m_state);
    return m_count && m_owner == std::this_thread::get_id();
}

void JTCMonitor::wait() { waitImpl(false, 0); }

bool JTCMonitor::wait(long timeout) {
    if (timeout < 0) throw JTCIllegalArgumentException("negative time-out");
    return waitImpl(true, timeout);
}

bool JTCMonitor::waitImpl(bool timed, long timeout) {
    // Fixed before m_state is taken, so time spent getting the mutex counts against the time-out.
    // The time-out does not cover getting the monitor's lock back, so a timed wait can return
    // later than its deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    std::unique_lock<std::mutex> held(m_lock.m_state);
    m_lock.checkOwner();

    // Give the lock up completely, remembering the recursion count.
    const unsigned count = m_lock.m_count;
    m_lock.m_count = 0;
    m_lock.m_owner = std::thread::id();
    m_lock.m_free.notify_one();

    Waiter self;
    m_waiters.push_back(&self);
    const auto notified = [&self] { return self.notified; };
    if (!timed)
        m_signal.wait(held, notified);
    else
        m_signal.wait_until(held, deadline, notified);
    // The queue holds a pointer to this stack object. After a time-out it must leave the queue
    // before the function returns; a notified waiter was taken out by the notifier.
    if (!self.notified) m_waiters.remove(&self);

    // Take the lock back with the count it had.
    m_lock.m_free.wait(held, [this] { return m_lock.m_count == 0; });
    m_lock.m_owner = std::this_thread::get_id();
    m_lock.m_count = count;
    return self.notified;
}

void JTCMonitor::notify() {
    std::unique_lock<std::mutex> held(m_lock.m_state);
    m_lock.checkOwner();
    // A notification with nobody waiting is lost; it is not kept for a later wait.
    if (m_waiters.empty()) return;
    m_waiters.front()->notified = true;
    m_waiters.pop_front();
    // All waiters share m_signal, so waking a single one could pick a thread whose flag is not
    // set. Everyone wakes, and those not chosen go back to sleep.
    m_signal.notify_all();
}

void JTCMonitor::notifyAll() {
    std::unique_lock<std::mutex> held(m_lock.m_state);
    m_lock.checkOwner();
    for (Waiter* w : m_waiters) w->notified = true;
    m_waiters.clear();
    m_signal.notify_all();
}

}  // namespace Tolv1001204
