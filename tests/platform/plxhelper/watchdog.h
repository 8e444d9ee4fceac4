// Runs a piece of a test on a thread of its own and ends the test program when
// it has not finished within a generous bound: a hang or a deadlock fails the
// run with a message instead of stopping it. The bound measures nothing; it
// only has to be far above any normal running time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace PlxTest {

inline void RunWithWatchdog(const char* what, const std::function<void()>& work,
                            std::chrono::seconds bound = std::chrono::seconds(120)) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread worker([&] {
        work();
        std::lock_guard<std::mutex> guard(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, bound, [&] { return done; })) {
        ADD_FAILURE() << what << " did not finish within " << bound.count() << " s (hung or deadlocked)";
        std::fflush(stdout);
        std::_Exit(1);  // the worker cannot be joined
    }
    lock.unlock();
    worker.join();
}

}  // namespace PlxTest
