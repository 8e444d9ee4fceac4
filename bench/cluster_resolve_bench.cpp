// Resolving "@cluster" and fetching a CMS's connection objects against a
// cluster of three fake CMS processes on loopback, each iteration beside one
// bare remote call (the factory's versionInfo) in the same loop
// (remote_calls.h: calls_per_op, calls_required, ratio and the aim in the
// label).
//   ResolveFreshCluster: the record is fresh; no member is asked.
//   ResolveStaleCluster: the record has grown stale (injected clock); the
//     next member is asked for the members, over its kept connection objects.
//   FetchConnectionObjects: a CMS met for the first time: factory, version
//     and the services of the logon generations and the pinger.
// The registry folder the program makes is removed at its end.
#include <benchmark/benchmark.h>

#include <omniORB4/CORBA.h>

#include <atomic>
#include <memory>

#include "fake_cms_cluster.h"
#include "remote_calls.h"
#include "session/cluster_info.h"
#include "session/session_manager.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharStringCI;

std::atomic<uint32_t> g_now{1000};

// The remote calls a stale record requires: the member's query for the
// cluster's members. A first fetch is divided by the calls it sends.
constexpr double kStaleResolveCalls = 1;

struct Setting {
    Setting()
        : registry(std::make_unique<VmTest::TemporaryRegistry>("cluster-bench")),
          cluster(3, "@orchard"),
          manager(new CInfoSessionManager) {
        manager->SetTickSource([] { return g_now.load(); });
        if (!manager->Initialize(0, nullptr)) throw std::runtime_error("no session manager");
        SessionBench::RemoteRequests();
        SWCharStringCI name(cluster.Name(0));
        CInfoSessionManager::CMSList list;
        manager->GetApsNameFromCluster(name, list);  // the cluster's record
    }
    std::unique_ptr<VmTest::TemporaryRegistry> registry;
    FakeCmsTest::FakeCmsCluster cluster;
    CInfoSessionManager* manager;  // lives as long as the program
};

Setting* g_setting = nullptr;

Setting& TheSetting() {
    if (!g_setting) g_setting = new Setting;
    return *g_setting;
}

ImplServ_TRVNFactory_ptr Factory(Setting& s) {
    CORBA::Object_var object = s.cluster.Member(1).Object("Factory");
    return ImplServ_TRVNFactory::_narrow(object.in());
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
    ImplServ_TRVNFactory_var factory = Factory(s);
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [&] { Resolve(s.manager, 0); },
                                         SessionBench::Aim{0, 0, "no remote call"});
}

void BM_ResolveStaleCluster(benchmark::State& state) {
    Setting& s = TheSetting();
    // Every member's connection objects exist before the timing.
    for (int i = 0; i < 3; ++i) Resolve(s.manager, CInfoSessionManager::ClusterInfo::kFreshMs);
    ImplServ_TRVNFactory_var factory = Factory(s);
    SessionBench::MeasureAgainstBareCall(
        state, factory.in(), [&] { Resolve(s.manager, CInfoSessionManager::ClusterInfo::kFreshMs); },
        SessionBench::Aim{kStaleResolveCalls, 0, "none stated"});
}

void BM_FetchConnectionObjects(benchmark::State& state) {
    Setting& s = TheSetting();
    const SWCharStringCI name(s.cluster.Name(1));
    ImplServ_TRVNFactory_var factory = Factory(s);
    SessionBench::MeasureAgainstBareCall(
        state, factory.in(), [&] { s.manager->GetAPSObjectsMap().Remove(name); },
        [&] {
            APSObjectsPtr objects;
            s.manager->GetAPSObjects(objects, name, true);
            CORBA::Object_var pinger = objects->GetPinger();
            benchmark::DoNotOptimize(pinger.in());
        },
        SessionBench::Aim{0, 0, "none stated"});
}

void BM_BareRemoteCall(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory(TheSetting());
    SessionBench::RunBareRemoteCalls(state, factory.in());
}

}  // namespace

BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveFreshCluster)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveStaleCluster)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FetchConnectionObjects)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return SessionBench::RunBenchmarks(argc, argv, [] {
        // The folder goes; the broker and the cluster stay to the end.
        if (g_setting) g_setting->registry.reset();
    });
}
