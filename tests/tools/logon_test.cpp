// The logon example as a user runs it: asked for its usage, it prints it on
// standard output and succeeds; given bad arguments, it says so on standard
// error and exits 1, before it starts anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {

using ToolTest::Outcome;
using ToolTest::RunTool;

class LogonToolTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(m_Folder); }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    Outcome Run(const std::vector<std::string>& args) { return RunTool(LOGON_PROGRAM, args, m_Folder); }

    const std::string m_Folder =
        (std::filesystem::temp_directory_path() / ("logon-tool-test-" + std::to_string(getpid()))).string();
};

TEST_F(LogonToolTest, HelpIsTheUsageOnStandardOutput) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"--help", "user", "pw"}}) {
        SCOPED_TRACE(args.size());
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out.rfind("usage: logon USER PASSWORD CMS [AUTHENTICATION]\n", 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find("Exit status: 0 done, 1 bad arguments"), std::string::npos);
    }
}

TEST_F(LogonToolTest, BadArgumentsAreTheUsageOnStandardErrorAndExitOne) {
    const struct {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{}, "usage: logon"},
        {{"user", "secret"}, "usage: logon"},
        {{"user", "secret", "cms:6400", "secMeridor", "extra"}, "usage: logon"},
        {{"--verbose"}, "logon: unknown option --verbose"},
        {{"--verbose", "user", "secret", "cms:6400"}, "logon: unknown option --verbose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine + " (" + std::to_string(c.args.size()) + " arguments)");
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind(c.firstLine, 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.err.find("secret"), std::string::npos);  // never echoes what was typed
    }
}

}  // namespace
