#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comrt/comrt.h"
#include "test_support/temporary_registry.h"

extern char** environ;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class VmRegSvrTest : public ::testing::Test {
  protected:

    // Runs the tool to completion, its output in files of the test's folder.
    Outcome Run(const std::vector<std::string>& args) {
        const std::string outPath = m_Folder + "/out.txt", errPath = m_Folder + "/err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all = {VMREGSVR_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        Outcome outcome;
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, VMREGSVR_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = ReadText(outPath);
        outcome.err = ReadText(errPath);
        ComRtRegReload();
        return outcome;
    }

    static std::u16string GetString(const char16_t* path, const char16_t* name) {
        char16_t buffer[1024] = {};
        DWORD size = sizeof buffer;
        if (SHGetValueW(HKEY_CLASSES_ROOT, path, name, nullptr, buffer, &size) != ERROR_SUCCESS)
            return u"<none>";
        return buffer;
    }

    VmTest::TemporaryRegistry m_Registry{"vmregsvr"};
    const std::string m_Folder = m_Registry.Folder();
};

const char16_t kInproc[] = u"CLSID\\{B1D2A3C4-0000-4000-8000-00000000A1B2}\\InprocServer32";

}  // namespace

TEST_F(VmRegSvrTest, RegistersAndUnregistersAModule) {
    Outcome outcome = Run({REGISTERING_MODULE});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::string module = REGISTERING_MODULE;
    EXPECT_EQ(GetString(kInproc, nullptr), std::u16string(module.begin(), module.end()));
    EXPECT_EQ(GetString(kInproc, u"ThreadingModel"), u"Both");

    outcome = Run({"-u", REGISTERING_MODULE});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(GetString(kInproc, u"ThreadingModel"), u"<none>");
}

TEST_F(VmRegSvrTest, FailuresExitNonZeroWithAMessage) {
    const std::string missing = m_Folder + "/nowhere/libmissing.so";
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{}, 1, "usage: vmregsvr"},
        {{"-u"}, 1, "no module named"},
        {{"-x", BARE_MODULE}, 1, "usage: vmregsvr"},
        {{"--import"}, 1, "--import takes one file"},
        {{missing}, 3, "cannot load the module " + missing},
        {{BARE_MODULE}, 4, std::string("the module ") + BARE_MODULE + " does not export DllRegisterServer"},
        {{"-u", BARE_MODULE}, 4, "does not export DllUnregisterServer"},
        {{FAILING_MODULE}, 5, "DllRegisterServer in " FAILING_MODULE " failed: 0x80004005"},
        {{"-u", FAILING_MODULE}, 5, "DllUnregisterServer in " FAILING_MODULE " failed: 0x80040200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

TEST_F(VmRegSvrTest, ImportsAndExportsRegistryFiles) {
    const std::string file = m_Folder + "/in.reg";
    std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CLASSES_ROOT\\VantixMeridor.Test]\n@=\"Test Class\"\n\n"
                           "[HKEY_CLASSES_ROOT\\VantixMeridor.Test\\CurVer]\n@=\"VantixMeridor12.Test.1\"\n";
    Outcome outcome = Run({"--import", file});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(GetString(u"VantixMeridor.Test\\CurVer", nullptr), u"VantixMeridor12.Test.1");

    const std::string expected =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CLASSES_ROOT\\VantixMeridor.Test]\n@=\"Test Class\"\n\n"
        "[HKEY_CLASSES_ROOT\\VantixMeridor.Test\\CurVer]\n@=\"VantixMeridor12.Test.1\"\n\n";
    outcome = Run({"--export", "HKEY_CLASSES_ROOT\\VantixMeridor.Test"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, expected);
    const std::string exported = m_Folder + "/out.reg";
    outcome = Run({"--export", "HKCR\\VantixMeridor.Test", exported});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(ReadText(exported), expected);

    outcome = Run({"--export", "HKEY_CLASSES_ROOT\\Nothing.Here"});
    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_NE(outcome.err.find("Nothing.Here"), std::string::npos) << outcome.err;

    std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n\"V\"=dword:zz\n";
    outcome = Run({"--import", file});
    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_NE(outcome.err.find(file + ", line 4"), std::string::npos) << outcome.err;
}
