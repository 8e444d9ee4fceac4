// A password logon and logoff through the test plug-in against one fake CMS
// process on loopback (newest logon generation, one challenge round, the
// authentication object cached) through the process's session manager,
// side by side with one bare remote call (the
// factory's versionInfo). Counters: calls_per_op, the remote requests the
// client sent per iteration (its broker's outgoing requests, is-a questions
// included); ratio, the iteration's time over calls_per_op bare calls (the
// bare call measured in the same run).
#include <benchmark/benchmark.h>

#include <omniORB4/CORBA.h>
#include <omniORB4/omniInterceptors.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "plugin_test_support.h"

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
        std::filesystem::copy_file(std::string(TEST_PLUGIN_DIR) + "/libtestauth.so",
                                   installation.File("libsecMeridor.so"));
        PluginTest::SetInstallationFolder(installation.Path());
        if (!manager->Initialize(0, nullptr)) throw std::runtime_error("no session manager");
        orb = Broker::StartBroker();
        FakeCms::Control_var control = cms.Control();
        const std::pair<const CORBA::WChar*, const char*> services[] = {
            {L"PLXi.RuduZadar", "StoreRuduZadarEx4"}, {L"Pinger.Pinger", "Pinger"}, {L"PLXs.Session", "Session"}};
        for (const auto& [name, key] : services) {
            CORBA::Object_var service = control->lookup(key);
            control->registerService(name, service.in());
        }
        PluginTest::OfferDistribution(cms, "PluginDistribution");
        PluginTest::SetCmsPlugins(cms, {PluginTest::Description(u"secMeridor")});
        SeedMethod(control.in());
        control->addLogonUser(L"alice", L"Sesame-17", L"");
        control->offerLogon(4, L"");
        manager->GetAPSObjects(aps, Name(), true);
        factory = manager->GetProxyFactory();
        omniORB::getInterceptors()->clientSendRequest.add(CountRequest);
    }

    static void SeedMethod(FakeCms::Control_ptr control) {
        Plxlibhelper400::CWireObject bag(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
        bag.SetPropW(Plxlibhelper400::WP_SI_UPDATE_DB_CREDENTIAL_ID, Plxlibhelper400::CWireValue(false), 0);
        bag.CleanupDirtyProperties();
        PLX::PLXi::InfoWireObjects3 records;
        records.length(1);
        records[0].uid = 77;
        records[0].parentId = 26;
        records[0].name = CORBA::wstring_dup(L"secMeridor");
        records[0].objType = 26;
        records[0].options = 0;
        records[0].lastTimeStamp = 1;
        records[0].propBag = CORBA::string_dup(bag.MakeURLA().c_str());
        records[0].scheduleInfo = CORBA::string_dup("");
        records[0].processingInfo = CORBA::string_dup("");
        control->storeObjects("CI_SYSTEMOBJECTS", records);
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

void BM_PasswordLogonAndLogoff(benchmark::State& state) {
    Setting& s = TheSetting();
    s.LogonAndLogoff();  // the plug-in loaded, the authentication object cached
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
}

}  // namespace

BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasswordLogonAndLogoff)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
