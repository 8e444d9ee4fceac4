// A password logon and logoff through the test plug-in against one fake CMS
// process on loopback (newest logon generation, one challenge round, the
// authentication object cached) through the process's session manager,
// side by side with one bare remote call (the
// factory's versionInfo). Counters: calls_per_op, the remote requests the
// client sent per iteration (its broker's outgoing requests, is-a questions
// included); ratio, the iteration's time over calls_per_op bare calls (the
// bare call measured in the same run). The first session of a CMS starts its
// pinger's thread and the last one stops it: BesideASession keeps another
// session open, so only the logon itself is measured.
#include <benchmark/benchmark.h>

#include <omniORB4/CORBA.h>

#include <memory>

#include "logon_fake_setup.h"
#include "remote_calls.h"

#include "broker/broker_record.h"
#include "session/aps_objects.h"
#include "session/client_security.h"
#include "session/proxy_factory.h"
#include "session/session_manager.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;

struct Setting {
    Setting() : installation("logon-bench"), registry(installation, "registry") {
        if (!manager->Initialize(0, nullptr)) throw std::runtime_error("no session manager");
        orb = Broker::StartBroker();
        SessionTest::SetUpLogonCms(cms, installation);
        FakeCms::Control_var control = cms.Control();
        control->addLogonUser(L"alice", L"Sesame-17", L"");
        control->offerLogon(4, L"");
        manager->GetAPSObjects(aps, Name(), true);
        factory = manager->GetProxyFactory();
        SessionBench::RemoteRequests();
    }

    SWCharString Name() const { return SWCharString(cms.Address()); }

    // One logon and its explicit logoff.
    void LogonAndLogoff() {
        IntClientSecurity_impl* security = nullptr;
        bool serverLogon = false;
        const int32_t status = factory->UserLogon(u"alice", u"Sesame-17", Name(), SWCharString(), u"secMeridor", aps,
                                                  "bench", security, serverLogon);
        if (status != 1 || !security) throw std::runtime_error("logon refused");
        security->ExplicitLogoff();
        security->release();
    }

    VmTest::TemporaryDirectory installation;
    VmTest::TemporaryRegistry registry;
    CInfoSessionManager* manager = new CInfoSessionManager;  // lives as long as the program
    FakeCmsTest::FakeCmsProcess cms;
    CORBA::ORB_ptr orb = CORBA::ORB::_nil();
    APSObjectsPtr aps;
    IntProxyFactoryPtr factory;
};

Setting& TheSetting() {
    static Setting* setting = new Setting;
    return *setting;
}

ImplServ_TRVNFactory_ptr Factory(Setting& s) {
    CORBA::Object_var object = s.cms.Object("Factory");
    return ImplServ_TRVNFactory::_narrow(object.in());
}

void BM_BareRemoteCall(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory(TheSetting());
    CORBA::WString_var warm = factory->versionInfo();
    const unsigned long before = SessionBench::RemoteRequests();
    for (auto _ : state) {
        CORBA::WString_var version = factory->versionInfo();
        benchmark::DoNotOptimize(version.in());
    }
    state.counters["calls_per_op"] =
        static_cast<double>(SessionBench::RemoteRequests() - before) / static_cast<double>(state.iterations());
}

// kept: a session held open through the run, so that the CMS's pinger (and
// its thread) outlives each logon instead of coming and going with it.
void LogonAndLogoff(benchmark::State& state, bool kept) {
    Setting& s = TheSetting();
    IntClientSecurity_impl* held = nullptr;
    bool serverLogon = false;
    if (kept)
        s.factory->UserLogon(u"alice", u"Sesame-17", s.Name(), SWCharString(), u"secMeridor", s.aps, "bench", held,
                             serverLogon);
    ImplServ_TRVNFactory_var factory = Factory(s);
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [&] { s.LogonAndLogoff(); });
    if (held) {
        held->ExplicitLogoff();
        held->release();
    }
}

void BM_PasswordLogonAndLogoff(benchmark::State& state) { LogonAndLogoff(state, false); }
void BM_PasswordLogonAndLogoffBesideASession(benchmark::State& state) { LogonAndLogoff(state, true); }

}  // namespace

BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasswordLogonAndLogoff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasswordLogonAndLogoffBesideASession)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
