// Shared pieces of the session library's tests: a capture of the logger's
// lines (a registry of the test's own is VmTest::TemporaryRegistry).
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kestrel/slogger.h"
#include "test_support/temporary_registry.h"

namespace SessionTest {

// Collects the logger's lines for its lifetime, with every file traced at
// every level (the session library's traces and log entries are trace lines
// of their files); tracing is off again afterwards.
class LogCapture {
  public:
    LogCapture() {
        Kestrel400::SLogger::ConfigureTrace("*=7", "");
        m_previous = Kestrel400::SLogger::SetSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() {
        Kestrel400::SLogger::SetSink(m_previous);
        Kestrel400::SLogger::ConfigureTrace("", "");
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    bool Has(const std::string& part) {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // The index of the first line holding part, or -1.
    int IndexOf(const std::string& part) {
        const std::vector<std::string> lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

  private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    Kestrel400::SLogger::Sink m_previous;
};

}  // namespace SessionTest
