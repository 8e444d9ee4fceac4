// User sessions through the session manager against a cluster of three fake
// CMS processes on loopback ("@grove", the test plug-in's logon with one
// challenge round, the authentication object cached), side by side with one
// bare remote call (the factory's versionInfo) measured in the same run.
//   ClusterLogonAndLogoff: a password logon by the cluster's name, its
//     explicit logoff and the release of the session.
//   SerialiseAndReestablish: a session serialised, re-established from the
//     text and released (the server-side session stays).
//   ClusterLogons (8 threads): logons and logoffs per second.
// A session stays open on every member through the run. Each iteration runs
// beside one bare call in the same loop (remote_calls.h: calls_per_op,
// calls_required, ratio and the aim in the label). The registry and plug-in
// folder the program makes are removed at its end.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "logon_cluster_setup.h"
#include "remote_calls.h"

#include "session/info_session.h"
#include "session/session_manager.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;

// The remote calls each operation requires.
constexpr double kClusterLogonCalls = 4;  // the logon's round trips and the logoff
constexpr double kReestablishCalls = 1;   // the session services opened on the stored handle

struct Setting {
    Setting()
        : installation(std::make_unique<VmTest::TemporaryDirectory>("session-bench")),
          registry(std::make_unique<VmTest::TemporaryRegistry>(*installation, "registry")) {
        cluster = SessionTest::StartLogonCluster(*installation);
        PluginTest::SetInstallationFolder(installation->Path());
        SessionTest::PersistMembers(*cluster);
        if (!manager->Initialize(0, nullptr)) throw std::runtime_error("no session manager");
        for (int i = 0; i < cluster->Count(); ++i) kept.push_back(Logon(SWCharString(cluster->Name(i))));
        SessionBench::RemoteRequests();
    }

    CInfoSession* Logon(const SWCharString& cms) {
        IMdrSession* session = nullptr;
        if (manager->Logon(SessionTest::kAlice, SessionTest::kAlicePassword, cms.c_str(), SessionTest::kMethod,
                           false, "bench", &session) != 1 ||
            !session)
            throw std::runtime_error("logon refused");
        return static_cast<CInfoSession*>(session);
    }
    void LogonAndLogoff() {
        CInfoSession* session = Logon(u"@grove");
        session->Logoff();
        session->release();
    }

    std::unique_ptr<VmTest::TemporaryDirectory> installation;
    std::unique_ptr<VmTest::TemporaryRegistry> registry;
    std::unique_ptr<FakeCmsTest::FakeCmsCluster> cluster;
    CInfoSessionManager* manager = new CInfoSessionManager;  // lives as long as the program
    std::vector<CInfoSession*> kept;
};

Setting* g_setting = nullptr;

Setting& TheSetting() {
    if (!g_setting) g_setting = new Setting;
    return *g_setting;
}

ImplServ_TRVNFactory_ptr Factory() {
    CORBA::Object_var object = TheSetting().cluster->Member(0).Object("Factory");
    return ImplServ_TRVNFactory::_narrow(object.in());
}

void BM_BareRemoteCall(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::RunBareRemoteCalls(state, factory.in());
}

void BM_ClusterLogonAndLogoff(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [] { TheSetting().LogonAndLogoff(); },
                                         SessionBench::Aim{kClusterLogonCalls, 1.5});
}

void BM_SerialiseAndReestablish(benchmark::State& state) {
    Setting& s = TheSetting();
    CInfoSession* source = s.Logon(u"@grove");
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [&] {
        IMdrSession* again = nullptr;
        if (s.manager->ReestablishSession(source->GetSerializedSession(), &again) != 1 || !again)
            throw std::runtime_error("not re-established");
        again->release();
    }, SessionBench::Aim{kReestablishCalls, 1.5});
    source->Logoff();
    source->release();
}

void BM_ClusterLogons(benchmark::State& state) {
    Setting& s = TheSetting();
    for (auto _ : state) s.LogonAndLogoff();
    state.counters["logons_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClusterLogonAndLogoff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialiseAndReestablish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClusterLogons)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return SessionBench::RunBenchmarks(argc, argv, [] {
        if (!g_setting) return;
        // The folders go; the broker, the cluster and the sessions stay to the end.
        g_setting->registry.reset();
        g_setting->installation.reset();
    });
}
