/*
 * Runs the registration tool as a separate process and checks its exit code, its two output
 * streams and what it leaves in the registry. Each run goes through the fixture, which keeps the
 * output in a temporary registry's folder and reloads this process's registry afterwards, so that
 * a test can read back what the tool wrote. Three small modules drive the cases: one that
 * registers a class, one whose entry points fail and one without entry points. Some runs change
 * the working folder, the environment or the user to reach path lookup, unusable hives and
 * registration for the user alone.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comrt/comrt.h"
#include "run_tool.h"
#include "test_support/temporary_registry.h"

namespace {

using namespace ToolTest;

class VmRegSvrTest : public ::testing::Test {
  protected:
    // Runs the tool to completion, its output in files of the test's folder.
    Outcome Run(const std::vector<std::string>& args, const RunOptions& options = {}) {
        Outcome outcome = RunTool(VMREGSVR_PROGRAM, args, m_Folder, options);
        // The tool changes the registry from its own process; without the reload, GetString could
        // answer from what this process had read earlier.
        ComRtRegReload();
        return outcome;
    }

    // A folder that an unprivileged run may use as its own.
    std::string FolderForUnprivileged(const std::string& name) {
        const std::string folder = m_Folder + "/" + name;
        std::filesystem::create_directories(folder);
        // Only a test running as root has its unprivileged run switched to kNobody, so only then
        // must the folder change hands. Otherwise the run has the test's own user, who already
        // owns it.
        if (geteuid() == 0 && chown(folder.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << folder;
        return folder;
    }

    // Others may enter and read but not write. That is enough, because RunTool opens out.txt and
    // err.txt before it gives up root.
    void SetUp() override { chmod(m_Folder.c_str(), 0755); }  // an unprivileged run passes through

    static std::u16string GetString(const char16_t* path, const char16_t* name) {
        char16_t buffer[1024] = {};
        // In bytes, not characters: 1024 UTF-16 units are 2048 bytes.
        DWORD size = sizeof buffer;
        if (SHGetValueW(HKEY_CLASSES_ROOT, path, name, nullptr, buffer, &size) != ERROR_SUCCESS)
            return u"<none>";
        return buffer;
    }

    // Must stay declared before m_Folder: members are initialised in declaration order, and
    // m_Folder takes its value from this one.
    VmTest::TemporaryRegistry m_Registry{"vmregsvr"};
    const std::string m_Folder = m_Registry.Folder();
};

// The key the registering module writes; its class id has to match the one in that module.
const char16_t kInproc[] = u"CLSID\\{B1D2A3C4-0000-4000-8000-00000000A1B2}\\InprocServer32";

}  // namespace

TEST_F(VmRegSvrTest, RegistersAndUnregistersAModule) {
    Outcome outcome = Run({REGISTERING_MODULE});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // The macro is joined to the neighbouring literals, so the build has to define it as a quoted
    // string.
    EXPECT_EQ(outcome.out, "vmregsvr: registered " REGISTERING_MODULE "\n");
    const std::string module = REGISTERING_MODULE;
    EXPECT_EQ(GetString(kInproc, nullptr), std::u16string(module.begin(), module.end()));
    EXPECT_EQ(GetString(kInproc, u"ThreadingModel"), u"Both");

    outcome = Run({"-u", REGISTERING_MODULE});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // A missing ThreadingModel stands for the whole key being gone, since the module deletes its
    // class key as a tree.
    EXPECT_EQ(GetString(kInproc, u"ThreadingModel"), u"<none>");
}

TEST_F(VmRegSvrTest, FailuresExitNonZeroWithAMessage) {
    const std::string missing = m_Folder + "/nowhere/libmissing.so";
    // Ordered by exit code. The bad-argument cases include an option after the module name, which
    // must be refused before the module is loaded. The last two codes are the failing module's own
    // results, E_FAIL and SELFREG_E_TYPELIB, printed as eight hex digits.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{}, 1, "usage: vmregsvr"},
        {{"-u"}, 1, "no module named"},
        {{"-x", BARE_MODULE}, 1, "vmregsvr: unknown option -x\nusage: vmregsvr"},
        {{"--bogus"}, 1, "vmregsvr: unknown option --bogus\n"},
        {{"-u", BARE_MODULE, "--frobnicate"}, 1, "vmregsvr: unknown option --frobnicate\n"},
        {{BARE_MODULE, REGISTERING_MODULE}, 1, "vmregsvr: one module at a time\n"},
        {{"--import"}, 1, "--import takes one file"},
        {{missing}, 3, "cannot load the module " + missing},
        {{BARE_MODULE}, 4, std::string("the module ") + BARE_MODULE + " does not export DllRegisterServer"},
        {{"-u", BARE_MODULE}, 4, "does not export DllUnregisterServer"},
        {{FAILING_MODULE}, 5, "DllRegisterServer in " FAILING_MODULE " failed: 0x80004005"},
        {{"-u", FAILING_MODULE}, 5, "DllUnregisterServer in " FAILING_MODULE " failed: 0x80040200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // A search, not a comparison, because the usage text or the loader's reason may follow the
        // message.
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

TEST_F(VmRegSvrTest, ImportsAndExportsRegistryFiles) {
    const std::string file = m_Folder + "/in.reg";
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the tool reads it.
    std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CLASSES_ROOT\\VantixMeridor.Test]\n@=\"Test Class\"\n\n"
                           "[HKEY_CLASSES_ROOT\\VantixMeridor.Test\\CurVer]\n@=\"VantixMeridor12.Test.1\"\n";
    Outcome outcome = Run({"--import", file});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(GetString(u"VantixMeridor.Test\\CurVer", nullptr), u"VantixMeridor12.Test.1");

    // The imported text again, with one more line break at the end: the export puts a blank line
    // after each key, the last one included.
    const std::string expected =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CLASSES_ROOT\\VantixMeridor.Test]\n@=\"Test Class\"\n\n"
        "[HKEY_CLASSES_ROOT\\VantixMeridor.Test\\CurVer]\n@=\"VantixMeridor12.Test.1\"\n\n";
    outcome = Run({"--export", "HKEY_CLASSES_ROOT\\VantixMeridor.Test"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, expected);
    const std::string exported = m_Folder + "/out.reg";
    // The short root name HKCR must give the same text as the long one, this time written to a
    // file instead of standard output.
    outcome = Run({"--export", "HKCR\\VantixMeridor.Test", exported});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(ReadText(exported), expected);

    outcome = Run({"--export", "HKEY_CLASSES_ROOT\\Nothing.Here"});
    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_NE(outcome.err.find("Nothing.Here"), std::string::npos) << outcome.err;

    std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n\"V\"=dword:zz\n";
    outcome = Run({"--import", file});
    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_NE(outcome.err.find(file + ", line 4"), std::string::npos) << outcome.err;
}

TEST_F(VmRegSvrTest, ANameMeansTheFileInTheWorkingFolderAndSuccessNamesItsAbsolutePath) {
    const std::string work = m_Folder + "/work";
    std::filesystem::create_directories(work);
    const std::string copy = work + "/libregistering.so";
    std::filesystem::copy_file(REGISTERING_MODULE, copy);
    const std::u16string wideCopy(copy.begin(), copy.end());
    // Three spellings of one file: a bare name in the working folder, a relative path from the
    // folder above, and a "./" path that has to be normalised before it equals the expected one.
    const struct {
        std::string folder;
        std::string name;
    } cases[] = {
        {work, "libregistering.so"}, {m_Folder, "work/libregistering.so"}, {work, "./libregistering.so"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = Run({c.name}, InFolder(c.folder));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "vmregsvr: registered " + copy + "\n");
        EXPECT_EQ(GetString(kInproc, nullptr), wideCopy);
        // Unregistering in each pass also clears the key, so the next pass cannot succeed on what
        // this one left behind.
        outcome = Run({"-u", "-s", c.name}, InFolder(c.folder));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out + outcome.err, "") << "-s says nothing on success";
        EXPECT_EQ(GetString(kInproc, u"ThreadingModel"), u"<none>");
    }
    // Neither a file here nor one the loader finds.
    const Outcome outcome = Run({"libnot-there-at-all.so"}, InFolder(work));
    // The name is no file in the working folder, so it goes to the loader unchanged, and the
    // message shows it without a folder.
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_NE(outcome.err.find("cannot load the module libnot-there-at-all.so"), std::string::npos)
        << outcome.err;
}

TEST_F(VmRegSvrTest, AnUnusableRegistryFolderIsNamedOnceWithTheSystemsReason) {
    const std::string file = m_Folder + "/a-file";
    std::ofstream(file) << "not a folder\n";
    const std::string locked = m_Folder + "/locked";
    std::filesystem::create_directories(locked);
    // Mode 0 shuts out an ordinary user but not root, which is why the runs below ask to be
    // unprivileged.
    chmod(locked.c_str(), 0);
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {{file, "Not a directory"}, {locked, "Permission denied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const Outcome outcome =
            Run({REGISTERING_MODULE}, WithVariables({"VM_REGISTRY_DIR=" + c.folder}, true));
        EXPECT_EQ(outcome.exitCode, 5);
        const std::string said = "comrt: registry folder " + c.folder + " cannot be used: " + c.reason + "\n";
        // Searching again from one past the first match finds a second copy of the line, if there
        // is one.
        const size_t first = outcome.err.find(said);
        EXPECT_NE(first, std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find(said, first + 1), std::string::npos) << "said once: " << outcome.err;
        EXPECT_NE(outcome.err.find("vmregsvr: DllRegisterServer in " REGISTERING_MODULE " failed: 0x"),
                  std::string::npos)
            << outcome.err;
    }
    // Gives the owner access again, so that the folder can be opened and listed when it is cleaned
    // up.
    chmod(locked.c_str(), 0700);
}

TEST_F(VmRegSvrTest, UnregisteringWhatIsNotThereMakesNoHive) {
    const std::string fresh = m_Folder + "/fresh";
    // The module treats a missing key as success, hence exit code 0. The registry folder does not
    // exist beforehand, and the run must not create it.
    const Outcome outcome = Run({"-u", REGISTERING_MODULE}, WithVariables({"VM_REGISTRY_DIR=" + fresh}));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(VmRegSvrTest, RegistersForTheUserWhenTheMachineHiveMayNotBeWritten) {
    // As root, the run below becomes kNobody, so the test's own write access says nothing about
    // it. Otherwise the run has the same rights as the test, and a writable machine folder would
    // never lead to the user's hive.
    if (geteuid() != 0 && access(VM_MACHINE_REGISTRY_DIR, W_OK) == 0)
        GTEST_SKIP() << VM_MACHINE_REGISTRY_DIR " is writable here";
    const std::string config = FolderForUnprivileged("config");
    // VM_REGISTRY_DIR without "=" is unset for the run, so the tool uses the machine folder, while
    // XDG_CONFIG_HOME puts the user's hive where the test can read it.
    const RunOptions asUser = WithVariables({"VM_REGISTRY_DIR", "XDG_CONFIG_HOME=" + config}, true);
    const std::string userHive = config + "/vantixmeridor/HKEY_CURRENT_USER.reg";
    const std::string forUser = " for the user (HKEY_CURRENT_USER\\Software\\Classes): the machine hive " +
                                std::string(VM_MACHINE_REGISTRY_DIR) +
                                "/HKEY_LOCAL_MACHINE.reg may not be written\n";
    const std::string classKey =
        "[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{B1D2A3C4-0000-4000-8000-00000000A1B2}"
        "\\InprocServer32]";

    // Has to come before the registration below: it shows that unregistering with no user hive
    // succeeds without creating one.
    Outcome outcome = Run({"-u", REGISTERING_MODULE}, asUser);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(userHive)) << "nothing to unregister, nothing written";

    outcome = Run({REGISTERING_MODULE}, asUser);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "vmregsvr: registered " REGISTERING_MODULE + forUser);
    EXPECT_NE(ReadText(userHive).find(classKey), std::string::npos) << ReadText(userHive);

    outcome = Run({"-u", REGISTERING_MODULE}, asUser);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "vmregsvr: unregistered " REGISTERING_MODULE + forUser);
    // Only the class key must be gone; the hive file itself may remain.
    EXPECT_EQ(ReadText(userHive).find(classKey), std::string::npos) << ReadText(userHive);
}

TEST_F(VmRegSvrTest, VersionAndHelpWithTheExitCodes) {
    // Asked-for text goes to standard output with exit code 0, unlike the same usage text after
    // bad arguments, which goes to standard error with 1.
    Outcome outcome = Run({"--version"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "vmregsvr " VMREGSVR_VERSION "\n");
    outcome = Run({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    // the forms the README documents
    for (const char* text : {"-s", "vmregsvr --import FILE\n", "vmregsvr --export KEY [FILE]\n",
                             "to FILE, or to standard output without one", "Exit status: 0 done, 1 bad arguments",
                             "5 the registration"})
        EXPECT_NE(outcome.out.find(text), std::string::npos) << text;
}
