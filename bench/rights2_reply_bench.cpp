// Parsing rights-2 replies: explicit rights of 1,000, 10,000 and 100,000
// entries (to show that the time grows linearly), and a principal's security
// of 10,000 rights with their detail lists. Counters: reply bytes a second
// (bytes_per_second), entries a second (items_per_second) and heap
// allocations per entry (allocs_per_entry; counted by this program's own
// operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "rights/rights2_reply_parser.h"
#include "rights/rights2_stream_writer.h"

namespace {

std::atomic<size_t> g_allocations{0};

typedef std::vector<uint8_t> Bytes;

void WriteListHead(Rights2RequestWriter& w, uint32_t count) {
    w.WriteU32(count);
    if (count) w.WriteByte(7);
}

Bytes ExplicitRightsReply(uint32_t entries) {
    Bytes bytes;
    Rights2RequestWriter w(bytes);
    w.WriteByte(54);
    WriteListHead(w, entries);
    for (uint32_t i = 0; i < entries; ++i) {
        w.WriteU32(100 + i % 50);
        w.WriteString(i % 2 ? u"ReportDocument" : u"Folder");
        w.WriteU32(1 + i % 2);
        w.WriteU32(5000 + i);
        w.WriteString(u"Regional sales group " + Kestrel400::SWCharString(std::to_string(i)));
        w.WriteBool(i % 3 != 0);
    }
    return bytes;
}

Bytes PrincipalReply(uint32_t rights) {
    Bytes bytes;
    Rights2RequestWriter w(bytes);
    w.WriteByte(62);
    WriteListHead(w, 0);
    WriteListHead(w, rights);
    for (uint32_t i = 0; i < rights; ++i) {
        w.WriteU32(100 + i % 50);
        w.WriteU32(5000);
        w.WriteString(u"View objects");
        w.WriteString(u"ReportDocument");
        w.WriteU32(1);
        w.WriteBool(true);
        w.WriteBool(false);
        w.WriteBool(i % 3 != 0);
        WriteListHead(w, 1);
        w.WriteU32(1);
        w.WriteU32(2);
        w.WriteString(u"Inherited from folder");
        w.WriteString(u"Folder");
        w.WriteU32(3);
        w.WriteU32(4);
        WriteListHead(w, 0);
    }
    WriteListHead(w, 0);
    return bytes;
}

// Times parse(reply, entries), which answers whether the parse gave that
// many entries; letting the entries go is left out of the timing.
template <class Parse>
void TimeParse(benchmark::State& state, const Bytes& reply, size_t entries, Parse parse) {
    size_t allocations = 0;
    for (auto _ : state) {
        Kestrel400::SIArray<SecurityEntry> out;
        const size_t before = g_allocations.load();
        if (!parse(out)) {
            state.SkipWithError("parse failed");
            break;
        }
        allocations += g_allocations.load() - before;
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        out = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
    state.counters["allocs_per_entry"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * entries);
}

void BM_ExplicitRights(benchmark::State& state) {
    const uint32_t entries = static_cast<uint32_t>(state.range(0));
    const Bytes reply = ExplicitRightsReply(entries);
    TimeParse(state, reply, entries, [&](Kestrel400::SIArray<SecurityEntry>& out) {
        return ParseExplicitInfo(reply.data(), reply.size(), out) && out.size() == entries;
    });
}
BENCHMARK(BM_ExplicitRights)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SecurityInfoForPrincipal(benchmark::State& state) {
    const uint32_t entries = static_cast<uint32_t>(state.range(0));
    const Bytes reply = PrincipalReply(entries);
    TimeParse(state, reply, entries, [&](Kestrel400::SIArray<SecurityEntry>& rights) {
        Kestrel400::SIArray<SecurityEntry> limits, roles;
        return ParseSecurityInfoForPrincipal(reply.data(), reply.size(), rights, limits, roles) &&
               rights.size() == entries;
    });
}
BENCHMARK(BM_SecurityInfoForPrincipal)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Counts every allocation; memory comes from malloc and goes back to free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

BENCHMARK_MAIN();
