// democms: a fake CMS set up for password logons of one demo user, for the
// demo and for the tests that drive the registered module from outside.
//
//   democms [USER PASSWORD]     (demo / Demo-Pass-1 unless given)
//
// Starts a fake CMS on an ephemeral loopback port (the one member of the
// cluster "@demo"), offers the logon services
// and the test authentication plug-in as the method "secMeridor" (installed
// into a temporary folder named in the registry that VM_REGISTRY_DIR
// selects, so that clients of that registry find it), adds the user (who
// may also log on with the token "HOST:PORT@Demo-Token-7"), prints
// "cms: HOST:PORT" on its first line and serves until its standard input
// closes; then the fake CMS is stopped and the folder removed.
#include "logon_cluster_setup.h"

#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>

#include "broker/broker_record.h"

namespace {

std::wstring WideText(const char* text) {
    std::wstring out;
    for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// A termination signal ends the wait like a closed pipe, so that the fake
// CMS is stopped all the same.
void InterruptWait() {
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: democms [USER PASSWORD]\n");
        return 2;
    }
    const std::wstring user = WideText(argc == 3 ? argv[1] : "demo");
    const std::wstring password = WideText(argc == 3 ? argv[2] : "Demo-Pass-1");
    try {
        CORBA::ORB_var orb = Broker::StartBroker();
        VmTest::TemporaryDirectory installation("democms-installation");
        std::filesystem::copy_file(std::string(TEST_PLUGIN_DIR) + "/libtestauth.so",
                                   installation.File("libsecMeridor.so"));
        PluginTest::SetInstallationFolder(installation.Path());
        FakeCmsTest::FakeCmsCluster cluster(1, "@demo", [&](FakeCmsTest::FakeCmsProcess& member) {
            SessionTest::SetUpLogonMember(member);
            FakeCms::Control_var control = member.Control();
            control->addLogonUser(user.c_str(), password.c_str(), L"Demo-Token-7");
        });
        cluster.AlsoSeed("CI_SYSTEMOBJECTS", SessionTest::AuthenticationMethodRecords(false));
        FakeCmsTest::FakeCmsProcess& cms = cluster.Member(0);
        InterruptWait();
        std::printf("cms: %s\n", cms.Address().c_str());
        std::fflush(stdout);
        // Serves until the caller closes the pipe (or ends).
        for (int c; (c = std::getchar()) != EOF;) {
        }
        return 0;
    } catch (const CORBA::Exception& e) {
        std::fprintf(stderr, "democms: the fake CMS could not be set up: %s\n", e._name());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "democms: %s\n", e.what());
    }
    return 1;
}
