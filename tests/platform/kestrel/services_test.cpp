#include <gtest/gtest.h>
#include <stdlib.h>

#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kestrel/cs_wrapper.h"
#include "kestrel/sassert.h"
#include "kestrel/slogger.h"
#include "kestrel/sresmanager.h"
#include "kestrel/terminating_thread.h"

using namespace Kestrel400;

namespace {
// Collects assertion reports and logged lines for the duration of a test.
class Capture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previousObserver = SetAssertObserver([this](const SAssertReport& r) { m_reports.push_back(r); });
        m_previousSink = SLogger::SetSink([this](int, const std::string& line) { m_lines.push_back(line); });
    }
    void TearDown() override {
        SetAssertObserver(m_previousObserver);
        SLogger::SetSink(m_previousSink);
        SetShouldAssert(true);
    }
    std::vector<SAssertReport> m_reports;
    std::vector<std::string> m_lines;

  private:
    SAssertObserver m_previousObserver;
    SLogger::Sink m_previousSink;
};
using SAssertTest = Capture;
using SResManagerTest = Capture;
}  // namespace

TEST_F(SAssertTest, ReportsToTheObserverAndReturns) {
    ASSERT_TRUE(ShouldAssert());
    SAssert("scomobjectbase", 65, "m_ObjectLocale!=0", "SComObjectBase");
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].file, u"scomobjectbase");
    EXPECT_EQ(m_reports[0].line, 65);
    EXPECT_EQ(m_reports[0].expression, u"m_ObjectLocale!=0");
    EXPECT_EQ(m_reports[0].message, u"SComObjectBase");
    EXPECT_EQ(FormatAssertReport(m_reports[0]),
              u"Assertion failed: m_ObjectLocale!=0 - SComObjectBase (scomobjectbase(65))");
    EXPECT_TRUE(m_lines.empty()) << "tracing is off: nothing is logged";

    KESTREL_ASSERT(1 + 1 == 2);  // holds: nothing reported
    SetShouldAssert(false);
    KESTREL_ASSERT_MSG(false, "not reported while switched off");
    EXPECT_EQ(m_reports.size(), 1u);
}

// A refused call (an unknown locale cookie) reports an assertion: on standard
// error only when VM_ASSERT=stderr asks, in the trace whenever tracing is
// configured (whatever the files' levels), once on standard error when the
// trace goes there too.
TEST_F(SAssertTest, StandardErrorOnlyWhenAskedTheTraceWhenConfigured) {
    struct Case {
        const char* trace;     // ConfigureTrace's levels
        const char* vmAssert;  // nullptr: unset
        bool defaultSink;      // trace lines go to standard error
        int onStandardError;   // reports seen there
        bool traced;           // a trace line reached the sink
    } cases[] = {
        {"", nullptr, true, 0, false},
        {"", "stderr", true, 1, false},
        {"", "yes", true, 0, false},
        {"other.cpp=0", nullptr, false, 0, true},
        {"other.cpp=-1,elsewhere.cpp=2", "", false, 0, true},
        {"*=0", "stderr", true, 1, false},
        {"other.cpp=0", "stderr", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trace) + " VM_ASSERT=" + (c.vmAssert ? c.vmAssert : "(unset)"));
        m_lines.clear();
        if (c.vmAssert)
            setenv("VM_ASSERT", c.vmAssert, 1);
        else
            unsetenv("VM_ASSERT");
        SLogger::ConfigureTrace(c.trace, "");
        const SLogger::Sink capture = c.defaultSink ? SLogger::SetSink(nullptr) : SLogger::Sink();
        testing::internal::CaptureStderr();
        SResManager::ThreadUninitialize(0);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.defaultSink) SLogger::SetSink(capture);
        SLogger::ConfigureTrace("", "");
        unsetenv("VM_ASSERT");

        size_t seen = 0;
        for (size_t at = err.find("Assertion failed: "); at != std::string::npos;
             at = err.find("Assertion failed: ", at + 1))
            ++seen;
        EXPECT_EQ(seen, static_cast<size_t>(c.onStandardError)) << err;
        if (seen) {
            EXPECT_NE(
                err.find("cookie != 0 && cookie <= depth - SResManager::ThreadUninitialize: unknown cookie "
                         "(platform/kestrel/src/sresmanager.cpp("),
                std::string::npos)
                << "relative to the source root: " << err;
        }
        ASSERT_EQ(m_lines.size(), c.traced ? 1u : 0u);
        if (c.traced) {
            EXPECT_TRUE(
                std::regex_search(m_lines[0], std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ \d+ )"
                                                         R"(Assertion failed: cookie != 0)")))
                << m_lines[0];
            EXPECT_NE(m_lines[0].find(" (platform/kestrel/src/sresmanager.cpp("), std::string::npos)
                << m_lines[0];
        }
    }
    EXPECT_EQ(m_reports.size(), std::size(cases)) << "the observer sees every report";
}

TEST_F(SResManagerTest, ThreadLocalesNestAndStayOnTheirThread) {
    const LCID fallback = SResManager::GetThreadLocale();
    unsigned int outer = 0, inner = 0;
    SResManager::ThreadInitialize(1036, outer);
    SResManager::ThreadInitialize(1031, inner);
    EXPECT_NE(outer, inner);
    EXPECT_EQ(SResManager::GetThreadLocale(), 1031u);
    std::thread([&] { EXPECT_EQ(SResManager::GetThreadLocale(), fallback); }).join();
    SResManager::ThreadUninitialize(inner);
    EXPECT_EQ(SResManager::GetThreadLocale(), 1036u);
    SResManager::ThreadUninitialize(outer);
    EXPECT_EQ(SResManager::GetThreadLocale(), fallback);
    EXPECT_TRUE(m_reports.empty());

    // Removing an outer installation first also removes the inner one, with a report;
    // an unknown cookie changes nothing.
    SResManager::ThreadInitialize(1036, outer);
    SResManager::ThreadInitialize(1031, inner);
    SResManager::ThreadUninitialize(outer);
    EXPECT_EQ(SResManager::GetThreadLocale(), fallback);
    EXPECT_EQ(m_reports.size(), 1u);
    SResManager::ThreadUninitialize(inner);
    SResManager::ThreadUninitialize(0);
    EXPECT_EQ(m_reports.size(), 3u);
    EXPECT_EQ(SResManager::GetThreadLocale(), fallback);
}

TEST(CS_Wrapper, OwnerReentersOthersWait) {
    CS_Wrapper cs;
    CS_Lock outer(cs);
    { CS_Lock inner(cs); }
    bool taken = true;
    std::thread([&] { taken = cs.TryLock(); }).join();
    EXPECT_FALSE(taken);
}

namespace {
class Sleeper : public TerminatingThread {
  public:
    explicit Sleeper(long period) : m_period(period) {}
    void run() override {
        Tolv1001204::JTCSynchronized sync(m_monitor);
        for (;;) {
            {
                m_monitor.unlock();
                const bool stop = sleep_with_stop_alarm(m_period);
                m_monitor.lock();
                if (stop) break;
            }
            ++m_rounds;
            m_monitor.notifyAll();
        }
        m_finished = true;
        m_monitor.notifyAll();
    }
    // Waits until the thread has done at least n rounds.
    void awaitRounds(int n) {
        Tolv1001204::JTCSynchronized sync(m_monitor);
        while (m_rounds < n) m_monitor.wait();
    }
    int rounds() {
        Tolv1001204::JTCSynchronized sync(m_monitor);
        return m_rounds;
    }
    Tolv1001204::JTCMonitor m_monitor;
    int m_rounds = 0;
    bool m_finished = false;

  private:
    long m_period;
};
}  // namespace

TEST(TerminatingThread, StopEndsALongSleepAtOnce) {
    Tolv1001204::JTCHandleT<Sleeper> thread = new Sleeper(3600000);  // an hour per round
    thread->start();
    EXPECT_FALSE(thread->join(20));  // asleep: the timed join must time out
    thread->stop();
    thread->join();
    EXPECT_EQ(thread->rounds(), 0);
    EXPECT_TRUE(thread->isStopped());
    EXPECT_TRUE(thread->sleep_with_stop_alarm(3600000));  // told to stop: no sleep at all
}

TEST(TerminatingThread, AwakeStartsTheNextRoundWithoutStopping) {
    Tolv1001204::JTCHandleT<Sleeper> thread = new Sleeper(3600000);
    thread->start();
    thread->awake();
    thread->awaitRounds(1);
    thread->awake();
    thread->awaitRounds(2);
    EXPECT_FALSE(thread->isStopped());
    thread->stop();
    thread->join();
    EXPECT_EQ(thread->rounds(), 2);
}

TEST(TerminatingThread, ShortSleepsEndByThemselves) {
    Tolv1001204::JTCHandleT<Sleeper> thread = new Sleeper(1);
    thread->start();
    thread->awaitRounds(3);
    thread->stop();
    thread->join();
    EXPECT_GE(thread->rounds(), 3);
}
