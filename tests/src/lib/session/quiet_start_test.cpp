// With tracing off the session library writes nothing: neither a start-up of
// the broker from the registry (its traces, a log entry for port bounds that
// are no numbers, omniORB's own log) nor a mapped server error reaches
// standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "broker/wide_string.h"
#include "kestrel/slogger.h"
#include "plxhelper/exception_mapping.h"
#include "session/session_manager.h"
#include "session/session_registry.h"
#include "test_support/temporary_registry.h"

namespace {

// Standard error into a temporary file for the capture's lifetime.
class StderrCapture {
  public:
    StderrCapture() : m_file(std::tmpfile()), m_saved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture() {
        Restore();
        std::fclose(m_file);
    }
    // Everything written so far; standard error is back in place afterwards.
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(m_file);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) text.append(buffer, n);
        return text;
    }

  private:
    void Restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file;
    int m_saved;
};

TEST(QuietStart, StartUpAndAMappedServerErrorWriteNothingWithTracingOff) {
    VmTest::TemporaryRegistry registry("session-registry");
    ASSERT_TRUE(QXRRegistry().WriteValue(u"RequestPortLower", u"low"));  // log entry 49601
    ASSERT_TRUE(QXRRegistry().WriteValue(u"ConnectionTimeout", u"30000"));
    unsetenv("VM_BROKER_LOG");
    Kestrel400::SLogger::ConfigureTrace("", "");
    Kestrel400::SLogger::Initialize();

    StderrCapture capture;
    Kestrel400::CSmartRefCountPtr<CInfoSessionManager> manager(new CInfoSessionManager);
    ASSERT_TRUE(manager->InitializeDefault());
    PLX_plx_abuse abuse;
    abuse.errCode = 0x2907;
    abuse.details = Broker::NewCorbaWString(u"user Alice may not log on");
    EXPECT_THROW(Plxlibhelper400::MapThrowServer(abuse, __FILE__, __LINE__),
                 Plxlibhelper400::GenericClientException);
    manager = nullptr;
    EXPECT_EQ("", capture.Text());
    Kestrel400::SLogger::Terminate();
}

}  // namespace
