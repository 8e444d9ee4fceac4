// The tick count and sleeping.
#include <time.h>

#include <cerrno>

#include "comrt/kernel.h"

COMRT_EXTERN_C DWORD GetTickCount() {
    // The low 32 bits of a monotonic millisecond count: it wraps after 49.7 days,
    // and callers compare tick counts by unsigned difference.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(milliseconds);
}

COMRT_EXTERN_C void Sleep(DWORD dwMilliseconds) {
    timespec remaining{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
