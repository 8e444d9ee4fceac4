// What the session benchmarks measure a step against: the remote requests
// the client's broker sends (is-a questions included), counted from the
// first call of RemoteRequests on, and the time of one bare remote call (the
// factory's versionInfo) measured now.
#pragma once

#include <benchmark/benchmark.h>

#include <omniORB4/CORBA.h>
#include <omniORB4/omniInterceptors.h>

#include <atomic>
#include <chrono>

#include "names.h"

namespace SessionBench {

inline std::atomic<unsigned long> g_requests{0};

inline CORBA::Boolean CountRequest(omni::omniInterceptors::clientSendRequest_T::info_T&) {
    ++g_requests;
    return true;
}

// The requests sent so far (the count starts with the first call).
inline unsigned long RemoteRequests() {
    static const bool installed = [] {
        omniORB::getInterceptors()->clientSendRequest.add(CountRequest);
        return true;
    }();
    (void)installed;
    return g_requests.load();
}

// Microseconds of one bare remote call on the factory.
inline double BareCallMicroseconds(ImplServ_TRVNFactory_ptr factory) {
    CORBA::WString_var warm = factory->versionInfo();
    constexpr int kCalls = 500;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) CORBA::WString_var version = factory->versionInfo();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

// One bare remote call on the factory (its versionInfo) per iteration.
inline void RunBareRemoteCalls(benchmark::State& state, ImplServ_TRVNFactory_ptr factory) {
    CORBA::WString_var warm = factory->versionInfo();
    for (auto _ : state) {
        CORBA::WString_var version = factory->versionInfo();
        benchmark::DoNotOptimize(version.in());
    }
}

// Runs step once to warm it, then for every iteration, and reports
// calls_per_op, bare_call_us and ratio (the iteration's time over
// calls_per_op bare calls).
template <class Step>
void MeasureAgainstBareCall(benchmark::State& state, ImplServ_TRVNFactory_ptr factory, Step step) {
    step();
    const double bare = BareCallMicroseconds(factory);
    const unsigned long before = RemoteRequests();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) step();
    const double perOp = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
    const double calls = static_cast<double>(RemoteRequests() - before) / static_cast<double>(state.iterations());
    state.counters["calls_per_op"] = calls;
    state.counters["bare_call_us"] = bare;
    state.counters["ratio"] = calls > 0 ? perOp / (calls * bare) : 0;
}

}  // namespace SessionBench
