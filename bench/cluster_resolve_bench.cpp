// Resolving "@cluster" and fetching a CMS's connection objects against a
// cluster of three fake CMS processes on loopback, side by side with one bare
// remote call (the factory's versionInfo). Counter calls_per_op: the remote
// requests the client sent per iteration (its broker's outgoing requests,
// is-a questions included).
//   ResolveFreshCluster: the record is fresh; no member is asked.
//   ResolveStaleCluster: the record has grown stale (injected clock); the
//     next member is asked for the members, over its kept connection objects.
//   FetchConnectionObjects: a CMS met for the first time: factory, version
//     and the services of the logon generations and the pinger.
#include <benchmark/benchmark.h>

#include <omniORB4/CORBA.h>
#include <omniORB4/omniInterceptors.h>

#include <atomic>
#include <memory>

#include "fake_cms_cluster.h"
#include "session/cluster_info.h"
#include "session/session_manager.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharStringCI;

std::atomic<unsigned long> g_requests{0};
std::atomic<uint32_t> g_now{1000};

CORBA::Boolean CountRequest(omni::omniInterceptors::clientSendRequest_T::info_T&) {
    ++g_requests;
    return true;
}

struct Setting {
    Setting() : registry("cluster-bench"), cluster(3, "@orchard"), manager(new CInfoSessionManager) {
        manager->SetTickSource([] { return g_now.load(); });
        if (!manager->Initialize(0, nullptr)) throw std::runtime_error("no session manager");
        omniORB::getInterceptors()->clientSendRequest.add(CountRequest);
        SWCharStringCI name(cluster.Name(0));
        CInfoSessionManager::CMSList list;
        manager->GetApsNameFromCluster(name, list);  // the cluster's record
    }
    VmTest::TemporaryRegistry registry;
    FakeCmsTest::FakeCmsCluster cluster;
    CInfoSessionManager* manager;  // lives as long as the program
};

Setting& TheSetting() {
    static Setting* setting = new Setting;
    return *setting;
}

void Report(benchmark::State& state, unsigned long before) {
    state.counters["calls_per_op"] = benchmark::Counter(static_cast<double>(g_requests.load() - before) /
                                                        static_cast<double>(state.iterations()));
}

// Resolves "@orchard", the record aged by ageMs first.
void Resolve(CInfoSessionManager* manager, uint32_t ageMs) {
    g_now += ageMs;
    SWCharStringCI name(u"@orchard");
    CInfoSessionManager::CMSList list;
    manager->GetApsNameFromCluster(name, list);
    benchmark::DoNotOptimize(list);
}

void BM_ResolveFreshCluster(benchmark::State& state) {
    Setting& s = TheSetting();
    const unsigned long before = g_requests.load();
    for (auto _ : state) Resolve(s.manager, 0);
    Report(state, before);
}

void BM_ResolveStaleCluster(benchmark::State& state) {
    Setting& s = TheSetting();
    // Every member's connection objects exist before the timing.
    for (int i = 0; i < 3; ++i) Resolve(s.manager, CInfoSessionManager::ClusterInfo::kFreshMs);
    const unsigned long before = g_requests.load();
    for (auto _ : state) Resolve(s.manager, CInfoSessionManager::ClusterInfo::kFreshMs);
    Report(state, before);
}

void BM_FetchConnectionObjects(benchmark::State& state) {
    Setting& s = TheSetting();
    const SWCharStringCI name(s.cluster.Name(1));
    const unsigned long before = g_requests.load();
    for (auto _ : state) {
        s.manager->GetAPSObjectsMap().Remove(name);
        APSObjectsPtr objects;
        s.manager->GetAPSObjects(objects, name, true);
        CORBA::Object_var pinger = objects->GetPinger();
        benchmark::DoNotOptimize(pinger.in());
    }
    Report(state, before);
}

void BM_BareRemoteCall(benchmark::State& state) {
    Setting& s = TheSetting();
    CORBA::Object_var object = s.cluster.Member(1).Object("Factory");
    ImplServ_TRVNFactory_var factory = ImplServ_TRVNFactory::_narrow(object.in());
    CORBA::WString_var warm = factory->versionInfo();
    const unsigned long before = g_requests.load();
    for (auto _ : state) {
        CORBA::WString_var version = factory->versionInfo();
        benchmark::DoNotOptimize(version.in());
    }
    Report(state, before);
}

}  // namespace

BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveFreshCluster)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveStaleCluster)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FetchConnectionObjects)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
