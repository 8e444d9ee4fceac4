/*
 * Exercises tracing from configuration to output: which files and levels are traced, how
 * placeholders are filled, and how lines reach a sink or a file. ConfigureTrace sets state shared
 * by the whole process, which ShouldTrace consults and STraceObj writes under. The fixture
 * replaces the logger's sink to collect lines, and most checks compare them with the header cut
 * off. When a trace file is configured the lines go there instead, and it has to be closed by
 * reconfiguring or by the last Terminate before a test examines it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "comrt/kernel.h"
#include "kestrel/slogger.h"
#include "kestrel/strace.h"

using namespace Kestrel400;

namespace {
// Captures the lines that reach the logger's sink; restores tracing off.
class TraceTest : public ::testing::Test {
  protected:
    // The sink holds a pointer to this fixture, so it must not stay installed after the fixture is
    // gone; TearDown puts the previous one back.
    void SetUp() override {
        m_previous = SLogger::SetSink([this](int, const std::string& line) { m_lines.push_back(line); });
    }
    void TearDown() override {
        SLogger::ConfigureTrace("", "");
        SLogger::SetSink(m_previous);
    }
    // The text of captured line i after its header (time, process id, thread id).
    std::string Text(size_t i) const {
        // Matches a header such as "2024-01-02 03:04:05.678 12 34 " with its final space. It is
        // static so that the expression is compiled once.
        static const std::regex header(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (\d+) (\d+) )");
        std::smatch m;
        // A missing line or a malformed header yields a marker text, so the caller's comparison
        // fails visibly instead of reading past the vector.
        if (i >= m_lines.size() || !std::regex_search(m_lines[i], m, header)) return "<no header>";
        EXPECT_EQ(std::stoul(m[1]), static_cast<unsigned long>(getpid()));
        // Holds because the tests trace from the thread that checks the lines.
        EXPECT_EQ(std::stoul(m[2]), static_cast<unsigned long>(GetCurrentThreadId()));
        return m.suffix();
    }
    std::vector<std::string> m_lines;

  private:
    SLogger::Sink m_previous;
};
}  // namespace

TEST_F(TraceTest, OffUnlessConfigured) {
    SLogger::ConfigureTrace("", "");
    EXPECT_TRUE(g_traceIsOff);
    EXPECT_FALSE(SLogger::ShouldTrace(0, "/src/a.cpp"));
    EXPECT_FALSE(ShouldTrace_slowpath(0, "/src/a.cpp", 1));
    // Only switched-off entries and unreadable ones: still off.
    SLogger::ConfigureTrace("*=-1, a.cpp=x, =3", "");
    // None of the three entries switches on a level: -1 means off, "x" is no number, and "=3" has
    // no pattern.
    EXPECT_TRUE(g_traceIsOff);
}

// An entry traces its level and those below it, so "*=3" takes 0 to 3. A pattern must match the
// whole name or a tail that begins after a slash, which is why "x.cpp" does not match "xx.cpp".
// The star also crosses slashes, while the question mark stands for one character.
TEST_F(TraceTest, LevelsPerSourceFilePattern) {
    struct Case {
        const char* config;
        const char* file;
        int level;
        bool traced;
    } cases[] = {
        {"*=3", "/work/src/com/framework/x.cpp", 3, true},
        {"*=3", "/work/src/com/framework/x.cpp", 4, false},
        {"*=3", "/work/src/com/framework/x.cpp", 0, true},
        {"3", "x.cpp", 3, true},                                // a bare level stands for every file
        {"x.cpp=3", "/work/src/com/framework/x.cpp", 3, true},  // a tail after '/'
        {"x.cpp=3", "/work/src/com/framework/xx.cpp", 3, false},
        {"src/com/*=3", "/work/src/com/framework/x.cpp", 3, true},
        {"src/com/*=3", "/work/src/lib/x.cpp", 3, false},
        {"*/framework/?.cpp=0", "/work/src/com/framework/x.cpp", 0, true},
        {"*/framework/?.cpp=0", "/work/src/com/framework/x.cpp", 3, false},
        {"*=3,x.cpp=-1", "/work/x.cpp", 0, false},  // the last matching entry decides
        {"x.cpp=-1;*=3", "/work/x.cpp", 3, true},
        {"*=9", "y.cpp", 7, true},  // levels above 7 count as 7
        // Names as this build writes them, relative to the source root.
        {"src/com/framework/*=3", "src/com/framework/x.cpp", 3, true},
        {"src/com/*=3", "src/lib/x.cpp", 3, false},
        {"*/framework/*=3", "src/com/framework/x.cpp", 3, true},
        {"framework/x.cpp=3", "src/com/framework/x.cpp", 3, true},
    };
    for (const Case& c : cases) {
        SLogger::ConfigureTrace(c.config, "");
        // The flag tells whether any entry can trace at all, not whether this file is traced:
        // "*=3,x.cpp=-1" leaves it false although x.cpp is off.
        EXPECT_FALSE(g_traceIsOff) << c.config;
        EXPECT_EQ(SLogger::ShouldTrace(c.level, c.file), c.traced)
            << c.config << " " << c.file << " " << c.level;
        EXPECT_EQ(ShouldTrace_slowpath(c.level, c.file, 10), c.traced) << c.config << " " << c.file;
    }
}

TEST_F(TraceTest, SourceFilesAreNamedFromTheSourceRoot) {
    // Depends on the build passing paths relative to the source root to the compiler; the patterns
    // below rely on it.
    EXPECT_STREQ(__FILE__, "tests/platform/kestrel/trace_test.cpp");
    for (const char* config :
         {"tests/platform/kestrel/*=0", "trace_test.cpp=0", "kestrel/trace_test.cpp=0"}) {
        SLogger::ConfigureTrace(config, "");
        EXPECT_TRUE(SLogger::ShouldTrace(0, __FILE__)) << config;
    }
}

TEST_F(TraceTest, ContinuationLinesCarryTheHeader) {
    SLogger::ConfigureTrace("*=0", "");
    // Line ends split the text wherever they come from, also inside a parameter: "a\nb" gives the
    // last two of the five lines. The carriage return goes, the empty line in the middle stays,
    // and the line ends at the close are dropped.
    STraceObj(0, __FILE__, __LINE__, 0)("first\nsecond\r\n\nfourth: %1\n\n", "a\nb");
    ASSERT_EQ(m_lines.size(), 5u);
    // The header is what remains of the first line without its text. Since it includes
    // milliseconds, equality on each line shows that the entry's time was taken once.
    const std::string header = m_lines[0].substr(0, m_lines[0].size() - Text(0).size());
    const char* const texts[] = {"first", "second", "", "fourth: a", "b"};
    for (size_t i = 0; i < m_lines.size(); ++i) {
        EXPECT_EQ(Text(i), texts[i]) << i;
        EXPECT_EQ(m_lines[i].substr(0, header.size()), header) << "one entry, one header: " << i;
    }
}

TEST_F(TraceTest, ReconfiguringDropsEarlierDecisions) {
    // The same array is passed to each call, so an answer remembered from an earlier configuration
    // would show up here.
    static const char kFile[] = "/work/src/a.cpp";
    SLogger::ConfigureTrace("a.cpp=3", "");
    EXPECT_TRUE(SLogger::ShouldTrace(3, kFile));
    SLogger::ConfigureTrace("b.cpp=3", "");
    EXPECT_FALSE(SLogger::ShouldTrace(3, kFile));
    SLogger::ConfigureTrace("a.cpp=0", "");
    EXPECT_FALSE(SLogger::ShouldTrace(3, kFile));
    EXPECT_TRUE(SLogger::ShouldTrace(0, kFile));
}

TEST_F(TraceTest, LinesCarryHeaderAndFilledText) {
    SLogger::ConfigureTrace("*=3", "");
    // One object can be called repeatedly; each of these calls adds one line.
    const STraceObj call(3, __FILE__, __LINE__, 0);
    call(u"IN:\t[C::M]\t[0x10]\t[%1]\t[%2] [%3]", u"-", SWCharString(u"user"), -5);
    call(u"no parameters, %1 stays");
    call(u"[%1]\t[%2] [%3] [%4] [%5] [%6] [%7]", 1, 2, 3, 4, 5, 6, 7);
    STraceObj(0, __FILE__, __LINE__, 2)("Exception: Reason: %1. Detail: %2", SWCharString(u"r\u00e9ason"),
                                        "x.cpp(12) ");
    STraceObj(0, __FILE__, __LINE__, 0)("progress begins...\n");
    // Placeholders are filled by number, not by position, and a percent sign without a digit after
    // it stays.
    STraceObj(0, __FILE__, __LINE__, 0)("%2 before %1, 100%", "a", "b");
    ASSERT_EQ(m_lines.size(), 6u);
    EXPECT_EQ(Text(0), "IN:\t[C::M]\t[0x10]\t[-]\t[user] [-5]");
    EXPECT_EQ(Text(1), "no parameters, %1 stays");
    EXPECT_EQ(Text(2), "[1]\t[2] [3] [4] [5] [6] [7]");
    EXPECT_EQ(Text(3), "Exception: Reason: r\u00e9ason. Detail: x.cpp(12) ");
    EXPECT_EQ(Text(4), "progress begins...");  // the line end is the logger's
    EXPECT_EQ(Text(5), "b before a, 100%");
}

TEST_F(TraceTest, TraceFileTakesTheLines) {
    // An array rather than a pointer to a literal, because mkstemp writes the final name into it.
    // Only the name is needed, so the descriptor is closed.
    char path[] = "/tmp/vm_trace_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("VM_TRACE", "trace_test.cpp=0", 1);
    setenv("VM_TRACE_FILE", path, 1);
    SLogger::ConfigureTraceFromEnvironment();
    // The variables were read by the call above, so removing them keeps the settings in force and
    // hides them from later tests.
    unsetenv("VM_TRACE");
    unsetenv("VM_TRACE_FILE");
    EXPECT_TRUE(SLogger::ShouldTrace(0, __FILE__));
    EXPECT_FALSE(SLogger::ShouldTrace(3, __FILE__));
    STraceObj(0, __FILE__, __LINE__, 0)(u"first %1", 1);
    STraceObj(0, __FILE__, __LINE__, 0)("second");
    SLogger::ConfigureTrace("", "");  // closes the file
    EXPECT_TRUE(m_lines.empty());

    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // Comes before the assertion, which would otherwise leave the file behind when it fails.
    std::remove(path);
    ASSERT_EQ(lines.size(), 2u);
    // Text reads from m_lines, so the lines of the file are moved in for the header checks.
    m_lines = lines;
    EXPECT_EQ(Text(0), "first 1");
    EXPECT_EQ(Text(1), "second");
}

TEST_F(TraceTest, ANewTraceFileIsTheOwnersAloneAndAnExistingOneKeepsItsMode) {
    char folder[] = "/tmp/vm_trace_mode_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    struct Case {
        const char* name;
        int existingMode;  // -1: no file yet
        int expectedMode;
    } cases[] = {{"new.log", -1, 0600}, {"open.log", 0644, 0644}, {"group.log", 0640, 0640}};
    for (const Case& c : cases) {
        const std::string path = std::string(folder) + "/" + c.name;
        if (c.existingMode >= 0) {
            // The temporary stream is closed at the end of the statement, so "before" is on disk
            // when tracing opens the file. The chmod then sets the exact mode, which the umask
            // could have narrowed at creation.
            std::ofstream(path) << "before\n";
            ASSERT_EQ(chmod(path.c_str(), c.existingMode), 0);
        }
        SLogger::ConfigureTrace("*=0", path);
        STraceObj(0, __FILE__, __LINE__, 0)("written");
        SLogger::ConfigureTrace("", "");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        // The mask leaves only the permission bits, as st_mode also holds the file type.
        EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(c.expectedMode)) << c.name;
        std::ifstream in(path);
        // The parentheses around the first iterator keep this from being parsed as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("written"), std::string::npos) << c.name;
        EXPECT_EQ(text.find("before") != std::string::npos, c.existingMode >= 0) << "appended: " << c.name;
        std::remove(path.c_str());
    }
    rmdir(folder);
}

TEST(TraceTextTest, Placeholders) {
    const STraceParameter params[] = {STraceParameter(u"a"), STraceParameter(42)};
    // With two parameters, %3 and %0 have nothing to stand for and stay. A doubled percent sign is
    // no escape: the first one stays and the following %1 is filled, giving "%a".
    EXPECT_EQ(FormatTraceText(u"%1%2%3%0%%1", params, 2), u"a42%3%0%a");
    EXPECT_EQ(FormatTraceText(u"%1", params, 0), u"%1");
    EXPECT_EQ(FormatTraceText(u"", params, 2), u"");
    // The smallest int is written as a difference because 2147483648 itself does not fit an int.
    // Its digits must come out although it has no positive counterpart.
    EXPECT_EQ(STraceParameter(-2147483647 - 1).Text(), u"-2147483648");
}

TEST_F(TraceTest, EnvironmentEntriesNotUnderstoodAreNamedOnceAndTheRestApply) {
    // The six bad entries have no level, a level that is no number, a second equals sign, a level
    // below -1, no pattern, and a digit followed by a letter. The last entry is good and must
    // still apply.
    setenv("VM_TRACE", "garbage, *=abc, *=3=4, *=-5, =2, 7x, trace_test.cpp=2", 1);
    testing::internal::CaptureStderr();
    SLogger::ConfigureTraceFromEnvironment();
    const std::string warnings = testing::internal::GetCapturedStderr();
    unsetenv("VM_TRACE");
    for (const char* entry : {"\"garbage\"", "\"*=abc\"", "\"*=3=4\"", "\"*=-5\"", "\"=2\"", "\"7x\""}) {
        const size_t first = warnings.find(entry);
        EXPECT_NE(first, std::string::npos) << entry << " in " << warnings;
        // Searching on from one past the first hit finds a repeated warning.
        EXPECT_EQ(warnings.find(entry, first + 1), std::string::npos) << entry << " twice";
    }
    EXPECT_EQ(warnings.find("trace_test.cpp=2"), std::string::npos) << warnings;
    EXPECT_TRUE(SLogger::ShouldTrace(2, __FILE__));
    EXPECT_FALSE(SLogger::ShouldTrace(3, __FILE__));
}

TEST_F(TraceTest, TheLastTerminateStopsTracingAndClosesTheFile) {
    char path[] = "/tmp/vm_trace_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Starts are counted, so two calls here need two calls of Terminate before tracing ends.
    SLogger::Initialize();
    SLogger::Initialize();
    SLogger::ConfigureTrace("*=0", path);
    SLogger::Terminate();
    EXPECT_TRUE(SLogger::ShouldTrace(0, __FILE__)) << "one start is still outstanding";
    SLogger::Terminate();
    EXPECT_FALSE(SLogger::IsInitialized());
    EXPECT_TRUE(g_traceIsOff);
    EXPECT_FALSE(SLogger::ShouldTrace(0, __FILE__));
    // The file was closed: nothing holds it any more.
    bool open = false;
    // Looks through this process's descriptors for one that still leads to the file. The readlink
    // call adds no terminating zero; the zero-filled buffer and the byte held back supply it.
    for (int i = 0; i < 1024 && !open; ++i) {
        char link[64], target[4096] = {};
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", i);
        open = readlink(link, target, sizeof target - 1) > 0 && std::string(target) == path;
    }
    // Removed only after the search, because Linux changes the link text of a deleted file and the
    // comparison with path would then miss an open one.
    std::remove(path);
    EXPECT_FALSE(open);
}
