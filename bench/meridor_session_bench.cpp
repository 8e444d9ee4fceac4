// The user session's COM layer against a cluster of three fake CMS processes
// on loopback ("@grove"), logged on once through SessionMgr:
//   PropertyThroughVtable / PropertyThroughInvoke: the session's Locale read
//     through the vtable and through IDispatch::Invoke (no remote call); the
//     vtable read also from 4 threads at once, where CPU per call above the
//     one thread's is the frame's contention.
//   RemoteMethodThroughCom: a profile string stored through the user
//     information object (one remote call), beside
//   RemoteMethodBare: the same call on the session library's user
//     information, and BareRemoteCall: the factory's versionInfo.
//   RemoteMethodFromThreads/threads:N: N threads share the one user
//     information object; each stores the profile string through the COM
//     object and, in the same loop, through the library's object (the
//     anchor), alternating which goes first. ratio: COM calls per second
//     over the library's (aim >= 0.95); com_cpu_extra_us: the CPU a COM call
//     uses beyond the library call.
// The COM layer's share of a remote call is RemoteMethodThroughCom minus
// RemoteMethodBare. The cluster, the registry folder and the plug-in copy
// are removed when the benchmarks have run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "logon_cluster_setup.h"
#include "remote_calls.h"

#include "session/user_info.h"
// (the COM layer's headers after it)

#include "atl/com_bstr.h"
#include "com_meridor_session.h"
#include "com_session_mgr.h"
#include "com_user_info.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"

namespace {

struct Setting {
    Setting() : installation("meridor-session-bench"), registry(installation, "registry") {
        cluster = SessionTest::StartLogonCluster(installation);
        PluginTest::SetInstallationFolder(installation.Path());
        SessionTest::PersistMembers(*cluster);
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) throw std::runtime_error("no COM");
        if (FAILED(CreateSessionMgrObject(IID_ISSessionMgr, reinterpret_cast<void**>(&manager))))
            throw std::runtime_error("no session manager");
        ATL::CComBSTR user(SessionTest::kAlice), password(SessionTest::kAlicePassword), cms(u"@grove"),
            method(SessionTest::kMethod);
        if (FAILED(manager->Logon(user, password, cms, method, &session))) throw std::runtime_error("no logon");
        if (FAILED(session->get_UserInfo(&userInfo))) throw std::runtime_error("no user information");
    }

    ~Setting() {
        if (userInfo) userInfo->Release();
        if (session) {
            session->Logoff();
            session->Release();
        }
        if (manager) manager->Release();
        cluster.reset();
    }

    VmTest::TemporaryDirectory installation;
    VmTest::TemporaryRegistry registry;
    std::unique_ptr<FakeCmsTest::FakeCmsCluster> cluster;
    ISSessionMgr* manager = nullptr;
    ISMeridorSession* session = nullptr;
    ISUserInfo* userInfo = nullptr;
};

// Made by the first benchmark that needs it, ended by main after the last.
std::unique_ptr<Setting> g_setting;

Setting& TheSetting() {
    static Setting* setting = (g_setting = std::make_unique<Setting>()).get();
    return *setting;
}

ImplServ_TRVNFactory_ptr Factory() {
    CORBA::Object_var object = TheSetting().cluster->Member(0).Object("Factory");
    return ImplServ_TRVNFactory::_narrow(object.in());
}

void BM_PropertyThroughVtable(benchmark::State& state) {
    ISMeridorSession* session = TheSetting().session;
    VmLocale locale = vmLocaleUserDefault;
    for (auto _ : state) {
        if (session->get_Locale(&locale) != S_OK) throw std::runtime_error("get_Locale failed");
        benchmark::DoNotOptimize(locale);
    }
}

void BM_PropertyThroughInvoke(benchmark::State& state) {
    IDispatch* dispatch = TheSetting().session;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Locale")};
    DISPID id = 0;
    if (dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id) != S_OK) throw std::runtime_error("no Locale");
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        if (dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) != S_OK)
            throw std::runtime_error("Invoke failed");
        benchmark::DoNotOptimize(result.lVal);
    }
}

void BM_RemoteMethodThroughCom(benchmark::State& state) {
    ISUserInfo* info = TheSetting().userInfo;
    ATL::CComBSTR name(u"Colour"), value(u"teal");
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [&] {
        if (info->put_ProfileString(name, value) != S_OK) throw std::runtime_error("put_ProfileString failed");
    });
}

void BM_RemoteMethodBare(benchmark::State& state) {
    Kestrel400::CSmartRefCountPtr<IntUserInfo_impl> impl =
        static_cast<CComUserInfo*>(TheSetting().userInfo)->GetImpl();
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::MeasureAgainstBareCall(state, factory.in(), [&] {
        if (impl->SetProfileString(u"Colour", u"teal") != 0) throw std::runtime_error("SetProfileString failed");
    });
}

// Microseconds of this thread's CPU and of the wall clock.
struct Clocks {
    static Clocks Now() {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        return {std::chrono::steady_clock::now(), static_cast<double>(cpu.tv_sec) * 1e6 + cpu.tv_nsec / 1e3};
    }
    std::chrono::steady_clock::time_point wall;
    double cpuUs;
};

struct Spent {
    double wallUs = 0, cpuUs = 0;
    template <class Call>
    void Add(Call&& call) {
        const Clocks start = Clocks::Now();
        call();
        const Clocks end = Clocks::Now();
        wallUs += std::chrono::duration<double, std::micro>(end.wall - start.wall).count();
        cpuUs += end.cpuUs - start.cpuUs;
    }
};

void BM_RemoteMethodFromThreads(benchmark::State& state) {
    ISUserInfo* info = TheSetting().userInfo;
    Kestrel400::CSmartRefCountPtr<IntUserInfo_impl> impl = static_cast<CComUserInfo*>(info)->GetImpl();
    ATL::CComBSTR name(u"Colour"), value(u"teal");
    const auto throughCom = [&] {
        if (info->put_ProfileString(name, value) != S_OK) throw std::runtime_error("put_ProfileString failed");
    };
    const auto throughLibrary = [&] {
        if (impl->SetProfileString(u"Colour", u"teal") != 0) throw std::runtime_error("SetProfileString failed");
    };
    throughCom();
    throughLibrary();
    Spent com, library;
    bool comFirst = false;
    for (auto _ : state) {
        comFirst = !comFirst;
        if (comFirst) com.Add(throughCom);
        library.Add(throughLibrary);
        if (!comFirst) com.Add(throughCom);
    }
    const double n = static_cast<double>(state.iterations());
    const auto perThread = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgThreads); };
    state.counters["com_us"] = perThread(com.wallUs / n);
    state.counters["library_us"] = perThread(library.wallUs / n);
    state.counters["ratio"] = perThread(com.wallUs > 0 ? library.wallUs / com.wallUs : 0);
    state.counters["aim"] = perThread(0.95);
    state.counters["com_cpu_extra_us"] = perThread((com.cpuUs - library.cpuUs) / n);
}

void BM_BareRemoteCall(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::RunBareRemoteCalls(state, factory.in());
}

}  // namespace

BENCHMARK(BM_PropertyThroughVtable)->Unit(benchmark::kNanosecond)->Threads(1)->Threads(4);
BENCHMARK(BM_PropertyThroughInvoke)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RemoteMethodThroughCom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoteMethodBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoteMethodFromThreads)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_setting.reset();
    return 0;
}
