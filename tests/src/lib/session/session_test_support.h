// Shared pieces of the session library's tests: a registry folder of the
// test's own, and a capture of the logger's lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "comrt/registry.h"
#include "kestrel/slogger.h"

namespace SessionTest {

// Points VM_REGISTRY_DIR at a new folder for its lifetime.
class TempRegistry {
  public:
    TempRegistry() {
        char pattern[] = "/tmp/session-registry-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        m_folder = pattern;
        setenv("VM_REGISTRY_DIR", m_folder.c_str(), 1);
        ComRtRegReload();
    }
    ~TempRegistry() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        ComRtRegReload();
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

  private:
    std::string m_folder;
};

// Collects the logger's lines for its lifetime.
class LogCapture {
  public:
    LogCapture() {
        m_previous = Kestrel400::SLogger::SetSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() { Kestrel400::SLogger::SetSink(m_previous); }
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
