/*
 * Checks the registry calls through their public interface, with the hive files on disk as a
 * second witness. Tests usually create keys, change them through handles, then read back twice:
 * once directly, and once after ComRtRegReload, so that the answer has to come from the file.
 * Later tests cover HKEY_CLASSES_ROOT, a merged view of Software\Classes in the user's and the
 * machine's hives, where the point is which hive a write lands in. The string results "1" and
 * "<error 2>" from the fixture's GetString serve there as present and absent. The last test has
 * several threads write to one key.
 */
#include <cstring>
#include <thread>

#include "registry_fixture.h"

namespace {

// Copies raw memory byte for byte, so the expected data for strings and numbers has the host's
// layout, which is also what the registry calls are given.
std::vector<BYTE> Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(p, p + size);
}

// One value in its two forms: the bytes passed through the calls, and the text expected in the
// hive file. The stored text is searched for as a substring, so it may be just the beginning of a
// long line.
struct TypedValue {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
    const char* stored;  // how the hive file writes it
};

// Chosen so that each way of writing a value occurs. Quoted text doubles backslashes and escapes
// quotes; 0x2A becomes dword:0000002a; the 64-bit number appears lowest byte first, 08 to 01.
// "Unterminated" passes 4 bytes, two characters with no NUL, so it is written as hex(1) rather
// than as quoted text that would lose the difference. The empty name is written as @.
std::vector<TypedValue> SampleValues() {
    static const char16_t text[] = u"C:\\Program Files\\\"Meridor\"";
    static const char16_t expand[] = u"%HOME%\\bin";
    // Nine units, 18 bytes: "one" and "two" with a NUL each, then the literal's own NUL, which
    // closes the list. sizeof is needed here because a length found by searching for a NUL would
    // stop after "one".
    static const char16_t multi[] = u"one\0two\0";
    const DWORD dword = 0x2A;
    const ULONGLONG qword = 0x0102030405060708ULL;
    const BYTE binary[] = {0x00, 0xFF, 0x10};
    return {
        {u"Text", REG_SZ, Bytes(text, sizeof text), R"("Text"="C:\\Program Files\\\"Meridor\"")"},
        {u"Expand", REG_EXPAND_SZ, Bytes(expand, sizeof expand), R"("Expand"=hex(2):25,00,48,00)"},
        {u"Multi", REG_MULTI_SZ, Bytes(multi, sizeof multi), R"("Multi"=hex(7):6f,00,6e,00,65,00,00,00)"},
        {u"Number", REG_DWORD, Bytes(&dword, 4), R"("Number"=dword:0000002a)"},
        {u"Big", REG_QWORD, Bytes(&qword, 8), R"("Big"=hex(b):08,07,06,05,04,03,02,01)"},
        {u"Blob", REG_BINARY, Bytes(binary, sizeof binary), R"("Blob"=hex:00,ff,10)"},
        {u"Empty", REG_BINARY, {}, R"("Empty"=hex:)"},
        {u"Unterminated", REG_SZ, Bytes(u"ab", 4), R"("Unterminated"=hex(1):61,00,62,00)"},
        {u"", REG_SZ, Bytes(u"default", 16), R"(@="default")"},
    };
}

// A path of `levels` keys named "K".
std::u16string NestedPath(size_t levels) {
    // Separators go only between names, so 3 levels give K\K\K and 0 levels give an empty path.
    std::u16string path;
    for (size_t i = 0; i < levels; ++i) {
        if (i) path += u'\\';
        path += u'K';
    }
    return path;
}

// Compares type, size and bytes exactly, so a NUL added or dropped on the way shows up. It uses
// ASSERT, which returns from this helper alone; the calling test goes on.
void ExpectValues(HKEY key, const std::vector<TypedValue>& values) {
    for (const auto& value : values) {
        SCOPED_TRACE(std::string(value.stored));
        BYTE buffer[256];
        // Reset for each value because the call overwrites it with the number of bytes stored. The
        // 256 bytes are ample: the longest sample, the quoted path, takes 54.
        DWORD size = sizeof buffer;
        DWORD type = 0;
        ASSERT_EQ(RegQueryValueExW(key, value.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, value.type);
        EXPECT_EQ(Bytes(buffer, size), value.data);
    }
}

}  // namespace

TEST_F(RegistryTest, ValuesOfEveryTypeRoundTripThroughTheHiveFile) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Vantix\\Types");
    const auto values = SampleValues();
    // The "Empty" sample passes a size of 0 with a data pointer that may be null, which must
    // succeed. A null pointer with a size above 0 is refused, as BadHandlesPointersAndAccess
    // checks.
    for (const auto& value : values)
        ASSERT_EQ(RegSetValueExW(key, value.name, 0, value.type, value.data.data(),
                                 static_cast<DWORD>(value.data.size())),
                  ERROR_SUCCESS);
    ExpectValues(key, values);

    // Read while the key is still open, so a change has to be in the file by the time the set call
    // returns, not only on close.
    const std::string text = ReadText(MachineHive());
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Vantix\\Types]\n"), std::string::npos);
    for (const auto& value : values) EXPECT_NE(text.find(value.stored), std::string::npos) << value.stored;

    ComRtRegReload();  // read back from the file only
    // The handle was opened before the reload and must still work after it.
    ExpectValues(key, values);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, QueryAnswersSizesInBytesAndMoreData) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Vantix");
    ASSERT_EQ(SetString(key, u"Name", u"abc"), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // A null buffer asks for the size only and succeeds; it is not treated as a buffer that is too
    // small.
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);  // three characters and the terminating NUL
    EXPECT_EQ(type, DWORD(REG_SZ));

    char16_t small[2];
    // Two characters are 4 bytes against the 8 needed. The call fails but still reports the type
    // and the full size, so a caller can allocate and try again.
    size = sizeof small;
    type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, DWORD(REG_SZ));

    char16_t exact[4];
    // Exactly the 8 bytes needed, which must be accepted: the limit is inclusive.
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(exact), u"abc");

    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The default value exists only once set; a null and an empty name both name it.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetString(key, nullptr, u"dflt"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, u""), u"dflt");
    EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, u"Software\\Vantix", nullptr, &type, nullptr, &size), 0u);
    // "dflt" is four characters and a NUL, at two bytes each.
    EXPECT_EQ(size, 10u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationFollowsCreationOrderAndNamesKeepTheirCase) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Order");
    // Neither alphabetical nor sorted by length, so only creation order can give the lists
    // expected below.
    for (const char16_t* name : {u"Zeta", u"alpha", u"MiddleKey"}) RegCloseKey(Create(key, name));
    for (const char16_t* name : {u"z", u"A", u"LongValueName"})
        ASSERT_EQ(SetString(key, name, u"1"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"a", u"rewritten"), ERROR_SUCCESS);  // same value: keeps place and case

    // Creating an existing key under another case opens it.
    HKEY again = nullptr;
    DWORD disposition = 0;
    // Opens the existing "Zeta", and the enumeration below must still show the name as first
    // written.
    ASSERT_EQ(RegCreateKeyExW(key, u"ZETA", 0, nullptr, 0, KEY_READ, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(again);
    ASSERT_EQ(RegCreateKeyExW(key, u"Fresh", 0, nullptr, 0, KEY_READ, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(again);
    // Deleted under another case. Its removal leaves the order of the three remaining keys as it
    // was, which the lists below confirm.
    ASSERT_EQ(RegDeleteKeyW(key, u"fresh"), ERROR_SUCCESS);

    const Names keys = {u"Zeta", u"alpha", u"MiddleKey"};
    const Names values = {u"z", u"A", u"LongValueName"};
    EXPECT_EQ(SubKeyNames(key), keys);
    EXPECT_EQ(ValueNames(key), values);
    EXPECT_EQ(GetString(key, u"a"), u"rewritten");

    DWORD subKeys = 0, maxSubKey = 0, valueCount = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &valueCount,
                               &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 9u);  // "MiddleKey", in characters
    EXPECT_EQ(valueCount, 3u);
    // "LongValueName" has 13 characters; like the key length above, the count leaves out the NUL.
    EXPECT_EQ(maxName, 13u);
    EXPECT_EQ(maxData, 20u);  // "rewritten" and its NUL, in bytes

    char16_t name[4];
    // Given as a capacity in characters including the NUL, and overwritten by the call, hence set
    // again before each one.
    DWORD cch = 4;  // "Zeta" needs 5 with its NUL
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cch = 4;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    BYTE data[2];
    DWORD size = sizeof data;
    // Here the name "A" fits and the data does not: 2 bytes are offered for the 20 of "rewritten".
    // The size needed comes back all the same.
    cch = 4;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &cch, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 20u);

    ComRtRegReload();
    // Order and case must come through the hive file too, not just live in memory.
    EXPECT_EQ(SubKeyNames(key), keys);
    EXPECT_EQ(ValueNames(key), values);
    HKEY upper = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\order\\ZETA", 0, KEY_READ, &upper),
              ERROR_SUCCESS);
    RegCloseKey(upper);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Del");
    // One call creates both levels. The handle is to the lower one and is kept open so that its
    // behaviour after the deletion can be tested.
    HKEY child = Create(key, u"Child\\Grandchild");
    ASSERT_EQ(SetString(key, u"V", u"x"), ERROR_SUCCESS);

    // The value was set as "V"; names are matched without regard to case.
    EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(key, u"Child"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(RegDeleteKeyW(key, u"Nothing"), ERROR_FILE_NOT_FOUND);
    // Deletes only the last key of the path. "Child" stays, now without subkeys.
    EXPECT_EQ(RegDeleteKeyW(key, u"Child\\Grandchild"), ERROR_SUCCESS);

    // The handle still names the deleted key's path.
    EXPECT_EQ(SetString(child, u"V", u"x"), ERROR_KEY_DELETED);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(child, u"V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    // A handle to a deleted key can do no more work but is still a valid handle, so closing it
    // succeeds.
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

    RegCloseKey(Create(key, u"Child\\A\\B"));
    ASSERT_EQ(SetString(key, u"Kept", u"x"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(key, u"Child"), ERROR_SUCCESS);
    // Unlike a null name, which empties the key itself, a named subtree has to exist.
    EXPECT_EQ(RegDeleteTreeW(key, u"Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubKeyNames(key), Names{});
    EXPECT_EQ(GetString(key, u"Kept"), u"x");

    RegCloseKey(Create(key, u"Again\\Below"));
    EXPECT_EQ(RegDeleteTreeW(key, nullptr), ERROR_SUCCESS);  // empties the key, keeps it
    EXPECT_EQ(SubKeyNames(key), Names{});
    EXPECT_EQ(ValueNames(key), Names{});
    HKEY reopened = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Del", 0, KEY_READ, &reopened), ERROR_SUCCESS);
    RegCloseKey(reopened);
    // An empty name means the key itself, and a predefined root cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(RegistryTest, BadHandlesPointersAndAccess) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Args");
    DWORD size = 4, cch = 4;
    BYTE data[4];
    char16_t name[4];
    HKEY out = nullptr;
    // A value that no call handed out as a handle.
    const HKEY bogus = reinterpret_cast<HKEY>(0x12345);

    // The calls run while this list is built; the loop below only compares their results. The key
    // has no "x" in it, so ERROR_INVALID_PARAMETER rather than ERROR_FILE_NOT_FOUND also shows
    // that arguments are checked before anything is looked up.
    const std::vector<std::pair<const char*, LSTATUS>> cases = {
        {"create, no result",
         RegCreateKeyExW(key, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr, nullptr)},
        {"create, no name",
         RegCreateKeyExW(key, nullptr, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr)},
        {"open, no result", RegOpenKeyExW(key, u"x", 0, KEY_READ, nullptr)},
        {"query, data without size", RegQueryValueExW(key, u"x", nullptr, nullptr, data, nullptr)},
        {"query, reserved", RegQueryValueExW(key, u"x", &size, nullptr, nullptr, &size)},
        {"set, no data", RegSetValueExW(key, u"x", 0, REG_BINARY, nullptr, 4)},
        {"delete key, no name", RegDeleteKeyW(key, nullptr)},
        {"enum key, no name", RegEnumKeyExW(key, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr)},
        {"enum value, no count", RegEnumValueW(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"info, reserved", RegQueryInfoKeyW(key, nullptr, nullptr, &size, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr)},
        {"shell, data without size", LSTATUS(SHGetValueW(key, nullptr, u"x", nullptr, data, nullptr))},
    };
    for (const auto& [what, status] : cases) EXPECT_EQ(status, ERROR_INVALID_PARAMETER) << what;

    EXPECT_EQ(RegOpenKeyExW(bogus, u"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(key, u"missing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Args", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    // Rights belong to the handle, not to the key: the same key is open for full access through
    // the other handle at this moment.
    EXPECT_EQ(SetString(readOnly, u"x", u"y"), ERROR_ACCESS_DENIED);
    // There is no value "x", so this answer means that access is checked before existence. The
    // query through the write-only handle below relies on the same order.
    EXPECT_EQ(RegDeleteValueW(readOnly, u"x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(readOnly, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              ERROR_ACCESS_DENIED);
    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Args", 0, KEY_SET_VALUE, &writeOnly),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(writeOnly, u"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(writeOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(writeOnly), ERROR_INVALID_HANDLE);  // closed already
    RegCloseKey(readOnly);
    RegCloseKey(key);
}

TEST_F(RegistryTest, KeysNestAtMost512LevelsDeepInTheirHive) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, NestedPath(512).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"V", u"deepest"), ERROR_SUCCESS);
    // Kept to prove that the refused creations below leave the file byte for byte as it was.
    const std::string userBefore = ReadText(UserHive());

    // One level more, whether named from the root or from the deepest key,
    // and the classes root's keys, which sit two levels down in the hive.
    HKEY out = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, NestedPath(513).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &out, nullptr),
              ERROR_INVALID_PARAMETER);
    // A refused creation must not hand out a handle.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(RegCreateKeyExW(key, u"K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, NestedPath(511).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &out, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReadText(UserHive()), userBefore);
    // Counted from the hive's root, 511 levels below Software\Classes are 513, one too many. The
    // refusal has to come before the machine hive is made.
    EXPECT_FALSE(std::filesystem::exists(MachineHive()));
    EXPECT_EQ(SubKeyNames(key), Names{});

    // What was written reads back from the hive file.
    RegCloseKey(key);
    ComRtRegReload();
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, NestedPath(512).c_str(), u"V"), u"deepest");
    // 510 levels and the two of Software\Classes make exactly 512, the deepest allowed.
    RegCloseKey(Create(HKEY_CLASSES_ROOT, NestedPath(510).c_str()));
    EXPECT_TRUE(std::filesystem::exists(MachineHive()));
}

TEST_F(RegistryTest, ClassesRootOverlaysTheUsersClassesOnTheMachines) {
    // Both hives are filled through their own roots, so the merged view can be compared with known
    // contents on either side.
    HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes");
    HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Classes");
    RegCloseKey(Create(machine, u"Both"));
    RegCloseKey(Create(user, u"BOTH"));
    RegCloseKey(Create(machine, u"MachineOnly"));
    RegCloseKey(Create(user, u"UserOnly"));
    ASSERT_EQ(SetString(machine, u"both-value", u"machine"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(user, u"both-value", u"user"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(machine, u"machine-value", u"machine"), ERROR_SUCCESS);

    // Reads: the user's first, then the machine's.
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"", u"both-value"), u"user");
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"", u"machine-value"), u"machine");
    // The user's keys come first, in their order, then those that only the machine has. A key in
    // both is listed once, under the user's spelling "BOTH".
    const Names merged = {u"BOTH", u"UserOnly", u"MachineOnly"};
    EXPECT_EQ(SubKeyNames(HKEY_CLASSES_ROOT), merged);
    EXPECT_EQ(ValueNames(HKEY_CLASSES_ROOT), (Names{u"both-value", u"machine-value"}));

    // Writes: the machine's, unless the key is the user's alone.
    HKEY both = Create(HKEY_CLASSES_ROOT, u"Both");
    // The key exists in both hives, so the write goes to the machine's although reads prefer the
    // user's.
    ASSERT_EQ(SetString(both, u"v", u"1"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Both", u"v"), u"1");
    HKEY userOnly = Create(HKEY_CLASSES_ROOT, u"UserOnly");
    ASSERT_EQ(SetString(userOnly, u"v", u"2"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Classes\\UserOnly", u"v"), u"2");
    // Made below a key that only the user has, so it has to follow its parent into the user's
    // hive.
    RegCloseKey(Create(userOnly, u"NewBelowUser"));
    // No part of this path exists in either hive, so it goes to the machine's.
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u"BrandNew\\Deep"));
    HKEY probe = nullptr;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\UserOnly\\NewBelowUser", 0, KEY_READ, &probe),
        ERROR_SUCCESS);
    RegCloseKey(probe);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\BrandNew\\Deep", 0, KEY_READ, &probe),
              ERROR_SUCCESS);
    RegCloseKey(probe);

    // Removing through the classes root removes the key from the merged view.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Both"), ERROR_SUCCESS);
    // The key existed in both hives. Had the deletion removed one copy only, the other would show
    // through here.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Both", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetString(both, u"v", u"3"), ERROR_KEY_DELETED);
    for (HKEY key : {machine, user, both, userOnly}) RegCloseKey(key);
}

// Where a key new to HKEY_CLASSES_ROOT goes, made by RegCreateKeyExW and by
// an import: the machine's Software\Classes unless its nearest existing parent
// below Software\Classes is the user's alone.
TEST_F(RegistryTest, ANewClassesKeyGoesToTheMachineUnlessItsParentIsTheUsersAlone) {
    // The keys to set up in each hive, the key then created through the classes root, and the hive
    // it must land in. For M\U\New\Deeper the nearest existing parent is M\U, the user's alone, so
    // the user's hive is expected even though M itself is in the machine's.
    struct Case {
        const char* what;
        std::vector<const char16_t*> machineKeys, userKeys;
        const char16_t* created;  // below HKEY_CLASSES_ROOT
        bool inUserHive;
    } cases[] = {
        {"the user's Software has no Classes", {}, {u"Software\\Vendor"}, u"Fresh", false},
        {"the same, with the machine's Software",
         {u"Software\\Other"},
         {u"Software\\Vendor"},
         u"Fresh\\Deep",
         false},
        {"the user's Software\\Classes is empty", {}, {u"Software\\Classes"}, u"Fresh", false},
        {"the parent is the user's alone", {}, {u"Software\\Classes\\UserOnly"}, u"UserOnly\\New", true},
        {"the nearest parent is the user's alone",
         {u"Software\\Classes\\M"},
         {u"Software\\Classes\\M\\U"},
         u"M\\U\\New\\Deeper",
         true},
        {"the parent is in both",
         {u"Software\\Classes\\Both"},
         {u"Software\\Classes\\Both"},
         u"Both\\New",
         false},
    };
    for (const Case& c : cases) {
        // Each case runs through the API and through an import, since both must choose the same
        // hive.
        for (const bool imported : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (imported ? " (imported)" : ""));
            // Built anew for each run, because the cases depend on which keys do not exist. A key
            // left in the wrong hive by one run would change the nearest parent in the next.
            VmTest::TemporaryRegistry registry("vmregistry-classes");
            for (const char16_t* path : c.machineKeys) RegCloseKey(Create(HKEY_LOCAL_MACHINE, path));
            for (const char16_t* path : c.userKeys) RegCloseKey(Create(HKEY_CURRENT_USER, path));
            // Later narrowed character by character for the import file, which works because the
            // paths are plain ASCII.
            const std::u16string created(c.created);
            if (imported) {
                const std::string reg = registry.File("new.reg");
                WriteText(reg, "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\" +
                                   std::string(created.begin(), created.end()) + "]\n\"v\"=\"1\"\n");
                ASSERT_EQ(ComRtRegImportFile(reg.c_str(), nullptr), ERROR_SUCCESS);
            } else {
                HKEY key = Create(HKEY_CLASSES_ROOT, c.created);
                EXPECT_EQ(SetString(key, u"v", u"1"), ERROR_SUCCESS);
                RegCloseKey(key);
            }
            const std::u16string inHive = u"Software\\Classes\\" + created;
            // Error 2 is ERROR_FILE_NOT_FOUND. Checking both hives also catches a key written to
            // both, which the merged read at the end could not tell from a correct one.
            EXPECT_EQ(GetString(HKEY_CURRENT_USER, inHive.c_str(), u"v"), c.inUserHive ? u"1" : u"<error 2>");
            EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, inHive.c_str(), u"v"),
                      c.inUserHive ? u"<error 2>" : u"1");
            EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, c.created, u"v"), u"1");
        }
    }

    // When the machine hive may not be written, vmregsvr maps the classes root
    // to the user's Software\Classes: a new key then is the user's.
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Vendor"));
    HKEY userClasses = Create(HKEY_CURRENT_USER, u"Software\\Classes");
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, userClasses), ERROR_SUCCESS);
    // The mapping has to outlast the handle it was made from: the creation below goes through it
    // after this close.
    RegCloseKey(userClasses);
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u"Fresh"));
    // Undone before the probes, and so that the mapping does not carry over into later tests.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\Fresh", 0, KEY_READ, &probe),
              ERROR_SUCCESS);
    RegCloseKey(probe);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Fresh", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ClassesRootWorksWithNoHiveFiles) {
    // With neither hive there, the merged view is empty rather than an error.
    EXPECT_EQ(SubKeyNames(HKEY_CLASSES_ROOT), Names{});
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(MachineHive()));  // reads create nothing
}

TEST_F(RegistryTest, ShellGetValueExpandsEnvironmentStrings) {
    setenv("VM_REGISTRY_TEST_ROOT", "/opt/meridor", 1);
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Shell");
    // One variable that is set and one that is not: the first is replaced, the second stays in the
    // text with its percent signs.
    ASSERT_EQ(SetString(key, u"Path", u"%VM_REGISTRY_TEST_ROOT%/bin:%NOT_SET_ANYWHERE%", REG_EXPAND_SZ),
              ERROR_SUCCESS);
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExW(key, u"N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);

    const std::u16string expected = u"/opt/meridor/bin:%NOT_SET_ANYWHERE%";
    DWORD type = 0, size = 0;
    ASSERT_EQ(SHGetValueW(HKEY_LOCAL_MACHINE, u"Software\\Shell", u"Path", &type, nullptr, &size), 0u);
    // The value is stored as REG_EXPAND_SZ but answered as REG_SZ, since the expansion has already
    // been done. The size is that of the expanded text and its NUL, not of the stored one.
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, (expected.size() + 1) * 2);
    char16_t buffer[64];
    // Room for two characters. It is set again before the next call because a call may overwrite
    // it.
    size = 4;
    EXPECT_EQ(SHGetValueW(HKEY_LOCAL_MACHINE, u"Software\\Shell", u"Path", &type, buffer, &size),
              DWORD(ERROR_MORE_DATA));
    size = sizeof buffer;
    ASSERT_EQ(SHGetValueW(HKEY_LOCAL_MACHINE, u"Software\\Shell", u"Path", &type, buffer, &size), 0u);
    EXPECT_EQ(std::u16string(buffer), expected);

    DWORD read = 0;
    size = sizeof read;
    // With no subkey given, the value is read from the open key itself.
    ASSERT_EQ(SHGetValueW(key, nullptr, u"N", &type, &read, &size), 0u);
    EXPECT_EQ(read, 7u);
    EXPECT_EQ(SHGetValueW(HKEY_LOCAL_MACHINE, u"Software\\None", u"N", &type, &read, &size),
              DWORD(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
    constexpr int kThreads = 4, kValues = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread creates or opens the same key and has its own handle, so creation is
            // contended as well as the writes.
            HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Threads");
            for (int i = 0; i < kValues; ++i) {
                // The thread number in the name keeps the names distinct, so 4 threads of 50
                // values must leave exactly 200.
                const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                const std::u16string wide(name.begin(), name.end());
                EXPECT_EQ(SetString(key, wide.c_str(), wide), ERROR_SUCCESS);
            }
            RegCloseKey(key);
        });
    for (auto& thread : threads) thread.join();
    // Counting after a reload looks for updates lost in the file, not only in memory.
    ComRtRegReload();
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Threads");
    EXPECT_EQ(ValueNames(key).size(), size_t(kThreads * kValues));
    RegCloseKey(key);
}
