// Locks of the thread library.
// - JTCMutex: a plain lock; the same thread must not take it twice.
// - JTCRecursiveMutex: a lock that its owner may take again; it is free when
//   every lock has been matched by an unlock.
// - JTCMonitor: a re-entrant lock with a condition. wait() releases the lock
//   completely (whatever the owner's recursion count), waits for notify() or
//   notifyAll() (or the time-out), then takes the lock back with the same
//   count. Notifications wake waiters in the order they began to wait; a
//   waiter returns only when notified or timed out.
// - JTCSynchronized: holds one of them for the lifetime of a scope.
// Any thread may use them, adopted or not.
#pragma once

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "tolv/jtc_exception.h"

namespace Tolv1001204 {

class JTCMutex {
  public:
    JTCMutex() = default;
    JTCMutex(const JTCMutex&) = delete;
    JTCMutex& operator=(const JTCMutex&) = delete;

    void lock() { m_mutex.lock(); }
    bool trylock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

  private:
    std::mutex m_mutex;
};

class JTCRecursiveMutex {
  public:
    JTCRecursiveMutex() = default;
    JTCRecursiveMutex(const JTCRecursiveMutex&) = delete;
    JTCRecursiveMutex& operator=(const JTCRecursiveMutex&) = delete;

    void lock();
    bool trylock();
    // Throws JTCIllegalMonitorStateException when the caller is not the owner.
    void unlock();
    // The owner's recursion count (0 when free).
    unsigned count() const;
    bool ownedByCurrentThread() const;

  protected:
    friend class JTCMonitor;
    // The calls below expect m_state to be held.
    void lockHeld(std::unique_lock<std::mutex>& held);
    void checkOwner() const;

    mutable std::mutex m_state;
    std::condition_variable m_free;
    std::thread::id m_owner;
    unsigned m_count = 0;
};

class JTCMonitor {
  public:
    JTCMonitor() = default;
    JTCMonitor(const JTCMonitor&) = delete;
    JTCMonitor& operator=(const JTCMonitor&) = delete;
    virtual ~JTCMonitor() = default;

    // The caller must hold the monitor; else JTCIllegalMonitorStateException.
    void wait();
    // Waits at most timeout milliseconds (0: not at all). Answers true when
    // notified, false when the time ran out. A negative time-out is a
    // JTCIllegalArgumentException.
    bool wait(long timeout);
    void notify();
    void notifyAll();

    void lock() { m_lock.lock(); }
    bool trylock() { return m_lock.trylock(); }
    void unlock() { m_lock.unlock(); }
    bool ownedByCurrentThread() const { return m_lock.ownedByCurrentThread(); }

  private:
    struct Waiter {
        bool notified = false;
    };
    bool waitImpl(bool timed, long timeout);

    JTCRecursiveMutex m_lock;
    std::condition_variable m_signal;  // waits on m_lock.m_state
    std::list<Waiter*> m_waiters;
};

class JTCSynchronized {
  public:
    explicit JTCSynchronized(JTCMonitor& monitor) : m_monitor(&monitor) { monitor.lock(); }
    explicit JTCSynchronized(JTCMutex& mutex) : m_mutex(&mutex) { mutex.lock(); }
    explicit JTCSynchronized(JTCRecursiveMutex& mutex) : m_recursive(&mutex) { mutex.lock(); }
    JTCSynchronized(const JTCSynchronized&) = delete;
    JTCSynchronized& operator=(const JTCSynchronized&) = delete;
    ~JTCSynchronized() {
        if (m_monitor) m_monitor->unlock();
        if (m_mutex) m_mutex->unlock();
        if (m_recursive) m_recursive->unlock();
    }

  private:
    JTCMonitor* m_monitor = nullptr;
    JTCMutex* m_mutex = nullptr;
    JTCRecursiveMutex* m_recursive = nullptr;
};

}  // namespace Tolv1001204
