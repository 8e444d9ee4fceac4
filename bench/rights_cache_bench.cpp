// The security cache and the preload batch against a fake CMS process on
// loopback. Counters: server_calls_per_op, the batch requests the fake CMS
// received per iteration; allocs_per_op, the heap allocations of this process
// per iteration (every form of operator new is counted). The label of a
// benchmark with an aim states it.
//   CacheHitBoolCheck/N: a boolean check answered from a cache of N entries
//     (1, 1,000, 100,000), keyed by random 23-character object ids, visited
//     in a random order.
//   CacheHitBoolCheckThreads/N: the same from 1 and 8 threads on one
//     controller (1,000 and 100,000 entries); items_per_second is the total
//     of all threads.
//   CacheMissBoolCheck: the same check after Clean, answered by the fake CMS.
//   BareBatchCall: one batch request of one call through the channel alone.
//   PreloadBatch1000: 1,000 boolean preloads in a batch and its commit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "rights/cache_controller.h"

// This program replaces every form of operator new and delete by counting
// forms of malloc and free; the compiler takes the pair it inlines for a
// mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<unsigned long> g_allocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = Allocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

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

// Random object ids of 23 characters, as many as asked.
std::vector<std::u16string> RandomIds(size_t count) {
    static const char16_t kDigits[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 random(4711);
    std::uniform_int_distribution<size_t> pick(0, 61);
    std::vector<std::u16string> ids(count);
    for (std::u16string& id : ids)
        for (int i = 0; i < 23; ++i) id.push_back(kDigits[pick(random)]);
    return ids;
}

// A controller whose cache holds a granted boolean right on each of count
// objects, loaded in one preload batch. The look-ups visit the objects in a
// random order; their ids lie one after the other (kIdChars each), so that
// the caller's text costs what a caller's freshly made text costs.
constexpr size_t kIdChars = 24;  // 23 characters and the terminator
struct FilledCache {
    explicit FilledCache(size_t count) : controller(NewController()) {
        std::vector<std::u16string> ids = RandomIds(count);
        controller->BeginBatch(false);
        for (const std::u16string& id : ids) controller->LoadCacheBool(3, id.c_str(), u"Folder");
        controller->CommitBatch();
        std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
        texts.resize(count * kIdChars);
        for (size_t i = 0; i < count; ++i) std::copy(ids[i].begin(), ids[i].end(), texts.begin() + i * kIdChars);
    }
    size_t Count() const { return texts.size() / kIdChars; }
    const char16_t* Id(size_t i) const { return texts.data() + i * kIdChars; }

    CSmartRefCountPtr<IntCacheController_impl> controller;
    std::vector<char16_t> texts;
};

FilledCache& CacheOf(size_t count) {
    static std::mutex lock;
    static std::map<size_t, std::unique_ptr<FilledCache>> caches;
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<FilledCache>& cache = caches[count];
    if (!cache) cache = std::make_unique<FilledCache>(count);
    return *cache;
}

// Hits from this thread, starting at object first.
void Hits(benchmark::State& state, const FilledCache& cache, size_t first) {
    const size_t n = cache.Count();
    bool value = false;
    size_t next = first % n;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.controller->Check(3, cache.Id(next), u"Folder", value));
        benchmark::DoNotOptimize(value);
        if (++next == n) next = 0;
    }
}

void CacheHitBoolCheck(benchmark::State& state) {
    const FilledCache& cache = CacheOf(static_cast<size_t>(state.range(0)));
    if (cache.controller->CacheSize() != cache.Count()) state.SkipWithError("the cache was not filled");
    const unsigned long calls = TheSetting().ServerCalls();
    const unsigned long allocations = g_allocations.load();
    Hits(state, cache, 0);
    const unsigned long allocated = g_allocations.load() - allocations;
    Report(state, TheSetting().ServerCalls() - calls, allocated);
    state.SetLabel("aim: < 200 ns and 0 allocs_per_op at 100000 entries");
}
BENCHMARK(CacheHitBoolCheck)->Arg(1)->Arg(1000)->Arg(100000);

// Every thread makes the cache or waits for the one that does (CacheOf's lock).
void CacheHitBoolCheckThreads(benchmark::State& state) {
    const FilledCache& cache = CacheOf(static_cast<size_t>(state.range(0)));
    Hits(state, cache, static_cast<size_t>(state.thread_index()) * 7919);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("aim: items_per_second of 8 threads >= 4 x that of 1 thread");
}
BENCHMARK(CacheHitBoolCheckThreads)->Arg(1000)->Arg(100000)->Threads(1)->Threads(8)->UseRealTime();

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
