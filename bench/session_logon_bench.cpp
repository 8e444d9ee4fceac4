// User sessions through the session manager against a cluster of three fake
// CMS processes on loopback ("@grove", the test plug-in's logon with one
// challenge round, the authentication object cached), side by side with one
// bare remote call (the factory's versionInfo) measured in the same run.
//   ClusterLogonAndLogoff: a password logon by the cluster's name, its
//     explicit logoff and the release of the session.
//   SerialiseAndReestablish: a session serialised, re-established from the
//     text and released (the server-side session stays).
//   ClusterLogons (8 threads): logons and logoffs per second.
// A session stays open on every member through the run, so that the
// members' pingers (and their threads) outlive each logon.
// Counters: calls_per_op, the remote requests the client sent per iteration
// (its broker's outgoing requests, is-a questions included); ratio, the
// iteration's time over calls_per_op bare calls.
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

struct Setting {
    Setting() : installation("session-bench"), registry(installation, "registry") {
        cluster = SessionTest::StartLogonCluster(installation);
        PluginTest::SetInstallationFolder(installation.Path());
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

    VmTest::TemporaryDirectory installation;
    VmTest::TemporaryRegistry registry;
    std::unique_ptr<FakeCmsTest::FakeCmsCluster> cluster;
    CInfoSessionManager* manager = new CInfoSessionManager;  // lives as long as the program
    std::vector<CInfoSession*> kept;
};

Setting& TheSetting() {
    static Setting* setting = new Setting;
    return *setting;
}

ImplServ_TRVNFactory_ptr Factory() {
    CORBA::Object_var object = TheSetting().cluster->Member(0).Object("Factory");
    return ImplServ_TRVNFactory::_narrow(object.in());
}

void BM_BareRemoteCall(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory();
    CORBA::WString_var warm = factory->versionInfo();
    for (auto _ : state) {
        CORBA::WString_var version = factory->versionInfo();
        benchmark::DoNotOptimize(version.in());
    }
}

void BM_ClusterLogonAndLogoff(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [] { TheSetting().LogonAndLogoff(); });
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
    });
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

BENCHMARK_MAIN();
