/*
 * Exercises the Windows-style module calls on a Unix system: loading by name, looking up exports,
 * mapping an address back to its module, and reading a module's file name. The fixture gives each
 * test its own folder, into which the tests copy a small built module under the name whose lookup
 * they want to probe. Failure cases check the last-error code as well as the null or false result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "comrt/comrt.h"
#include "test_support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }  // ASCII paths

// The returned length sets the string's size, so a result of 0 becomes an empty string whatever
// the buffer holds.
std::string FileName(HMODULE module) {
    char buffer[PATH_MAX];
    const DWORD n = GetModuleFileNameA(module, buffer, sizeof buffer);
    return std::string(buffer, n);
}

// A folder holding copies of the bare test module under chosen names.
class ModuleLoader : public ::testing::Test {
protected:
    // The name chosen here is what the lookup is tested on. copy_file throws if the target already
    // exists, so a test can place a given name only once.
    std::string Place(const std::string& name) {
        const fs::path target = m_dir / name;
        fs::copy_file(COMRT_TEST_BARE_MODULE, target);
        return target.string();
    }

    // Must stay declared before m_dir, whose initialiser calls Path() on it; members are built in
    // declaration order.
    VmTest::TemporaryDirectory m_folder{"comrt-loader"};
    const fs::path m_dir = m_folder.Path();
};

using MarkerFunction = int (*)();
}  // namespace

TEST_F(ModuleLoader, DllNameFindsTheSharedLibraryInTheSameFolder) {
    const std::string actual = Place("libplugin.so");
    // Windows separators and an upper-case extension.
    std::string windowsStyle = m_dir.string() + "\\plugin.DLL";
    // The request for plugin.DLL has to end at libplugin.so: the backslash is taken as a
    // separator, the extension is matched in any case, and "lib" and ".so" replace it.
    HMODULE module = LoadLibraryW(Wide(windowsStyle).c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FileName(module), actual);

    auto marker = reinterpret_cast<MarkerFunction>(GetProcAddress(module, "ComRtTestBareMarker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker(), 42);
    EXPECT_EQ(ComRtModuleFromAddress(reinterpret_cast<const void*>(marker)), module);

    // Only the module's own exports: not those of the runtime it links.
    for (const char* absent : {"DllGetClassObject", "CoCreateGuid"}) {
        // Cleared first so that a code left by an earlier call cannot satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, absent), nullptr) << absent;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleLoader, NameAsGivenComesFirst) {
    const std::string asGiven = Place("both.dll");
    Place("libboth.so");
    // Both both.dll and libboth.so exist, so the file name reported tells which candidate won.
    HMODULE module = LoadLibraryA(asGiven.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FileName(module), asGiven);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleLoader, MissingModuleSetsModNotFound) {
    const std::string garbage = (m_dir / "libbroken.so").string();
    std::ofstream(garbage) << "not a module";
    // An absent file, a .dll name that leads to the unloadable libbroken.so, and that file named
    // directly are all reported with the same code.
    for (const std::string& name : {m_dir.string() + "/absent.dll", m_dir.string() + "/broken.dll", garbage}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
    }
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(ModuleLoader, ModuleFileNames) {
    char self[PATH_MAX];
    // readlink writes no terminating NUL, so the path is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(n, 0);
    EXPECT_EQ(FileName(nullptr), std::string(self, static_cast<size_t>(n)));

    // The runtime itself, found from one of its functions.
    HMODULE runtime = ComRtModuleFromAddress(reinterpret_cast<const void*>(&CoCreateGuid));
    ASSERT_NE(runtime, nullptr);
    EXPECT_NE(FileName(runtime).find("libcomrt.so"), std::string::npos);

    // Wide form, and a buffer too small: truncated, terminated, the size answered.
    const std::string path = FileName(runtime);
    WCHAR wide[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameW(runtime, wide, PATH_MAX), path.size());
    EXPECT_EQ(std::u16string(wide), Wide(path));
    WCHAR small[5];
    // Five units hold four characters and the NUL, yet the call returns 5, the buffer size, not 4.
    EXPECT_EQ(GetModuleFileNameW(runtime, small, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), Wide(path.substr(0, 4)));
}
