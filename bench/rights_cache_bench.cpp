// The security cache and the preload batch against a fake CMS process on
// loopback. Counters: server_calls_per_op, the batch requests the fake CMS
// received per iteration; allocs_per_op, the heap allocations of this process
// per iteration.
//   CacheHitBoolCheck: a boolean check answered from the cache.
//   CacheMissBoolCheck: the same check after Clean, answered by the fake CMS.
//   BareBatchCall: one batch request of one call through the channel alone.
//   PreloadBatch1000: 1,000 boolean preloads in a batch and its commit.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "rights/cache_controller.h"

// This program replaces operator new and delete by counting forms of malloc
// and free; the compiler takes the pair it inlines for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<unsigned long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using Kestrel400::CSmartRefCountPtr;

class FixedClock : public RightsClock {
  public:
    uint64_t NowMs() const override { return 1000; }
};

struct Setting {
    Setting() {
        Broker::BrokerSettings settings;
        settings.callTimeOutMs = 5000;
        CORBA::ORB_var orb = Broker::StartBroker(settings);
        cms = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        CORBA::Object_var obj = cms->Object("Session");
        PLX_PLXs_SessionBatch_var session = PLX_PLXs_SessionBatch::_narrow(obj.in());
        channel = CSmartRefCountPtr<BatchProcess>(new BatchProcessSession(session.in()));
        control = cms->Control();
    }
    unsigned long ServerCalls() { return control->batchCalls("Session"); }

    std::unique_ptr<FakeCmsTest::FakeCmsProcess> cms;
    CSmartRefCountPtr<BatchProcess> channel;
    FakeCms::Control_var control;
};

Setting& TheSetting() {
    static Setting* setting = new Setting;  // lives as long as the program
    return *setting;
}

CSmartRefCountPtr<IntCacheController_impl> NewController() {
    return CSmartRefCountPtr<IntCacheController_impl>(
        new IntCacheController_impl(TheSetting().channel, nullptr, std::make_shared<FixedClock>()));
}

void Report(benchmark::State& state, unsigned long calls, unsigned long allocations) {
    const double n = static_cast<double>(state.iterations());
    state.counters["server_calls_per_op"] = benchmark::Counter(static_cast<double>(calls) / n);
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(allocations) / n);
}

void CacheHitBoolCheck(benchmark::State& state) {
    auto controller = NewController();
    bool value = false;
    controller->Check(3, u"#4711", u"Folder", value);
    const unsigned long calls = TheSetting().ServerCalls();
    const unsigned long allocations = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller->Check(3, u"#4711", u"Folder", value));
        benchmark::DoNotOptimize(value);
    }
    const unsigned long allocated = g_allocations.load() - allocations;
    Report(state, TheSetting().ServerCalls() - calls, allocated);
}
BENCHMARK(CacheHitBoolCheck);

void CacheMissBoolCheck(benchmark::State& state) {
    auto controller = NewController();
    bool value = false;
    const unsigned long calls = TheSetting().ServerCalls();
    const unsigned long allocations = g_allocations.load();
    for (auto _ : state) {
        controller->Clean();
        benchmark::DoNotOptimize(controller->Check(3, u"#4711", u"Folder", value));
    }
    const unsigned long allocated = g_allocations.load() - allocations;
    Report(state, TheSetting().ServerCalls() - calls, allocated);
}
BENCHMARK(CacheMissBoolCheck)->UseRealTime();

void BareBatchCall(benchmark::State& state) {
    PLX_PLXs_Batch::BatchInStream in;
    in.length(1);
    PLX_PLXs_Batch::LoadCacheInStruct load;
    load.RightID = 3;
    load.ObjectID = Broker::NewCorbaWString(u"#4711");
    load.ObjectType = Broker::NewCorbaWString(u"Folder");
    in[0].LoadCacheBool(load);
    const unsigned long calls = TheSetting().ServerCalls();
    const unsigned long allocations = g_allocations.load();
    for (auto _ : state) {
        PLX_PLXs_Batch::BatchOutStream* out = nullptr;
        TheSetting().channel->Process(in, out);
        delete out;
    }
    const unsigned long allocated = g_allocations.load() - allocations;
    Report(state, TheSetting().ServerCalls() - calls, allocated);
}
BENCHMARK(BareBatchCall)->UseRealTime();

void PreloadBatch1000(benchmark::State& state) {
    auto controller = NewController();
    std::vector<std::u16string> objects;
    for (int i = 0; i < 1000; ++i) {
        const std::string digits = "#" + std::to_string(i);
        objects.emplace_back(digits.begin(), digits.end());
    }
    const unsigned long calls = TheSetting().ServerCalls();
    const unsigned long allocations = g_allocations.load();
    for (auto _ : state) {
        controller->BeginBatch(false);
        for (const std::u16string& object : objects) controller->LoadCacheBool(3, object.c_str(), u"Folder");
        controller->CommitBatch();
    }
    const unsigned long allocated = g_allocations.load() - allocations;
    Report(state, TheSetting().ServerCalls() - calls, allocated);
    state.counters["cached"] = benchmark::Counter(static_cast<double>(controller->CacheSize()));
}
BENCHMARK(PreloadBatch1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
