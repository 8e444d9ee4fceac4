// A RuduZadar query of 10,000 objects of 20 properties each, in batches of
// 1,200, from a fake CMS process on loopback: decoded into a collection by
// the client, and, side by side, fetched through the bare stubs without
// decoding. Letting a decoded collection go is left out of the timing.
// Counters: objects a second (items_per_second), and the memory a decoded object keeps
// (heap in use while the collection is held, per object).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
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

void BM_QueryDecoded(benchmark::State& state) {
    Cms& cms = TheCms();
    const int objects = static_cast<int>(state.range(0));
    double bytesPerObject = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        CInfoCollectionPtr collection = cms.connection->NewCollection();
        if (!cms.connection->Query(0, SWCharString(QueryOf(objects)), collection) ||
            collection->GetValidSize() != objects) {
            state.SkipWithError("the query did not answer every object");
            break;
        }
        bytesPerObject = (HeapInUse() - before) / objects;
        state.PauseTiming();  // letting the objects go is not part of the query
        collection->DetachObjects();
        collection = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["heap_bytes_per_object"] = bytesPerObject;
}
BENCHMARK(BM_QueryDecoded)->Arg(kSmall)->Arg(kObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryBareStubs(benchmark::State& state) {
    Cms& cms = TheCms();
    const int objects = static_cast<int>(state.range(0));
    CORBA::WString_var text = Broker::NewCorbaWString(QueryOf(objects));
    for (auto _ : state) {
        PLX_PLXi_InfoWireObjects3_var first;
        PLX_PLXi_InfoObjectWireIteratorEx3_var cursor;
        CORBA::Long count = cms.stub->queryEx3(1200, 0, text.in(), first.out(), cursor.out());
        CORBA::Boolean more = !CORBA::is_nil(cursor);
        while (more) {
            PLX_PLXi_InfoWireObjects3_var batch;
            count += cursor->getNextBatchEx3(1200, batch.out(), more);
        }
        if (!CORBA::is_nil(cursor)) cursor->free();
        if (count != objects) {
            state.SkipWithError("the query did not answer every object");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_QueryBareStubs)->Arg(kSmall)->Arg(kObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoding alone: the batches fetched once, decoded into a new collection
// each round (no connection, no wire).
void BM_DecodeOnly(benchmark::State& state) {
    Cms& cms = TheCms();
    const int objects = static_cast<int>(state.range(0));
    CORBA::WString_var text = Broker::NewCorbaWString(QueryOf(objects));
    std::vector<PLX_PLXi_InfoWireObjects3_var> batches(1);
    PLX_PLXi_InfoObjectWireIteratorEx3_var cursor;
    cms.stub->queryEx3(1200, 0, text.in(), batches[0].out(), cursor.out());
    for (CORBA::Boolean more = !CORBA::is_nil(cursor); more;) {
        batches.emplace_back();
        cursor->getNextBatchEx3(1200, batches.back().out(), more);
    }
    if (!CORBA::is_nil(cursor)) cursor->free();
    for (auto _ : state) {
        CInfoCollectionPtr collection(new CInfoCollection(cms.connection.get()));
        for (const PLX_PLXi_InfoWireObjects3_var& batch : batches) collection->Set(batch.in());
        state.PauseTiming();
        collection->DetachObjects();
        collection = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_DecodeOnly)->Arg(kObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
