// A password logon and logoff through the test plug-in against one fake CMS
// process on loopback (newest logon generation, one challenge round, the
// authentication object cached) through the process's session manager,
// each iteration beside one bare remote call (the factory's versionInfo) in
// the same loop (remote_calls.h: calls_per_op, calls_required, ratio and the
// aim in the label).
//   PasswordLogonAndLogoff: the CMS's only session; its pinger (and thread)
//     is kept for the next one. Aim: <= 1.5 x 4 bare calls.
//   PasswordLogonAndLogoffBesideASession: another session stays open through
//     the run. Aim: <= 1.5 x 4 bare calls.
//   LogoffBesideSessions/N: the explicit logoff and release of one session
//     while N other sessions of the CMS stay open (the logon is not timed).
//     Aim: the ratio at 3000 within 10 % of the ratio at 0.
// The registry and plug-in folder the program makes are removed at its end.
#include <benchmark/benchmark.h>

#include <omniORB4/CORBA.h>

#include <memory>
#include <vector>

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
    Setting()
        : installation(std::make_unique<VmTest::TemporaryDirectory>("logon-bench")),
          registry(std::make_unique<VmTest::TemporaryRegistry>(*installation, "registry")) {
        if (!manager->Initialize(0, nullptr)) throw std::runtime_error("no session manager");
        orb = Broker::StartBroker();
        SessionTest::SetUpLogonCms(cms, *installation);
        FakeCms::Control_var control = cms.Control();
        control->addLogonUser(L"alice", L"Sesame-17", L"");
        control->offerLogon(4, L"");
        manager->GetAPSObjects(aps, Name(), true);
        factory = manager->GetProxyFactory();
        SessionBench::RemoteRequests();
    }

    SWCharString Name() const { return SWCharString(cms.Address()); }

    IntClientSecurity_impl* Logon() {
        IntClientSecurity_impl* security = nullptr;
        bool serverLogon = false;
        const int32_t status = factory->UserLogon(u"alice", u"Sesame-17", Name(), SWCharString(), u"secMeridor", aps,
                                                  "bench", security, serverLogon);
        if (status != 1 || !security) throw std::runtime_error("logon refused");
        return security;
    }
    static void Logoff(IntClientSecurity_impl* security) {
        security->ExplicitLogoff();
        security->release();
    }

    std::unique_ptr<VmTest::TemporaryDirectory> installation;
    std::unique_ptr<VmTest::TemporaryRegistry> registry;
    CInfoSessionManager* manager = new CInfoSessionManager;  // lives as long as the program
    FakeCmsTest::FakeCmsProcess cms;
    CORBA::ORB_ptr orb = CORBA::ORB::_nil();
    APSObjectsPtr aps;
    IntProxyFactoryPtr factory;
};

Setting* g_setting = nullptr;

Setting& TheSetting() {
    if (!g_setting) g_setting = new Setting;
    return *g_setting;
}

ImplServ_TRVNFactory_ptr Factory(Setting& s) {
    CORBA::Object_var object = s.cms.Object("Factory");
    return ImplServ_TRVNFactory::_narrow(object.in());
}

void BM_BareRemoteCall(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory(TheSetting());
    SessionBench::RunBareRemoteCalls(state, factory.in());
}

// kept: a session held open through the run beside each logon.
void LogonAndLogoff(benchmark::State& state, bool kept) {
    Setting& s = TheSetting();
    IntClientSecurity_impl* held = kept ? s.Logon() : nullptr;
    ImplServ_TRVNFactory_var factory = Factory(s);
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [&] { Setting::Logoff(s.Logon()); },
                                         SessionBench::Aim{4, 1.5});
    if (held) Setting::Logoff(held);
}

void BM_PasswordLogonAndLogoff(benchmark::State& state) { LogonAndLogoff(state, false); }
void BM_PasswordLogonAndLogoffBesideASession(benchmark::State& state) { LogonAndLogoff(state, true); }

void BM_LogoffBesideSessions(benchmark::State& state) {
    Setting& s = TheSetting();
    std::vector<IntClientSecurity_impl*> others;
    for (int64_t i = 0; i < state.range(0); ++i) others.push_back(s.Logon());
    ImplServ_TRVNFactory_var factory = Factory(s);
    IntClientSecurity_impl* next = nullptr;
    SessionBench::MeasureAgainstBareCall(
        state, factory.in(), [&] { next = s.Logon(); }, [&] { Setting::Logoff(next); },
        SessionBench::Aim{0, 0, "the ratio at 3000 within 10 % of the ratio at 0"});
    for (IntClientSecurity_impl* other : others) Setting::Logoff(other);
}

}  // namespace

BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasswordLogonAndLogoff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasswordLogonAndLogoffBesideASession)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogoffBesideSessions)->Arg(0)->Arg(3000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return SessionBench::RunBenchmarks(argc, argv, [] {
        if (!g_setting) return;
        // The folders go; the broker and the sessions' objects stay to the end.
        g_setting->registry.reset();
        g_setting->installation.reset();
    });
}
