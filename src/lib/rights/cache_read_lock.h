// CacheReadLock: the lock of a security cache's map for readers that run at
// the same time (cache hits) and a writer that runs alone (a store, Clean).
// Each reader counts itself in a slot of its thread's, on a cache line of its
// own, so that hits from many threads do not fight over one counter; the
// writer announces itself and waits for every slot to empty. Writers hold it
// for a map update only, readers for a look-up and the copy of one answer,
// so both wait by yielding.
//
// Neither side is re-entrant, and a thread never holds both.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class CacheReadLock {
  public:
    CacheReadLock() = default;
    CacheReadLock(const CacheReadLock&) = delete;
    CacheReadLock& operator=(const CacheReadLock&) = delete;

    // Answers the slot that unlock_shared is given back.
    size_t lock_shared() const {
        const size_t slot = ThreadSlot();
        for (;;) {
            m_slots[slot].readers.fetch_add(1, std::memory_order_seq_cst);
            if (!m_writing.load(std::memory_order_seq_cst)) return slot;
            m_slots[slot].readers.fetch_sub(1, std::memory_order_release);
            while (m_writing.load(std::memory_order_acquire)) std::this_thread::yield();
        }
    }
    void unlock_shared(size_t slot) const { m_slots[slot].readers.fetch_sub(1, std::memory_order_release); }

    void lock() {
        m_writers.lock();
        m_writing.store(true, std::memory_order_seq_cst);
        for (const Slot& s : m_slots)
            while (s.readers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    }
    void unlock() {
        m_writing.store(false, std::memory_order_release);
        m_writers.unlock();
    }

  private:
    static constexpr size_t kSlots = 16;
    struct alignas(64) Slot {
        mutable std::atomic<uint32_t> readers{0};
    };
    static size_t ThreadSlot() {
        static std::atomic<size_t> next{0};
        thread_local const size_t slot = next.fetch_add(1, std::memory_order_relaxed) % kSlots;
        return slot;
    }

    Slot m_slots[kSlots];
    std::atomic<bool> m_writing{false};
    std::mutex m_writers;
};

// Holds a CacheReadLock for reading while it lives.
class CacheReadGuard {
  public:
    explicit CacheReadGuard(const CacheReadLock& lock) : m_lock(lock), m_slot(lock.lock_shared()) {}
    ~CacheReadGuard() { m_lock.unlock_shared(m_slot); }
    CacheReadGuard(const CacheReadGuard&) = delete;
    CacheReadGuard& operator=(const CacheReadGuard&) = delete;

  private:
    const CacheReadLock& m_lock;
    const size_t m_slot;
};
