// A RuduZadar query of 10,000 objects of 20 properties each, in batches of
// 1,200, from a fake CMS process on loopback: decoded into a collection by
// the client and let go again, as a user pays for it; beside it, in the same
// loop, the same query through the bare stubs without decoding (the anchor).
// The decoding alone (decode and release) runs for 1k, 10k and 100k objects
// from batches made in the process, so the cost per object can be compared
// across sizes.
// Counters: objects a second (items_per_second), the memory a decoded object
// keeps (heap in use while the collection is held, per object), and for the
// query the ratio of the decoded query to the bare one.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "plxhelper/wire_object.h"
#include "ruduzadar/ruduzadar.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;

namespace {

constexpr int kObjects = 10000;
constexpr int kSmall = 2500;
constexpr unsigned long kBatch = 1200;

PLX_PLXi_info_wire_ob3 BenchObject(CORBA::ULong id) {
    CWireObject bag(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    bag.SetPropLong(2, static_cast<int32_t>(id));
    bag.SetPropString(3, u"Quarterly report " + SWCharString(std::to_string(id)));
    bag.SetPropString(26, u"LedgerReport");
    bag.SetPropLong(21, 23);
    for (unsigned int p = 0; p < 8; ++p) bag.SetPropString(4400 + p, u"value of property " + SWCharString(std::to_string(p)));
    for (unsigned int p = 0; p < 6; ++p) bag.SetPropLong(4500 + p, static_cast<int32_t>(id * 31 + p));
    bag.SetPropBool(4600, id % 2 == 0);
    bag.SetPropDateTime(4601, Plxlibhelper400::CWireDateTime{2026, 12, 29, 3600000});
    bag.CleanupDirtyProperties();
    PLX_PLXi_info_wire_ob3 r;
    r.uid = id;
    r.parentId = 23;
    r.name = Broker::NewCorbaWString(u"Quarterly report");
    r.objType = 262;
    r.options = 0;
    r.lastTimeStamp = id;
    r.propBag = CORBA::string_dup(bag.MakeURLA().c_str());
    r.scheduleInfo = CORBA::string_dup("");
    r.processingInfo = CORBA::string_dup("");
    return r;
}

// Bytes the allocator has handed out and not yet taken back.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

struct Cms {
    FakeCmsTest::FakeCmsProcess process;
    FakeCms::Control_var control;
    CRuduZadarPtr connection;
    PLX_PLXi_RuduZadarEx3_var stub;

    Cms() {
        control = process.Control();
        Seed("CI_INFOOBJECTS", 10000, kObjects);
        Seed("CI_APPOBJECTS", 30000, kSmall);  // a quarter as many, for the memory slope
        control->setStoreBatchSize(kBatch);
        CORBA::Object_var service = control->lookup("StoreRuduZadarEx4");
        control->registerService(L"PLXi.RuduZadar", service.in());
        connection = CRuduZadarPtr(new CRuduZadar);
        connection->Initialize(SWCharString(process.Corbaloc("Factory")), SWCharString(u"bench"), 0, false);
        stub = PLX_PLXi_RuduZadarEx3::_narrow(service.in());
    }

    // In requests of 1,000 objects, well below the broker's message limit.
    void Seed(const char* table, CORBA::ULong firstId, int count) {
        for (int done = 0; done < count; done += 1000) {
            PLX_PLXi_InfoWireObjects3 objects;
            objects.length(static_cast<CORBA::ULong>(std::min(1000, count - done)));
            for (CORBA::ULong i = 0; i < objects.length(); ++i) objects[i] = BenchObject(firstId + done + i);
            control->storeObjects(table, objects);
        }
    }
};

Cms& TheCms() {
    static std::unique_ptr<Cms> cms(new Cms);
    return *cms;
}

const char16_t* QueryOf(int objects) {
    return objects == kObjects ? u"SELECT * FROM CI_INFOOBJECTS" : u"SELECT * FROM CI_APPOBJECTS";
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One query through the bare stubs, every batch fetched and let go; the
// objects it answered.
CORBA::Long BareQuery(Cms& cms, const CORBA::WChar* text) {
    PLX_PLXi_InfoWireObjects3_var first;
    PLX_PLXi_InfoObjectWireIteratorEx3_var cursor;
    CORBA::Long count = cms.stub->queryEx3(1200, 0, text, first.out(), cursor.out());
    CORBA::Boolean more = !CORBA::is_nil(cursor);
    while (more) {
        PLX_PLXi_InfoWireObjects3_var batch;
        count += cursor->getNextBatchEx3(1200, batch.out(), more);
    }
    if (!CORBA::is_nil(cursor)) cursor->free();
    return count;
}

// The decoded query (with its release) is the benchmark's time; the bare
// query runs in the same loop, and the ratio compares the two.
void BM_QueryDecoded(benchmark::State& state) {
    Cms& cms = TheCms();
    const int objects = static_cast<int>(state.range(0));
    CORBA::WString_var text = Broker::NewCorbaWString(QueryOf(objects));
    double bytesPerObject = 0, decoded = 0, bare = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double before = HeapInUse();
        CInfoCollectionPtr collection = cms.connection->NewCollection();
        if (!cms.connection->Query(0, SWCharString(QueryOf(objects)), collection) ||
            collection->GetValidSize() != objects) {
            state.SkipWithError("the query did not answer every object");
            break;
        }
        bytesPerObject = (HeapInUse() - before) / objects;
        collection->DetachObjects();
        collection = nullptr;
        const Clock::time_point middle = Clock::now();
        if (BareQuery(cms, text.in()) != objects) {
            state.SkipWithError("the bare query did not answer every object");
            break;
        }
        const Clock::time_point end = Clock::now();
        decoded += Seconds(middle - start);
        bare += Seconds(end - middle);
        state.SetIterationTime(Seconds(middle - start));
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["heap_bytes_per_object"] = bytesPerObject;
    state.counters["ratio_to_bare_query"] = bare > 0 ? decoded / bare : 0;
}
BENCHMARK(BM_QueryDecoded)->Arg(kSmall)->Arg(kObjects)->Unit(benchmark::kMillisecond)->UseManualTime();

// Batches of 1,200 objects, made here (no wire): the decoding alone.
std::vector<PLX_PLXi_InfoWireObjects3_var> LocalBatches(int objects) {
    std::vector<PLX_PLXi_InfoWireObjects3_var> batches;
    for (int done = 0; done < objects; done += static_cast<int>(kBatch)) {
        PLX_PLXi_InfoWireObjects3_var batch = new PLX_PLXi_InfoWireObjects3;
        batch->length(static_cast<CORBA::ULong>(std::min<int>(static_cast<int>(kBatch), objects - done)));
        for (CORBA::ULong i = 0; i < batch->length(); ++i) batch[i] = BenchObject(100000 + done + i);
        batches.push_back(batch);
    }
    return batches;
}

// Decode and release, what a user pays for the objects of a query once the
// batches are here. Aim: at least 300k objects a second at 100k objects, and
// the same cost per object from 1k to 100k.
void BM_DecodeAndRelease(benchmark::State& state) {
    Cms& cms = TheCms();
    const int objects = static_cast<int>(state.range(0));
    const std::vector<PLX_PLXi_InfoWireObjects3_var> batches = LocalBatches(objects);
    for (auto _ : state) {
        CInfoCollectionPtr collection(new CInfoCollection(cms.connection.get()));
        for (const PLX_PLXi_InfoWireObjects3_var& batch : batches) collection->Set(batch.in());
        collection->DetachObjects();
        collection = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.SetLabel("aim: >= 300k objects/s at 100k, flat per object");
}
BENCHMARK(BM_DecodeAndRelease)->Arg(1000)->Arg(kObjects)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
