// What the session benchmarks measure a step against: the remote requests
// the client's broker sends (is-a questions included), counted from the
// first call of RemoteRequests on, and the bare remote call (the factory's
// versionInfo), run in the same loop as the step so that both see the same
// machine at the same moment.
#pragma once

#include <benchmark/benchmark.h>

#include <omniORB4/CORBA.h>
#include <omniORB4/omniInterceptors.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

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

// One bare remote call on the factory (its versionInfo) per iteration.
inline void RunBareRemoteCalls(benchmark::State& state, ImplServ_TRVNFactory_ptr factory) {
    CORBA::WString_var warm = factory->versionInfo();
    for (auto _ : state) {
        CORBA::WString_var version = factory->versionInfo();
        benchmark::DoNotOptimize(version.in());
    }
}

// What a step is held to: the remote calls the operation requires (0: the
// requests counted) and the greatest ratio aimed at (0: none stated).
struct Aim {
    double callsRequired = 0;
    double ratio = 0;
    // An aim in words, for one that is no bound on the ratio itself.
    const char* text = nullptr;
};

// Runs step once to warm it; then every iteration runs setup (not timed),
// step (timed) and one bare call (timed apart, outside the benchmark's own
// time). Counters: calls_per_op (requests the step sent), calls_required,
// bare_call_us (the mean of the interleaved bare calls), ratio (the step's
// mean time over calls_required bare calls) and aim_ratio; the label states
// the aim beside the ratio.
template <class Setup, class Step>
void MeasureAgainstBareCall(benchmark::State& state, ImplServ_TRVNFactory_ptr factory, Setup setup, Step step,
                            Aim aim) {
    using Clock = std::chrono::steady_clock;
    setup();
    step();
    CORBA::WString_var warm = factory->versionInfo();
    RemoteRequests();
    Clock::duration stepTime{}, bareTime{};
    unsigned long stepRequests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        const unsigned long before = RemoteRequests();
        const Clock::time_point start = Clock::now();
        step();
        const Clock::time_point stepEnd = Clock::now();
        stepRequests += RemoteRequests() - before;
        state.PauseTiming();
        const Clock::time_point bareStart = Clock::now();
        CORBA::WString_var version = factory->versionInfo();
        bareTime += Clock::now() - bareStart;
        stepTime += stepEnd - start;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    const double stepUs = std::chrono::duration<double, std::micro>(stepTime).count() / n;
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / n;
    const double counted = static_cast<double>(stepRequests) / n;
    const double required = aim.callsRequired > 0 ? aim.callsRequired : counted;
    const double ratio = required > 0 && bareUs > 0 ? stepUs / (required * bareUs) : 0;
    state.counters["calls_per_op"] = counted;
    state.counters["calls_required"] = required;
    state.counters["bare_call_us"] = bareUs;
    state.counters["ratio"] = ratio;
    state.counters["aim_ratio"] = aim.ratio;
    char label[160];
    if (aim.text)
        std::snprintf(label, sizeof label, "ratio %.2f over %.1f bare calls, aim: %s", ratio, required, aim.text);
    else if (aim.ratio > 0)
        std::snprintf(label, sizeof label, "ratio %.2f, aim <= %.2f x %.0f bare calls", ratio, aim.ratio, required);
    else
        std::snprintf(label, sizeof label, "ratio %.2f over %.1f bare calls", ratio, required);
    state.SetLabel(label);
}

template <class Step>
void MeasureAgainstBareCall(benchmark::State& state, ImplServ_TRVNFactory_ptr factory, Step step, Aim aim = Aim()) {
    MeasureAgainstBareCall(state, factory, [] {}, step, aim);
}

// Runs the benchmarks named on the command line, then cleanUp (the program's
// temporary folders).
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& cleanUp) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cleanUp();
    return 0;
}

}  // namespace SessionBench
