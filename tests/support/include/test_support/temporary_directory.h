// A folder of a test's own under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace VmTest {

class TemporaryDirectory {
  public:
    // prefix names the folder ("<prefix>-XXXXXX") so a leftover one tells
    // which test made it.
    explicit TemporaryDirectory(std::string_view prefix = "vm-test") {
        std::error_code ignored;
        std::filesystem::path base = std::filesystem::temp_directory_path(ignored);
        if (base.empty()) base = "/tmp";
        std::string pattern = (base / std::string(prefix)).string() + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder " + pattern + ": " + strerror(errno));
        m_path = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of name inside the folder.
    std::string File(std::string_view name) const { return m_path + "/" + std::string(name); }

  private:
    std::string m_path;
};

}  // namespace VmTest
