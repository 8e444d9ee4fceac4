// IDispatch::Invoke of a two-argument method against the direct vtable call,
// and GetIDsOfNames of one name, on the test object of the type-library tests.
#include <benchmark/benchmark.h>

#include "test_calculator.h"

namespace {

using typelib_test::TestCalculator;

void BM_DirectCall(benchmark::State& state) {
    TestCalculator* calc = new TestCalculator();
    ITestCalculator* itf = calc;
    LONG a = 40, b = 2, sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(itf);  // a call through the vtable, as a caller's would be
        benchmark::DoNotOptimize(itf->Add(a, b, &sum));
        benchmark::DoNotOptimize(sum);
    }
    calc->Release();
}
BENCHMARK(BM_DirectCall);

void Invoke(benchmark::State& state, VARTYPE firstType) {
    TestCalculator* calc = new TestCalculator();
    IDispatch* disp = calc;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_I4;  // b (arguments are reversed)
    args[0].lVal = 2;
    if (firstType == VT_BSTR) {
        args[1].vt = VT_BSTR;
        args[1].bstrVal = SysAllocString(u"40");
    } else {
        args[1].vt = VT_I4;
        args[1].lVal = 40;
    }
    DISPPARAMS dp{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    // the first call loads the type information
    disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
    for (auto _ : state) {
        HRESULT hr = disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(hr);
        benchmark::DoNotOptimize(result.lVal);
    }
    if (result.lVal != 42) state.SkipWithError("wrong result");
    VariantClear(&args[1]);
    calc->Release();
}

void BM_InvokeTwoLongs(benchmark::State& state) { Invoke(state, VT_I4); }
BENCHMARK(BM_InvokeTwoLongs);

void BM_InvokeWithCoercion(benchmark::State& state) { Invoke(state, VT_BSTR); }
BENCHMARK(BM_InvokeWithCoercion);

void BM_GetIDsOfNames(benchmark::State& state) {
    TestCalculator* calc = new TestCalculator();
    IDispatch* disp = calc;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Add")};
    DISPID id = 0;
    disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    for (auto _ : state) {
        benchmark::DoNotOptimize(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
        benchmark::DoNotOptimize(id);
    }
    if (id != 1) state.SkipWithError("wrong id");
    calc->Release();
}
BENCHMARK(BM_GetIDsOfNames);

}  // namespace

BENCHMARK_MAIN();
