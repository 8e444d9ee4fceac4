// SSharedImpl<T>: the library object behind a COM object, which every call
// reads and only a re-binding (a reconnect) or a release (logoff, the
// object's end) replaces. Calls on many threads read it at once without
// waiting for one another; a replacement waits for the reads under way and
// hands the replaced object back, to be released outside the lock.
//
// A lock of its own, taken last: a holder of the object lock may take it,
// nobody holding it takes another lock.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "kestrel/refcount.h"

template <class T>
class SSharedImpl {
  public:
    // The object with a reference for the caller (empty when there is none).
    Kestrel400::CSmartRefCountPtr<T> Get() const {
        std::shared_lock<std::shared_mutex> hold(m_lock);
        return m_impl;
    }
    // Whether there is none, without the lock: what a Get after it finds may
    // differ when a replacement runs meanwhile.
    bool IsEmpty() const { return m_empty.load(std::memory_order_acquire); }
    // Puts impl in place; answers the object it replaced.
    [[nodiscard]] Kestrel400::CSmartRefCountPtr<T> Exchange(Kestrel400::CSmartRefCountPtr<T> impl) {
        std::unique_lock<std::shared_mutex> hold(m_lock);
        std::swap(m_impl, impl);
        m_empty.store(!m_impl, std::memory_order_release);
        return impl;
    }

  private:
    mutable std::shared_mutex m_lock;
    Kestrel400::CSmartRefCountPtr<T> m_impl;
    std::atomic<bool> m_empty{true};
};
