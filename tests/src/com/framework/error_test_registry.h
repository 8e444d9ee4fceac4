// A registry folder of a test's own for the tests of error reporting (the
// reporter looks up the ProgID of a failing class).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "comrt/registry.h"

class ScopedTestRegistry {
  public:
    ScopedTestRegistry() {
        char pattern[] = "/tmp/vm_framework_test_XXXXXX";
        if (mkdtemp(pattern)) m_dir = pattern;
        setenv("VM_REGISTRY_DIR", m_dir.c_str(), 1);
        ComRtRegReload();
    }
    ~ScopedTestRegistry() {
        unsetenv("VM_REGISTRY_DIR");
        ComRtRegReload();
        std::error_code ignored;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
    }
    ScopedTestRegistry(const ScopedTestRegistry&) = delete;
    ScopedTestRegistry& operator=(const ScopedTestRegistry&) = delete;

  private:
    std::string m_dir;
};
