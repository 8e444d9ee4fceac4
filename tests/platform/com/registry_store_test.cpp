/*
 * Tests the hive files themselves: what happens when one is damaged, changed by someone else,
 * written by two processes at once, or not there at all. Several tests replace a file behind the
 * API's back and then use a handle opened earlier, which shows that calls notice a changed file
 * without being told to reload. Others look at which files get made, with what permissions, and in
 * which folder. The last test changes the process environment and restores it before it compares
 * anything.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "registry_fixture.h"

namespace {

// Takes over the message: copies it, then frees it with the allocator the runtime's strings use.
// Null gives an empty string, so a missing message fails the comparison instead of crashing the
// test.
std::string TakeError(char* error) {
    std::string text = error ? error : "";
    CoTaskMemFree(error);
    return text;
}

}  // namespace

TEST_F(RegistryTest, UnparsableHiveFailsNamingFileAndLineAndStaysUntouched) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Good");
    ASSERT_EQ(SetString(key, u"V", u"1"), ERROR_SUCCESS);
    // The fault is on the fifth line, after a value that is fine. The calls below must refuse the
    // whole file, even for that value, and not work with the part that could be read.
    const std::string broken =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Good]\n"
        "\"V\"=\"1\"\n"
        "\"W\"=dword:xyz\n";
    WriteText(MachineHive(), broken);

    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size), ERROR_BADDB);
    EXPECT_EQ(SetString(key, u"V", u"2"), ERROR_BADDB);
    HKEY other = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &other, nullptr),
              ERROR_BADDB);
    // The classes root includes the machine's Software\Classes, so a damaged machine hive makes it
    // fail as well, rather than showing the user's part alone.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &other), ERROR_BADDB);

    char* error = nullptr;
    EXPECT_EQ(ComRtRegExportKey(u"HKEY_LOCAL_MACHINE\\Software", nullptr, &error), ERROR_BADDB);
    EXPECT_EQ(TakeError(error), MachineHive() + ", line 5: bad dword (expected up to 8 hex digits)");
    const std::string reg = m_Folder + "/change.reg";
    WriteText(reg,
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"A\"=\"b\"\n");
    EXPECT_EQ(ComRtRegImportFile(reg.c_str(), &error), ERROR_BADDB);
    EXPECT_NE(TakeError(error).find("HKEY_LOCAL_MACHINE.reg, line 5"), std::string::npos);
    // None of the refused writes, nor the import, may replace the damaged file, since that would
    // destroy what could still be mended by hand.
    EXPECT_EQ(ReadText(MachineHive()), broken);

    // The user's hive is a file of its own and still works.
    HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Fine");
    EXPECT_EQ(SetString(user, u"V", u"1"), ERROR_SUCCESS);
    RegCloseKey(user);

    // Mended by hand: usable again without a reload.
    WriteText(MachineHive(),
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Good]\n\"V\"=\"3\"\n");
    // The handle was opened before the damage and works again once the file can be read.
    EXPECT_EQ(GetString(key, u"V"), u"3");
    RegCloseKey(key);
}

TEST_F(RegistryTest, HiveFilesThatAreNotRegistryTextAreRefused) {
    // Each message is the beginning of what follows the file name. An empty file is refused,
    // whereas a missing one counts as an empty hive. In the hex case the bad digits are on the
    // fourth line, but the third is reported, where the value starts. The bytes C3 28 are not
    // valid UTF-8, because 28 cannot continue the sequence C3 opens.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ", line 1: expected \"Windows Registry Editor Version 5.00\""},
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", ", line 1: expected"},
        {"Windows Registry Editor Version 5.00\n\n\"V\"=\"x\"\n", ", line 3: value outside a key"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n",
         ", line 3: key outside this hive"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=hex:01,\\\n  zz\n",
         ", line 3: bad hex"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"open\n",
         ", line 3: missing closing"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"\xC3\x28\"\n",
         ", line 3: not valid"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        WriteText(UserHive(), text);
        ComRtRegReload();
        char* error = nullptr;
        EXPECT_EQ(ComRtRegExportKey(u"HKEY_CURRENT_USER", nullptr, &error), ERROR_BADDB);
        // A search limited to position 0 tests for a prefix, so the end of the message may be
        // worded freely.
        EXPECT_EQ(TakeError(error).rfind(UserHive() + message, 0), 0u);
        EXPECT_EQ(ReadText(UserHive()), text);
    }
}

TEST_F(RegistryTest, HiveChangedByAnotherWriterIsReadAgain) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Shared");
    ASSERT_EQ(SetString(key, u"V", u"mine"), ERROR_SUCCESS);
    WriteText(UserHive(),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Shared]\r\n"
              "\"V\"=\"theirs, and longer\"\r\n"
              "\"Binary\"=hex:01,02,\\\r\n"
              "  03\r\n");
    // Read through the old handle with no reload between. The text uses CR LF line ends and a hex
    // value continued on a second line, and both must be accepted.
    EXPECT_EQ(GetString(key, u"V"), u"theirs, and longer");
    BYTE data[8];
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(key, u"Binary", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    // A write starts from the file as it is now.
    ASSERT_EQ(SetString(key, u"W", u"added"), ERROR_SUCCESS);
    ComRtRegReload();
    // Both values have to come from the file after the reload. Had the write started from a stale
    // copy, it would have brought back "mine" and dropped the binary value.
    EXPECT_EQ(GetString(key, u"V"), u"theirs, and longer");
    EXPECT_EQ(GetString(key, u"W"), u"added");
    RegCloseKey(key);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
    constexpr int kValues = 100;
    // Holds both children back until the parent has started them, so that their writes overlap.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Both start together, once the parent says go.
            close(ready[1]);
            char go;
            // The child has closed its own write end, so if the parent goes away without writing,
            // the read ends with 0 instead of waiting forever.
            if (read(ready[0], &go, 1) != 1) _exit(3);
            // Drops registry state inherited from the parent through fork.
            ComRtRegReload();
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr) != ERROR_SUCCESS)
                _exit(1);
            for (int i = 0; i < kValues; ++i) {
                // The child's number keeps the names distinct, so a missing value can only be a
                // lost update.
                const std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
                const std::u16string wide(name.begin(), name.end());
                const DWORD number = static_cast<DWORD>(i);
                if (RegSetValueExW(key, wide.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                   4) != ERROR_SUCCESS)
                    _exit(2);
            }
            // _exit, not exit or return: the child must not run the test framework's ending or the
            // fixture's destructors, which belong to the parent. The codes tell the failures
            // apart: 1 for creating the key, 2 for setting a value, 3 for no start signal.
            _exit(0);
        }
        children.push_back(pid);
    }
    close(ready[0]);
    // One byte for each child, since each reads exactly one.
    ASSERT_EQ(write(ready[1], "gg", 2), 2);
    close(ready[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Two children with 100 values each must leave 200.
    EXPECT_EQ(ValueNames(key).size(), size_t(2 * kValues));
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < kValues; i += 37) {
            const std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
            const std::u16string wide(name.begin(), name.end());
            DWORD number = 0, size = 4;
            ASSERT_EQ(RegQueryValueExW(key, wide.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                                       &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(number, DWORD(i));
        }
    RegCloseKey(key);
}

TEST_F(RegistryTest, ChangesThatChangeNothingMakeNoFiles) {
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-0000000000AB}"),
              ERROR_FILE_NOT_FOUND);
    // Emptying a root that is already empty succeeds, but still must not make a file.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(HKEY_LOCAL_MACHINE, u"Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder)) << "no hive, lock file or folder made";

    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Made");
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(UserHive()));
    EXPECT_FALSE(std::filesystem::exists(MachineHive()));
}

TEST_F(RegistryTest, TheMachineHiveIsReadableByEveryUserAndTheUsersByItsOwnerAlone) {
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\M"));
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\U"));
    // Masked to the permission bits and compared for equality, so an extra bit fails the test as
    // surely as a missing one: 0644 for the machine's hive, 0600 for the user's.
    const auto mode = [](const std::string& path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    using std::filesystem::perms;
    EXPECT_EQ(mode(MachineHive()),
              perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    EXPECT_EQ(mode(UserHive()), perms::owner_read | perms::owner_write);
}

TEST_F(RegistryTest, APredefinedKeyMappedElsewhereReadsAndWritesThere) {
    HKEY userClasses = Create(HKEY_CURRENT_USER, u"Software\\Classes");
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Machine.Only"));
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, userClasses), ERROR_SUCCESS);
    RegCloseKey(userClasses);
    // Made through the classes root, which now stands for the user's Software\Classes. Without the
    // mapping a new key like this would go to the machine's hive.
    HKEY key = Create(HKEY_CLASSES_ROOT, u"Per.User");
    EXPECT_EQ(SetString(key, nullptr, u"mine"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Classes\\Per.User", nullptr), u"mine");
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Per.User", nullptr), u"<error 2>");
    EXPECT_EQ(SubKeyNames(HKEY_CLASSES_ROOT), Names{u"Per.User"}) << "the machine's classes are out of view";

    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);
    // With the mapping removed the merged view is back, the user's keys first.
    EXPECT_EQ(SubKeyNames(HKEY_CLASSES_ROOT), (Names{u"Per.User", u"Machine.Only"}));
    EXPECT_EQ(RegOverridePredefKey(HKEY_USERS, nullptr), ERROR_INVALID_HANDLE);
    // Refused for two reasons in turn: HKEY_USERS is not a root that can be mapped, and 0x7 is not
    // an open key to map to.
    EXPECT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, reinterpret_cast<HKEY>(0x7)), ERROR_INVALID_HANDLE);
}

// Without VM_REGISTRY_DIR the machine hive is in the folder the build set,
// found from the runtime library's place when it is relative (an installed
// tree uses its own prefix's etc folder), and the user's in XDG_CONFIG_HOME.
TEST_F(RegistryTest, WithoutAFolderOfItsOwnTheMachineHiveFollowsTheRuntimeLibrary) {
    const char* previousConfig = getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. Whether the variable
    // was set at all is remembered by the pointer being null or not.
    const std::string savedConfig = previousConfig ? previousConfig : "";
    setenv("XDG_CONFIG_HOME", (m_Folder + "/config").c_str(), 1);
    unsetenv("VM_REGISTRY_DIR");
    // Needed after each change of the environment, so that the hive locations are worked out
    // again.
    ComRtRegReload();
    char* machine = nullptr;
    char* user = nullptr;
    // EXPECT rather than ASSERT up to the point where the environment is restored: an early return
    // would leave later tests with the wrong folders.
    EXPECT_EQ(ComRtRegHiveFile(HKEY_LOCAL_MACHINE, &machine, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(ComRtRegHiveFile(HKEY_CURRENT_USER, &user, nullptr), ERROR_SUCCESS);
    const std::string machinePath = machine ? machine : "", userPath = user ? user : "";
    // The returned paths belong to the caller, and have been copied just above.
    CoTaskMemFree(machine);
    CoTaskMemFree(user);
    setenv("VM_REGISTRY_DIR", m_Folder.c_str(), 1);
    if (previousConfig)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ComRtRegReload();
    EXPECT_EQ(machinePath, VM_BUILD_MACHINE_REGISTRY_DIR "/HKEY_LOCAL_MACHINE.reg");
    EXPECT_EQ(userPath, m_Folder + "/config/vantixmeridor/HKEY_CURRENT_USER.reg");
}
