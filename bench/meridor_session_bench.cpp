// The user session's COM layer against a cluster of three fake CMS processes
// on loopback ("@grove"), logged on once through SessionMgr:
//   PropertyThroughVtable / PropertyThroughInvoke: the session's Locale read
//     through the vtable and through IDispatch::Invoke (no remote call).
//   RemoteMethodThroughCom: a profile string stored through the user
//     information object (one remote call), beside
//   RemoteMethodBare: the same call on the session library's user
//     information, and BareRemoteCall: the factory's versionInfo.
// The COM layer's share of a remote call is RemoteMethodThroughCom minus
// RemoteMethodBare.
#include <benchmark/benchmark.h>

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

    VmTest::TemporaryDirectory installation;
    VmTest::TemporaryRegistry registry;
    std::unique_ptr<FakeCmsTest::FakeCmsCluster> cluster;
    ISSessionMgr* manager = nullptr;  // these live as long as the program
    ISMeridorSession* session = nullptr;
    ISUserInfo* userInfo = nullptr;
};

Setting& TheSetting() {
    static Setting* setting = new Setting;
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

void BM_BareRemoteCall(benchmark::State& state) {
    ImplServ_TRVNFactory_var factory = Factory();
    SessionBench::RunBareRemoteCalls(state, factory.in());
}

}  // namespace

BENCHMARK(BM_PropertyThroughVtable)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PropertyThroughInvoke)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RemoteMethodThroughCom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoteMethodBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRemoteCall)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
