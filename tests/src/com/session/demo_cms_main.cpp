// vmdemocms: a fake CMS set up for password logons of one demo user, for
// trying an application without a real CMS, for the demo and for the tests
// that drive the registered module from outside. The usage text below says
// what it does; an installed copy finds its fake CMS program and plug-in
// beside it in the installation, a build-tree copy in the build folder.
#include "logon_cluster_setup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "broker/broker_record.h"

namespace {

constexpr const char* kUsage =
    "usage: vmdemocms [--until-stdin-closes] [USER PASSWORD]\n"
    "\n"
    "Starts a fake CMS on a free loopback port, the one member of the cluster\n"
    "\"@demo\", with one user (demo / Demo-Pass-1 unless given) who logs on with\n"
    "the authentication method \"secMeridor\" or the logon token\n"
    "\"HOST:PORT@Demo-Token-7\". It prints \"cms: HOST:PORT\" on its first line and\n"
    "serves until it gets SIGTERM, SIGINT or SIGHUP, or with\n"
    "--until-stdin-closes also until its standard input closes. Then it stops\n"
    "the fake CMS and removes what it made.\n"
    "\n"
    "The client finds the demo's authentication plug-in through the registry:\n"
    "vmdemocms writes the plug-in folder (value CInfoDirectory of the plug-ins'\n"
    "Options key) into the registry it shares with the client, the folder\n"
    "VM_REGISTRY_DIR names or else the machine's and the user's registry, and\n"
    "puts the previous value back when it ends. Start the client with the same\n"
    "VM_REGISTRY_DIR.\n"
    "\n"
    "  --until-stdin-closes  also stop when standard input closes (for scripts\n"
    "                        that hold a pipe to it)\n"
    "  --help                print this text\n";

// Where the programs of an installation live relative to this one's folder;
// set by the build for the installed copy.
#ifndef VM_DEMO_FAKECMS_FROM_BIN
#define VM_DEMO_FAKECMS_FROM_BIN ""
#endif
#ifndef VM_DEMO_PLUGIN_FROM_BIN
#define VM_DEMO_PLUGIN_FROM_BIN ""
#endif

struct Options {
    bool untilStdinCloses = false;
    std::string user = "demo";
    std::string password = "Demo-Pass-1";
};

// The parsed command line, or nothing after printing why (exit status in
// status).
std::optional<Options> ParseOptions(int argc, char** argv, int& status) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            status = 0;
            return std::nullopt;
        }
        if (arg == "--until-stdin-closes") {
            options.untilStdinCloses = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vmdemocms: unknown option %s\n%s", arg.c_str(), kUsage);
            status = 2;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() == 2) {
        options.user = positional[0];
        options.password = positional[1];
    } else if (!positional.empty()) {
        std::fputs(kUsage, stderr);
        status = 2;
        return std::nullopt;
    }
    return options;
}

std::wstring WideText(const std::string& text) {
    std::wstring out;
    for (unsigned char c : text) out.push_back(c);
    return out;
}

// An installed file relative to this program's folder when the installation
// has it, else the build tree's.
std::string InstalledOr(const char* fromBin, const std::string& buildPath) {
    if (*fromBin) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) {
            const std::filesystem::path installed = self.parent_path() / fromBin;
            if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
        }
    }
    return buildPath;
}

// The plug-in folder value as it was, put back when the demo ends, so that a
// registry shared with a real installation is left as it was found.
class InstallationFolderSetting {
  public:
    explicit InstallationFolderSetting(const std::string& folder)
        : m_key(kPluginPlatformVersion) {
        Kestrel400::SWCharString previous;
        if (m_key.ReadValue(u"CInfoDirectory", previous)) m_previous = previous;
        PluginTest::SetInstallationFolder(folder);
    }
    ~InstallationFolderSetting() {
        if (m_previous)
            m_key.WriteValue(u"CInfoDirectory", *m_previous);
        else
            m_key.DeleteValue(u"CInfoDirectory");
    }
    InstallationFolderSetting(const InstallationFolderSetting&) = delete;
    InstallationFolderSetting& operator=(const InstallationFolderSetting&) = delete;

  private:
    PluginsBaseDirRegistry m_key;
    std::optional<Kestrel400::SWCharString> m_previous;
};

// A termination signal ends the wait through this pipe (the handler writes a
// byte), so that the fake CMS is stopped all the same.
int g_stopPipe[2] = {-1, -1};

void CatchStopSignals() {
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the stop signals");
    struct sigaction action = {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(g_stopPipe[1], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Waits for a stop signal, or with untilStdinCloses also for the end of
// standard input (whatever it carries is read and dropped).
void ServeUntilStopped(bool untilStdinCloses) {
    pollfd waits[2] = {{g_stopPipe[0], POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        if (poll(waits, untilStdinCloses ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[0].revents) return;
        if (waits[1].revents) {
            char buffer[256];
            const ssize_t got = read(0, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const std::optional<Options> options = ParseOptions(argc, argv, status);
    if (!options) return status;
    try {
        CatchStopSignals();

        FakeCmsTest::SetFakeCmsProgram(InstalledOr(VM_DEMO_FAKECMS_FROM_BIN, FakeCmsTest::FakeCmsProgram()));
        const std::string plugin =
            InstalledOr(VM_DEMO_PLUGIN_FROM_BIN, std::string(TEST_PLUGIN_DIR) + "/libtestauth.so");
        const std::wstring user = WideText(options->user);
        const std::wstring password = WideText(options->password);

        CORBA::ORB_var orb = Broker::StartBroker();
        VmTest::TemporaryDirectory installation("vmdemocms-installation");
        std::filesystem::copy_file(plugin, installation.File("libsecMeridor.so"));
        InstallationFolderSetting folderSetting(installation.Path());
        FakeCmsTest::FakeCmsCluster cluster(1, "@demo", [&](FakeCmsTest::FakeCmsProcess& member) {
            SessionTest::SetUpLogonMember(member);
            FakeCms::Control_var control = member.Control();
            control->addLogonUser(user.c_str(), password.c_str(), L"Demo-Token-7");
        });
        cluster.AlsoSeed("CI_SYSTEMOBJECTS", SessionTest::AuthenticationMethodRecords(false));
        FakeCmsTest::FakeCmsProcess& cms = cluster.Member(0);
        std::printf("cms: %s\n", cms.Address().c_str());
        std::fflush(stdout);
        ServeUntilStopped(options->untilStdinCloses);
        return 0;
    } catch (const CORBA::Exception& e) {
        std::fprintf(stderr, "vmdemocms: the fake CMS could not be set up: %s\n", e._name());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vmdemocms: %s\n", e.what());
    }
    return 1;
}
