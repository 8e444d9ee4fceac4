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
#include <omniORB4/omniInterceptors.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "logon_fake_setup.h"

#include "broker/broker_record.h"
#include "session/aps_objects.h"
#include "session/client_security.h"
#include "session/proxy_factory.h"
#include "session/session_manager.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;

std::atomic<unsigned long> g_requests{0};

CORBA::Boolean CountRequest(omni::omniInterceptors::clientSendRequest_T::info_T&) {
    ++g_requests;
    return true;
}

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
        omniORB::getInterceptors()->clientSendRequest.add(CountRequest);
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

// Microseconds of one bare remote call, measured now.
double BareCallMicroseconds(Setting& s) {
    CORBA::Object_var object = s.cms.Object("Factory");
    ImplServ_TRVNFactory_var factory = ImplServ_TRVNFactory::_narrow(object.in());
    CORBA::WString_var warm = factory->versionInfo();
    constexpr int kCalls = 500;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) CORBA::WString_var version = factory->versionInfo();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

void BM_BareRemoteCall(benchmark::State& state) {
    Setting& s = TheSetting();
    CORBA::Object_var object = s.cms.Object("Factory");
    ImplServ_TRVNFactory_var factory = ImplServ_TRVNFactory::_narrow(object.in());
    CORBA::WString_var warm = factory->versionInfo();
    const unsigned long before = g_requests.load();
    for (auto _ : state) {
        CORBA::WString_var version = factory->versionInfo();
        benchmark::DoNotOptimize(version.in());
    }
    state.counters["calls_per_op"] =
        static_cast<double>(g_requests.load() - before) / static_cast<double>(state.iterations());
}

// kept: a session held open through the run, so that the CMS's pinger (and
// its thread) outlives each logon instead of coming and going with it.
void LogonAndLogoff(benchmark::State& state, bool kept) {
    Setting& s = TheSetting();
    s.LogonAndLogoff();  // the plug-in loaded, the authentication object cached
    IntClientSecurity_impl* held = nullptr;
    bool serverLogon = false;
    if (kept)
        s.factory->UserLogon(u"alice", u"Sesame-17", s.Name(), SWCharString(), u"secMeridor", s.aps, "bench", held,
                             serverLogon);
    const double bare = BareCallMicroseconds(s);
    const unsigned long before = g_requests.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) s.LogonAndLogoff();
    const double perLogon =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    const double calls = static_cast<double>(g_requests.load() - before) / static_cast<double>(state.iterations());
    state.counters["calls_per_op"] = calls;
    state.counters["bare_call_us"] = bare;
    state.counters["ratio"] = calls > 0 ? perLogon / (calls * bare) : 0;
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
