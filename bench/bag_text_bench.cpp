// Property-bag text: writing (MakeURLA) and reading (Set from text) a bag of
// 1,000 mixed properties with nested bags; property-name lookups both ways.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "plxhelper/wire_object.h"

using namespace Plxlibhelper400;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

namespace {

// 1,000 properties: strings, numbers, booleans, date-times, name lists in
// anys and, every tenth, a nested bag of ten properties of its own.
CSmartRefCountPtr<CPropWireObject> MixedBag() {
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
    for (unsigned int i = 0; i < 1000; ++i) {
        // Ids run from 100 to 1099 with no repeats, so no later call sets a property that an
        // earlier one already set.
        const unsigned int id = 100 + i;
        // Each remainder comes up 100 times, which gives 100 nested bags, 300 strings, 300
        // numbers, 100 booleans, 100 date-times and 100 name lists.
        switch (i % 10) {
            case 0: {
                CSmartRefCountPtr<CPropWireObject> nested(new CPropWireObject(PLX_URL_VERSION_CURRENT));
                // The value holds quotation marks and a non-ASCII letter, so the text covers more
                // than plain letters.
                for (unsigned int k = 1; k <= 10; ++k) nested->SetPropString(k, u"nested \"value\" \u00e9");
                bag->SetPropW(id, CWireValue(nested), PLX_PROP_MEMBERBAG);
                break;
            }
            case 1:
            case 2:
                // The suffix is 0 to 6 letters long, so lengths vary: i = 11 adds four, i = 21
                // adds none.
                bag->SetPropString(id,
                                   u"Quarterly report / region " + SWCharString(std::u16string(i % 7, u'x')));
                break;
            case 3:
                bag->SetPropString(id, u"Umsatz \u00fcbersicht \u6771\u4eac");
                break;
            case 4:
            case 5:
                // The product is largest at i = 995, 7,879,405, which fits int32_t.
                bag->SetPropLong(id, static_cast<int32_t>(i * 7919));
                break;
            case 6:
                // Of the values of i ending in 6, every second one is divisible by 4: 6 gives
                // false, 16 true, 26 false.
                bag->SetPropBool(id, i % 4 == 0);
                break;
            case 7:
                bag->SetPropDateTime(id, CWireDateTime{2026, 12, 26, static_cast<int32_t>(i * 1000)});
                break;
            case 8: {
                PLX_SeqNames names;
                names.length(3);
                // The sequence element takes ownership of the string assigned to it, so each
                // element needs its own allocation and nothing is freed here.
                for (CORBA::ULong k = 0; k < 3; ++k) names[k] = Broker::NewCorbaWString(u"SI_NAME");
                CORBA::Any any;
                any <<= names;
                bag->SetPropW(id, CWireValue(any), 0);
                break;
            }
            default:
                // The cast comes before the minus sign because i is unsigned: i = 9 gives -9
                // rather than a wrapped value.
                bag->SetPropLong(id, -static_cast<int32_t>(i), 0x1D);
                break;
        }
    }
    return bag;
}

void BM_MakeURLA(benchmark::State& state) {
    CSmartRefCountPtr<CPropWireObject> bag = MixedBag();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = bag->MakeURLA();
        // Sizes add up over all iterations, as SetBytesProcessed expects the total for the run.
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MakeURLA);

void BM_SetFromText(benchmark::State& state) {
    const std::string text = MixedBag()->MakeURLA();
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
    // One bag takes the text every time, so each pass after the first starts with a bag that was
    // already set.
    for (auto _ : state) bag->Set(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SetFromText);

void BM_MakeURLW(benchmark::State& state) {
    CSmartRefCountPtr<CPropWireObject> bag = MixedBag();
    for (auto _ : state) benchmark::DoNotOptimize(bag->MakeURLW());
}
BENCHMARK(BM_MakeURLW);

void BM_SetFromWideText(benchmark::State& state) {
    const SWCharString text = MixedBag()->MakeURLW();
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
    for (auto _ : state) bag->Set(text);
}
BENCHMARK(BM_SetFromWideText);

const std::vector<SWCharString>& Names() {
    // Built on the first call; the benchmark makes that call before its loop, so construction is
    // not timed.
    static const std::vector<SWCharString> names = {WP_SI_ID_W,
                                                    u"si_name",
                                                    WP_SI_PARENTID_W,
                                                    u"SI_Cluster_Name",
                                                    WP_SI_SERVER_IOR_W,
                                                    u"si_plugin_dllname",
                                                    WP_SI_SMTP_ENABLEATTACHMENTS_W,
                                                    u"SI_UPDATE_DB_CREDENTIAL"};
    return names;
}

void BM_LookupPropertyByName(benchmark::State& state) {
    const auto& names = Names();
    size_t i = 0;
    // The index cycles through the list: with eight names, i = 8 is back at the first.
    for (auto _ : state) benchmark::DoNotOptimize(LookupPropertyId(names[i++ % names.size()]));
}
BENCHMARK(BM_LookupPropertyByName);

void BM_LookupPropertyById(benchmark::State& state) {
    // The count must match the 8 in the loop's remainder; change both together.
    const unsigned int ids[] = {2, 3, 21, 240, 236, 4106, 518, 4011};
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(LookupPropertyName(ids[i++ % 8]));
}
BENCHMARK(BM_LookupPropertyById);

}  // namespace

BENCHMARK_MAIN();
