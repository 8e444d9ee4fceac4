/*
 * Tests the Windows kernel calls the runtime provides on Linux: interlocked operations, critical
 * sections, the tick count, ids, last error and version. Where Linux has a counterpart, such as
 * the monotonic clock or the thread id, the result is compared with it. Other threads are used to
 * show what is shared, exclusive or per thread, and they are joined before their plain results are
 * read.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "comrt/comrt.h"

TEST(Kernel, InterlockedCallsAnswerWindowsValues) {
    LONG volatile value = 5;
    // Increment and decrement return the new value, whereas the exchange functions below return
    // the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);  // the value before
    // The value was 5 + 10 = 15 before 1 replaced it.
    EXPECT_EQ(InterlockedExchange(&value, 1), 15);
    // The new value comes before the comparand: 7 is stored only if the current value is 2, and it
    // is 1.
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 2), 1);  // no match: unchanged
    EXPECT_EQ(value, 1);
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 1), 1);
    EXPECT_EQ(value, 7);

    int a = 0, b = 0;
    void* volatile pointer = &a;
    // The comparand is null but the pointer holds &a, so nothing changes and the next call still
    // finds &a.
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, nullptr), &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
    EXPECT_EQ(InterlockedExchangePointer(&pointer, nullptr), &b);
    EXPECT_EQ(pointer, nullptr);
}

TEST(Kernel, InterlockedIncrementIsAtomic) {
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // An increment that was not atomic could lose updates and leave the total below 4 *
            // 100000.
            for (int i = 0; i < 100000; ++i) InterlockedIncrement(&counter);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 400000);
}

TEST(Kernel, CriticalSectionIsReentrantAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner enters again
    // A successful try counts as an entry too, so the section is now held three times and needs
    // three leaves.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));

    // Tries from a new thread, because the owner could always enter again. The thread that got in
    // also leaves, so the probe does not change the state.
    auto otherCanEnter = [&] {
        BOOL entered = FALSE;
        std::thread other([&] {
            entered = TryEnterCriticalSection(&cs);
            if (entered) LeaveCriticalSection(&cs);
        });
        other.join();
        return entered != FALSE;
    };
    EXPECT_FALSE(otherCanEnter());
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(otherCanEnter());  // still held once
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherCanEnter());
    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.initialized, 0);
    DeleteCriticalSection(&cs);  // a second delete does nothing

    // The same structure can be initialised again after it was deleted.
    EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Kernel, CriticalSectionSerialisesThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long plain = 0;  // guarded by cs only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                ++plain;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads) t.join();
    // Four threads of 20000 steps make 80000; overlapping updates of plain could make it smaller.
    EXPECT_EQ(plain, 80000);
    DeleteCriticalSection(&cs);
}

TEST(Kernel, TickCountIsTheLow32BitsOfTheMonotonicClock) {
    auto monotonicMs = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    };
    const uint64_t before = monotonicMs();
    // Taken between two clock readings, so it may be at most after - before past the first. If
    // before is 0xFFFFFFFE in 32 bits and tick is 3, the unsigned difference is 5. A tick earlier
    // than before would give a huge difference and fail.
    const DWORD tick = GetTickCount();
    const uint64_t after = monotonicMs();
    // Unsigned 32-bit differences stay right across a wrap.
    EXPECT_LE(static_cast<DWORD>(tick - static_cast<DWORD>(before)), static_cast<DWORD>(after - before));
    Sleep(0);
}

TEST(Kernel, ThreadIdentityAndLastErrorArePerThread) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(mine, GetCurrentThreadId());
    // The id is the kernel's own thread id, not a number made up by the runtime.
    EXPECT_EQ(mine, static_cast<DWORD>(syscall(SYS_gettid)));
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));

    SetLastError(ERROR_ACCESS_DENIED);
    DWORD otherId = 0;
    // 99 is neither expected nor set anywhere, so ERROR_SUCCESS must have been read by the new
    // thread.
    DWORD otherError = 99;
    std::thread other([&] {
        otherId = GetCurrentThreadId();
        otherError = GetLastError();
        SetLastError(ERROR_BADKEY);
    });
    other.join();
    EXPECT_NE(otherId, mine);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_SUCCESS));
    // The other thread's ERROR_BADKEY did not reach this one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Kernel, VersionIsWindowsNt61) {
    OSVERSIONINFOW info{};
    // The caller must state the structure size first; with the size left at 0, as in unsized
    // below, the call fails.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

    OSVERSIONINFOW unsized{};
    EXPECT_FALSE(GetVersionExW(&unsized));
    EXPECT_FALSE(GetVersionExW(nullptr));
    EXPECT_TRUE(DisableThreadLibraryCalls(nullptr));
}
