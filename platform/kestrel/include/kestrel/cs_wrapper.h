// CS_Wrapper: a re-entrant lock (the owning thread may take it again) and
// CS_Lock, which holds it for the lifetime of a scope. CS_Wrapper is a
// BasicLockable, so std::lock_guard and std::unique_lock work on it too.
#pragma once

#include <mutex>

namespace Kestrel400 {

class CS_Wrapper {
  public:
    CS_Wrapper() = default;
    CS_Wrapper(const CS_Wrapper&) = delete;
    CS_Wrapper& operator=(const CS_Wrapper&) = delete;
    virtual ~CS_Wrapper() = default;

    void Lock() const { m_mutex.lock(); }
    bool TryLock() const { return m_mutex.try_lock(); }
    void Unlock() const { m_mutex.unlock(); }

    void lock() const { m_mutex.lock(); }
    bool try_lock() const { return m_mutex.try_lock(); }
    void unlock() const { m_mutex.unlock(); }

  private:
    mutable std::recursive_mutex m_mutex;
};

class CS_Lock {
  public:
    explicit CS_Lock(const CS_Wrapper& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CS_Lock() { m_cs.Unlock(); }
    CS_Lock(const CS_Lock&) = delete;
    CS_Lock& operator=(const CS_Lock&) = delete;

  private:
    const CS_Wrapper& m_cs;
};

}  // namespace Kestrel400
