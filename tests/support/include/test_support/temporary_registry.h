// A registry of a test's own: VM_REGISTRY_DIR points at a folder of the
// test's for the object's lifetime and the runtime reloads its hives from
// there; afterwards the variable is as it was before and the runtime reloads
// again, so no test sees another's keys or the user's own registry.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comrt/registry.h"
#include "test_support/temporary_directory.h"

namespace VmTest {

class TemporaryRegistry {
  public:
    // The hives live in a new temporary folder, removed afterwards.
    explicit TemporaryRegistry(std::string_view prefix = "vm-registry") : m_own(std::in_place, prefix) {
        Point(m_own->Path());
    }
    // The hives live in subfolder of parent (created here); removing it is
    // left to parent.
    TemporaryRegistry(const TemporaryDirectory& parent, std::string_view subfolder) {
        const std::string folder = parent.File(subfolder);
        std::filesystem::create_directories(folder);
        Point(folder);
    }
    ~TemporaryRegistry() {
        if (m_previous)
            setenv(kVariable, m_previous->c_str(), 1);
        else
            unsetenv(kVariable);
        ComRtRegReload();
        // m_own, if any, goes after this and takes the hive files with it.
    }
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    // The folder holding the hive files.
    const std::string& Folder() const { return m_folder; }
    // The path of name inside that folder.
    std::string File(std::string_view name) const { return m_folder + "/" + std::string(name); }

  private:
    static constexpr const char* kVariable = "VM_REGISTRY_DIR";

    void Point(const std::string& folder) {
        m_folder = folder;
        if (const char* previous = getenv(kVariable)) m_previous = previous;
        setenv(kVariable, m_folder.c_str(), 1);
        ComRtRegReload();
    }

    std::optional<TemporaryDirectory> m_own;
    std::string m_folder;
    std::optional<std::string> m_previous;
};

}  // namespace VmTest
