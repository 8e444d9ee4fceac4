// The cost of a COM method's trace sites: the same method with and without its
// entry and exit lines, with tracing off, with tracing on for another source
// file only, and (for scale) traced into a sink that drops the lines; and a
// library trace site with tracing off.
#include <benchmark/benchmark.h>

#include "atl/com_module.h"
#include "comrt/comrt.h"
#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "scomobjectbase.h"
#include "trace_macros.h"

// The program's module: objects raise its lock count while they live.
ATL::CComModule g_BenchModule;

namespace {

// {8B4C2D10-6A7E-4F3B-9C8D-1E2F3A4B5C6D}
constexpr IID IID_IBenchThing =
    DEFINE_GUID_VALUE(0x8B4C2D10, 0x6A7E, 0x4F3B, 0x9C, 0x8D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D);

class IBenchThing : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE Traced(BSTR key, LONG* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE Plain(BSTR key, LONG* length) = 0;
};

class CBenchThing : public SComObjectBase, public IBenchThing {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CBenchThing)
    COM_INTERFACE_ENTRY_IID(IID_IBenchThing, IBenchThing)
    END_COM_MAP()

    STDMETHODIMP Traced(BSTR key, LONG* length) override {
        SDK_TRACE_IN(u"BenchThing::Traced", TraceStringFromBSTR(key), SDK_TRACE_NOT_STORED);
        HRESULT hr = E_POINTER;
        if (length) {
            *length = static_cast<LONG>(SysStringLen(key));
            hr = S_OK;
        }
        SDK_TRACE_OUT(u"BenchThing::Traced", hr, TraceStringFromBSTR(key),
                      SDK_TRACE_STORED(hr, TraceStringFromLong(*length)));
        return hr;
    }

    STDMETHODIMP Plain(BSTR key, LONG* length) override {
        HRESULT hr = E_POINTER;
        if (length) {
            *length = static_cast<LONG>(SysStringLen(key));
            hr = S_OK;
        }
        return hr;
    }
};

// One object for all benchmarks, called through its interface.
struct Fixture {
    Fixture() {
        SComCreateObject(&object);
        object->AddRef();
        object->QueryInterface(IID_IBenchThing, reinterpret_cast<void**>(&thing));
        key = SysAllocString(u"a key of some length");
    }
    ATL::CComObject<CBenchThing>* object = nullptr;
    IBenchThing* thing = nullptr;
    BSTR key = nullptr;
};
Fixture& Shared() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_MethodWithoutTraceSites(benchmark::State& state) {
    Kestrel400::SLogger::ConfigureTrace("", "");
    Fixture& f = Shared();
    LONG length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.thing->Plain(f.key, &length));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MethodWithoutTraceSites);

void BM_MethodWithTraceSites_TracingOff(benchmark::State& state) {
    Kestrel400::SLogger::ConfigureTrace("", "");
    Fixture& f = Shared();
    LONG length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.thing->Traced(f.key, &length));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MethodWithTraceSites_TracingOff);

void BM_MethodWithTraceSites_OtherFileTraced(benchmark::State& state) {
    Kestrel400::SLogger::ConfigureTrace("some_other_file.cpp=3", "");
    Fixture& f = Shared();
    LONG length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.thing->Traced(f.key, &length));
        benchmark::ClobberMemory();
    }
    Kestrel400::SLogger::ConfigureTrace("", "");
}
BENCHMARK(BM_MethodWithTraceSites_OtherFileTraced);

// For scale: both lines built and written, into a sink that drops them.
void BM_MethodWithTraceSites_Traced(benchmark::State& state) {
    Kestrel400::SLogger::Sink previous = Kestrel400::SLogger::SetSink([](int, const std::string&) {});
    Kestrel400::SLogger::ConfigureTrace("trace_bench.cpp=3", "");
    Fixture& f = Shared();
    LONG length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.thing->Traced(f.key, &length));
        benchmark::ClobberMemory();
    }
    Kestrel400::SLogger::ConfigureTrace("", "");
    Kestrel400::SLogger::SetSink(previous);
}
BENCHMARK(BM_MethodWithTraceSites_Traced);

// A library trace site (the session, file repository and RuduZadar traces)
// with tracing off, whose parameter would cost a text built on the heap:
// the site is one test and builds nothing. Beside it the same loop without
// the site.
void LibraryLoop(benchmark::State& state, bool withSite) {
    Kestrel400::SLogger::ConfigureTrace("", "");
    int32_t i = 0;
    for (auto _ : state) {
        ++i;
        if (withSite)
            KESTREL_TRACE(3, u"ClientPing_impl::remove_session_handle: remove: %1",
                          Kestrel400::SWCharString(std::to_string(i) + "**********"));
        benchmark::DoNotOptimize(i);
    }
}
void BM_LibraryLoopWithoutTraceSite(benchmark::State& state) { LibraryLoop(state, false); }
void BM_LibraryTraceSite_TracingOff(benchmark::State& state) { LibraryLoop(state, true); }
BENCHMARK(BM_LibraryLoopWithoutTraceSite);
BENCHMARK(BM_LibraryTraceSite_TracingOff);

}  // namespace

BENCHMARK_MAIN();
