// The cost of a trusted password: made by the trusted principal (after the
// first, whose key derivation is the process's one-time cost) and checked by
// the party that opens it (the derived key of the sender's salt kept), next
// to the key derivation itself, which a new secret pays.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "atl/com_module.h"
#include "comrt/comrt.h"
#include "kestrel/scrypt.h"
#include "trusted_principal.h"

// The program's module: objects raise its lock count while they live.
ATL::CComModule g_BenchModule;

namespace {

using Kestrel400::SWCharString;

// A registry and installation folder of the program's own with a shared
// secret, and one trusted principal.
struct Fixture {
    Fixture() {
        char folder[] = "/tmp/vm_trusted_bench_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        dir = folder;
        setenv("VM_REGISTRY_DIR", folder, 1);
        std::ofstream(dir + "/TrustedPrincipal.conf") << "SharedSecret=bench shared secret\n";
        if (!TrustedAuthRegistry(u"Shared").WriteValue(u"BINDIR", SWCharString(dir))) std::abort();
        if (FAILED(CreateTrustedPrincipalObject(u"alice", u"cms", &principal))) std::abort();
        object = TrustedPrincipal::FromInterface(principal);
        crypt.makeKey(u"bench shared secret", key);
    }
    ~Fixture() {
        principal->Release();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    ISTrustedPrincipal* principal = nullptr;
    TrustedPrincipal* object = nullptr;
    Kestrel400::SCrypt crypt{true};
    Kestrel400::SCryptKey key;
};
Fixture& Shared() {
    static Fixture fixture;  // its folder goes at exit
    return fixture;
}

// The proof field of a trusted password: its second field.
SWCharString Proof(BSTR password) {
    const SWCharString text = SWCharString::FromBSTR(password);
    const size_t start = text.find(u'\t', 0) + 1;
    return text.substr(start, text.find(u'\t', start) - start);
}

void BM_TrustedPasswordAfterTheFirst(benchmark::State& state) {
    Fixture& f = Shared();
    BSTR password = nullptr;
    if (FAILED(f.object->get_Password(&password))) std::abort();  // the derivation, once
    SysFreeString(password);
    for (auto _ : state) {
        if (FAILED(f.object->get_Password(&password))) std::abort();
        benchmark::DoNotOptimize(password);
        SysFreeString(password);
    }
}
BENCHMARK(BM_TrustedPasswordAfterTheFirst)->Unit(benchmark::kMicrosecond);

void BM_CheckTrustedPasswordOfAKnownSender(benchmark::State& state) {
    Fixture& f = Shared();
    BSTR password = nullptr;
    if (FAILED(f.object->get_Password(&password))) std::abort();
    const SWCharString proof = Proof(password);
    SysFreeString(password);
    SWCharString digest;
    if (!f.crypt.decrypt(proof, f.key, digest)) std::abort();  // the sender's salt met once
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.crypt.decrypt(proof, f.key, digest));
    }
}
BENCHMARK(BM_CheckTrustedPasswordOfAKnownSender)->Unit(benchmark::kMicrosecond);

// A secret met for the first time: the one derivation it costs.
void BM_FirstTokenOfANewSecret(benchmark::State& state) {
    Kestrel400::SCrypt crypt(true);
    long n = 0;
    for (auto _ : state) {
        Kestrel400::SCryptKey key;
        crypt.makeKey(SWCharString("secret " + std::to_string(++n)), key);
        SWCharString token;
        benchmark::DoNotOptimize(crypt.encrypt(u"digest", key, token));
    }
}
BENCHMARK(BM_FirstTokenOfANewSecret)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
