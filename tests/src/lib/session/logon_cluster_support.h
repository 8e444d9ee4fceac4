// A suite that logs users on to a cluster of three fake CMS processes
// ("@grove") through the test plug-in, installed as the method "secMeridor":
// every member offers the newest logon generation, the session services, the
// plug-in distribution and the users alice and bob (bob also by his token),
// and holds the method's system object beside the cluster's server objects.
// Per test: a registry of its own (persisted member lists start empty) and
// every member running, unscripted and reported alive, and the member list
// of "@grove" persisted.
#pragma once

// The fake CMS's stubs come before the COM types (their status S_OK).
#include "logon_cluster_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cluster_test_support.h"
#include "kestrel/sassert.h"
#include "logon_probes.h"
#include "session/client_ping.h"
#include "session/client_security.h"
#include "session/info_session.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"

namespace SessionTest {

// A session released at the end of its scope.
struct SessionRelease {
    void operator()(IMdrSession* session) const { session->release(); }
};
typedef std::unique_ptr<CInfoSession, SessionRelease> SessionHolder;

// Quiet diagnostic assertions for the scope.
struct QuietAsserts {
    QuietAsserts() : previous(Kestrel400::SetAssertObserver([](const Kestrel400::SAssertReport&) {})) {}
    ~QuietAsserts() { Kestrel400::SetAssertObserver(previous); }
    Kestrel400::SAssertObserver previous;
};

class LogonClusterSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_installation = std::make_unique<VmTest::TemporaryDirectory>("cluster-logon");
        s_cluster = StartLogonCluster(*s_installation);
    }
    static void TearDownTestSuite() {
        s_cluster.reset();
        s_installation.reset();
    }

    void SetUp() override {
        PluginTest::SetInstallationFolder(s_installation->Path());
        for (int i = 0; i < Cluster().Count(); ++i) {
            if (!Cluster().Member(i).Running()) Cluster().Restart(i);
            FakeCms::Control_var control = Cluster().Control(i);
            control->clearScript("LogonGen4");
            control->setLogonScript(DefaultScript());
            control->offerLogon(4, L"");
        }
        Cluster().SeedServerObjects();
        PersistMembers(Cluster());
    }

    static FakeCms::LogonScript DefaultScript() {
        FakeCms::LogonScript s;
        s.rounds = 1;
        s.finalStatus = 0;
        s.challenge = CORBA::string_dup("");
        s.challengeBytes = 0;
        s.withoutHandle = false;
        s.withoutUserId = false;
        s.handleAsNumber = false;
        s.serverLogon = false;
        return s;
    }

    static FakeCmsTest::FakeCmsCluster& Cluster() { return *s_cluster; }
    static Kestrel400::SWCharString Name(int i) { return Kestrel400::SWCharString(Cluster().Name(i)); }
    // The member of that name (-1 for none).
    static int MemberIndex(const Kestrel400::SWCharString& name) {
        for (int i = 0; i < Cluster().Count(); ++i)
            if (name.equalsNoCase(Name(i))) return i;
        return -1;
    }
    static unsigned long Calls(int member, const char* operation) {
        FakeCms::Control_var control = Cluster().Control(member);
        return control->logonCalls(operation);
    }
    static unsigned long AllCalls(const char* operation) {
        unsigned long calls = 0;
        for (int i = 0; i < Cluster().Count(); ++i) calls += Calls(i, operation);
        return calls;
    }

    // A password logon of alice (or with the password given).
    static int Logon(StartedManager& manager, const Kestrel400::SWCharString& cms, SessionHolder& held,
                     const char16_t* password = kAlicePassword, bool allowOlderCMS = false) {
        IMdrSession* session = nullptr;
        const int status =
            manager->Logon(kAlice, password, cms.c_str(), kMethod, allowOlderCMS, "client=test", &session);
        held.reset(static_cast<CInfoSession*>(session));
        return status;
    }
    static int TokenLogon(StartedManager& manager, const Kestrel400::SWCharString& token, bool failOver,
                          SessionHolder& held) {
        IMdrSession* session = nullptr;
        const int status = manager->LogonWithToken(token.c_str(), failOver, "client=test", &session);
        held.reset(static_cast<CInfoSession*>(session));
        return status;
    }

    // The uses of the handle on the CMS's pinger; -1 when the CMS has none.
    static long PingerUses(const Kestrel400::SWCharString& cms, const Kestrel400::SWCharString& handle) {
        return PingerUsesOn(cms, handle);
    }
    static bool AnyPinger() {
        for (int i = 0; i < Cluster().Count(); ++i)
            if (IntClientSecurity_impl::InspectPinger(Name(i), [](ClientPing_impl&) {})) return true;
        return false;
    }

    // The failure f raises ({0, 0} when none).
    static std::pair<unsigned int, unsigned int> Failure(const std::function<void()>& f,
                                                         Plxlibhelper400::GenericClientException* caught = nullptr) {
        return FailureOf(f, caught);
    }

    VmTest::TemporaryRegistry m_registry{"cluster-logon"};
    static inline std::unique_ptr<VmTest::TemporaryDirectory> s_installation;
    static inline std::unique_ptr<FakeCmsTest::FakeCmsCluster> s_cluster;
};

}  // namespace SessionTest
