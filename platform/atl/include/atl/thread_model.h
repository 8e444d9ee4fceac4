// Locks and threading models of the object templates: critical sections over the
// runtime's re-entrant CRITICAL_SECTION, and the models that choose interlocked
// or plain reference counting.
#pragma once

#include "comrt/kernel.h"

namespace ATL {

// Creates a critical section as InitializeCriticalSectionAndSpinCount does. Tests
// replace it to make the creation of a lock fail (null restores the runtime's).
typedef BOOL (*AtlCriticalSectionInitFunc)(LPCRITICAL_SECTION cs);
void AtlSetCriticalSectionInitHook(AtlCriticalSectionInitFunc hook);
// Runs the hook or the runtime's call; the failure as an HRESULT (E_OUTOFMEMORY
// when no memory was left for the lock).
HRESULT AtlInitializeCriticalSection(LPCRITICAL_SECTION cs);

// A critical section created and deleted explicitly.
class CComCriticalSection {
  public:
    CComCriticalSection() : m_sec() {}
    HRESULT Init() { return AtlInitializeCriticalSection(&m_sec); }
    HRESULT Term() {
        DeleteCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Lock() {
        EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock() {
        LeaveCriticalSection(&m_sec);
        return S_OK;
    }

    CRITICAL_SECTION m_sec;
};

// Created by the constructor; a failure to create it cannot be reported, so the
// runtime's own call (which gives up the process) is used.
class CComAutoCriticalSection {
  public:
    CComAutoCriticalSection() : m_sec() { InitializeCriticalSection(&m_sec); }
    ~CComAutoCriticalSection() { DeleteCriticalSection(&m_sec); }
    CComAutoCriticalSection(const CComAutoCriticalSection&) = delete;
    CComAutoCriticalSection& operator=(const CComAutoCriticalSection&) = delete;
    HRESULT Lock() {
        EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock() {
        LeaveCriticalSection(&m_sec);
        return S_OK;
    }

    CRITICAL_SECTION m_sec;
};

// Created explicitly by Init, which can fail; remembers whether it was created,
// and is deleted by Term or the destructor only then. Lock and Unlock do nothing
// on a section that was never created.
class CComSafeDeleteCriticalSection {
  public:
    CComSafeDeleteCriticalSection() : m_sec(), m_bInitialized(false) {}
    ~CComSafeDeleteCriticalSection() { Term(); }
    CComSafeDeleteCriticalSection(const CComSafeDeleteCriticalSection&) = delete;
    CComSafeDeleteCriticalSection& operator=(const CComSafeDeleteCriticalSection&) = delete;

    HRESULT Init() {
        if (m_bInitialized) return S_OK;
        const HRESULT hr = AtlInitializeCriticalSection(&m_sec);
        if (SUCCEEDED(hr)) m_bInitialized = true;
        return hr;
    }
    HRESULT Term() {
        if (m_bInitialized) {
            DeleteCriticalSection(&m_sec);
            m_bInitialized = false;
        }
        return S_OK;
    }
    HRESULT Lock() {
        if (m_bInitialized) EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock() {
        if (m_bInitialized) LeaveCriticalSection(&m_sec);
        return S_OK;
    }
    bool IsInitialized() const { return m_bInitialized; }

    CRITICAL_SECTION m_sec;

  private:
    bool m_bInitialized;
};

// The object lock of the multi-threaded model: explicit creation, deleted with
// the object when it was created.
typedef CComSafeDeleteCriticalSection CComAutoDeleteCriticalSection;

// No lock at all, for objects that need none.
class CComFakeCriticalSection {
  public:
    HRESULT Init() { return S_OK; }
    HRESULT Term() { return S_OK; }
    HRESULT Lock() { return S_OK; }
    HRESULT Unlock() { return S_OK; }
    bool IsInitialized() const { return true; }
};

// Interlocked counts, no locks.
class CComMultiThreadModelNoCS {
  public:
    static ULONG Increment(LONG* p) { return static_cast<ULONG>(InterlockedIncrement(p)); }
    static ULONG Decrement(LONG* p) { return static_cast<ULONG>(InterlockedDecrement(p)); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection AutoDeleteCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

// Interlocked counts and real critical sections.
class CComMultiThreadModel {
  public:
    static ULONG Increment(LONG* p) { return static_cast<ULONG>(InterlockedIncrement(p)); }
    static ULONG Decrement(LONG* p) { return static_cast<ULONG>(InterlockedDecrement(p)); }
    typedef CComAutoCriticalSection AutoCriticalSection;
    typedef CComAutoDeleteCriticalSection AutoDeleteCriticalSection;
    typedef CComCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

// Plain counts for objects used from one thread only.
class CComSingleThreadModel {
  public:
    static ULONG Increment(LONG* p) { return static_cast<ULONG>(++*p); }
    static ULONG Decrement(LONG* p) { return static_cast<ULONG>(--*p); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection AutoDeleteCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComSingleThreadModel ThreadModelNoCS;
};

typedef CComMultiThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;

// Holds a critical section for a scope.
template <class TLock>
class CComCritSecLock {
  public:
    explicit CComCritSecLock(TLock& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CComCritSecLock() { m_cs.Unlock(); }
    CComCritSecLock(const CComCritSecLock&) = delete;
    CComCritSecLock& operator=(const CComCritSecLock&) = delete;

  private:
    TLock& m_cs;
};

}  // namespace ATL
