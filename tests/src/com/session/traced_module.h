// The registered module as the tests that drive it from outside load it:
// every trace site on, the trace in a file of the test's; COM started for
// the process. Load() loads and registers the module (whatever the test
// must do first, it does between construction and Load).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "comrt/comrt.h"

namespace ComTest {

class TracedModule {
  public:
    explicit TracedModule(std::string traceFile) : m_traceFile(std::move(traceFile)) {
        // Read by the module's logger when the module is loaded.
        setenv("VM_TRACE", "*=7", 1);
        setenv("VM_TRACE_FILE", m_traceFile.c_str(), 1);
        m_com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    }
    ~TracedModule() {
        if (m_module) FreeLibrary(m_module);
        if (m_com) CoUninitialize();
        unsetenv("VM_TRACE");
        unsetenv("VM_TRACE_FILE");
    }
    TracedModule(const TracedModule&) = delete;
    TracedModule& operator=(const TracedModule&) = delete;

    // The module of path loaded and registered.
    ::testing::AssertionResult Load(const char* path) {
        if (!m_com) return ::testing::AssertionFailure() << "COM did not start";
        m_module = LoadLibraryA(path);
        if (!m_module) return ::testing::AssertionFailure() << "the module did not load";
        auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(m_module, "DllRegisterServer"));
        if (!reg || reg() != S_OK) return ::testing::AssertionFailure() << "the module did not register";
        return ::testing::AssertionSuccess();
    }
    // The trace file's text so far.
    std::string Trace() const {
        std::ifstream in(m_traceFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string m_traceFile;
    bool m_com = false;
    HMODULE m_module = nullptr;
};

}  // namespace ComTest
