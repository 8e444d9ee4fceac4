// Critical sections: a recursive pthread mutex placed in the caller's storage.
#include <pthread.h>

#include <cstdlib>
#include <new>

#include "comrt/kernel.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::opaque), "critical section storage too small");
static_assert(alignof(pthread_mutex_t) <= 16, "critical section storage not aligned enough");

namespace {
pthread_mutex_t* MutexOf(LPCRITICAL_SECTION cs) { return reinterpret_cast<pthread_mutex_t*>(cs->opaque); }

bool Initialize(LPCRITICAL_SECTION cs) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(new (cs->opaque) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (rc != 0) return false;
    cs->initialized = 1;
    return true;
}
}  // namespace

COMRT_EXTERN_C void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    // The call has no way to report a failure; without a lock nothing would be safe.
    if (!cs || !Initialize(cs)) std::abort();
}

COMRT_EXTERN_C BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Initialize(cs)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

COMRT_EXTERN_C void EnterCriticalSection(LPCRITICAL_SECTION cs) { pthread_mutex_lock(MutexOf(cs)); }

COMRT_EXTERN_C BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return pthread_mutex_trylock(MutexOf(cs)) == 0 ? TRUE : FALSE;
}

COMRT_EXTERN_C void LeaveCriticalSection(LPCRITICAL_SECTION cs) { pthread_mutex_unlock(MutexOf(cs)); }

COMRT_EXTERN_C void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs || !cs->initialized) return;
    pthread_mutex_destroy(MutexOf(cs));
    cs->initialized = 0;
}
