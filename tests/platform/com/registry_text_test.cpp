/*
 * Checks the registry's text format in both directions: ComRtRegImportFile turns .reg text into
 * keys and values, and ComRtRegExportKey turns keys back into text. Each test writes or exports a
 * file in the fixture's folder, then looks at the outcome through the ordinary registry calls or
 * in the hive files on disk. The hive files matter most for refused imports, which have to leave
 * no trace. Error messages come back as strings the caller owns, so the tests pass them through
 * TakeError, which copies and frees them. One sample registration text feeds the import, removal
 * and malformed-input tests.
 */
#include "registry_fixture.h"

namespace {

// Takes ownership of an error string from the import or export call. The text is copied before
// CoTaskMemFree, and a null pointer gives an empty string, so it can be called whether or not a
// message was set.
std::string TakeError(char* error) {
    std::string text = error ? error : "";
    CoTaskMemFree(error);
    return text;
}

// What a COM server's registration writes, in the form a registry export has.
const char kServerRegistration[] =
    "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; a comment line\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}]\r\n"
    "@=\"SessionMgr Class\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}\\InprocServer32]\r\n"
    "@=\"C:\\\\Program Files\\\\Vantix\\\\libvantixmeridor.so\"\r\n"
    "\"ThreadingModel\"=\"Both\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}\\ProgID]\r\n"
    "@=\"VantixMeridor12.SessionMgr.1\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}\\Programmable]\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}\\TypeLib]\r\n"
    "@=\"{7F1958A2-0425-45F0-9A51-A13DDEF9C5CF}\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\VantixMeridor12.SessionMgr.1]\r\n"
    "@=\"SessionMgr Class\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\VantixMeridor12.SessionMgr.1\\CLSID]\r\n"
    "@=\"{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\VantixMeridor.SessionMgr]\r\n"
    "@=\"SessionMgr Class\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\VantixMeridor.SessionMgr\\CurVer]\r\n"
    "@=\"VantixMeridor12.SessionMgr.1\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\TypeLib\\{7F1958A2-0425-45F0-9A51-A13DDEF9C5CF}\\1.0]\r\n"
    "@=\"Vantix Meridor Framework Library 12.0\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\TypeLib\\{7F1958A2-0425-45F0-9A51-A13DDEF9C5CF}\\1.0\\0\\win32]\r\n"
    "@=\"C:\\\\Program Files\\\\Vantix\\\\libvantixmeridor.so\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\TypeLib\\{7F1958A2-0425-45F0-9A51-A13DDEF9C5CF}\\1.0\\FLAGS]\r\n"
    "@=\"0\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantix\\Suite 12.0\\Options]\r\n"
    "\"Timeout\"=dword:0000ea60\r\n"
    "\"Servers\"=hex(7):61,00,00,00,62,00,\\\r\n"
    "  00,00,00,00\r\n"
    "\"Home\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vantix]\r\n"
    "\"Locale\"=\"fr-FR\"\r\n";

// Path relative to HKEY_CLASSES_ROOT of the first key in the sample registration. It has to stay
// in step with the GUID there, since the import test expects to find this key and the removal test
// expects it to be gone.
const char16_t kClassKey[] = u"CLSID\\{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}";

}  // namespace

// Imports the whole sample and then queries one or more values of each kind it holds: default and
// named strings, dword, multi-string and expandable string. The sample also starts with a UTF-8
// byte order mark and has a comment line and CRLF endings, so the import succeeds only if those
// are accepted too.
TEST_F(RegistryTest, ImportsAServersRegistrationFile) {
    const std::string file = m_Folder + "/server.reg";
    WriteText(file, kServerRegistration);
    char* error = nullptr;
    // The streamed TakeError is evaluated only when the assertion fails. On success nothing frees
    // the pointer, which is why the next check insists that it is still null.
    ASSERT_EQ(ComRtRegImportFile(file.c_str(), &error), ERROR_SUCCESS) << TakeError(error);
    EXPECT_EQ(error, nullptr);

    const std::u16string inproc = std::u16string(kClassKey) + u"\\InprocServer32";
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, kClassKey, nullptr), u"SessionMgr Class");
    // Backslashes are doubled inside quoted data in the file and come back single. Key names in
    // brackets are not escaped that way.
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, inproc.c_str(), nullptr),
              u"C:\\Program Files\\Vantix\\libvantixmeridor.so");
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, inproc.c_str(), u"ThreadingModel"), u"Both");
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"VantixMeridor.SessionMgr\\CurVer", nullptr),
              u"VantixMeridor12.SessionMgr.1");
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"VantixMeridor12.SessionMgr.1\\CLSID", nullptr),
              u"{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}");
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"TypeLib\\{7F1958A2-0425-45F0-9A51-A13DDEF9C5CF}\\1.0\\0\\win32",
                        nullptr),
              u"C:\\Program Files\\Vantix\\libvantixmeridor.so");
    // Classes go to the machine's hive; the user's keys to the user's.
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\VantixMeridor.SessionMgr", nullptr),
              u"SessionMgr Class");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Vantix", u"Locale"), u"fr-FR");

    HKEY options = nullptr;
    // The file spells this key SOFTWARE and the lookup says Software, so the open also depends on
    // key names matching without regard to case.
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vantix\\Suite 12.0\\Options", 0, KEY_READ, &options),
        ERROR_SUCCESS);
    // The size is both input and output: it goes in as the buffer's capacity and comes back as the
    // number of bytes stored. That is why it is set again before each of the later queries.
    DWORD type = 0, number = 0, size = 4;
    ASSERT_EQ(RegQueryValueExW(options, u"Timeout", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // The file's dword digits are hexadecimal: 0000ea60 is 0xEA60, or 60000.
    EXPECT_EQ(number, 60000u);
    char16_t multi[16];
    size = sizeof multi;
    ASSERT_EQ(RegQueryValueExW(options, u"Servers", nullptr, &type, reinterpret_cast<BYTE*>(multi), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
    // The hex data is split over two lines by a trailing backslash and has to be joined:
    // 61,00,00,00,62,00 and 00,00,00,00 make 10 bytes, or 5 UTF-16 units. The explicit length 5 is
    // needed because the text holds embedded nulls, and a plain comparison would stop after the
    // "a".
    EXPECT_EQ(std::u16string(multi, size / 2), std::u16string(u"a\0b\0\0", 5));
    size = sizeof multi;
    ASSERT_EQ(RegQueryValueExW(options, u"Home", nullptr, &type, reinterpret_cast<BYTE*>(multi), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    // The variable name comes back unexpanded: the query returns the stored text. This comparison
    // stops at the first null, which is the 00,00 that ends the file's hex data.
    EXPECT_EQ(std::u16string(multi), u"%HOME%");
    RegCloseKey(options);

    HKEY clsid = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_READ, &clsid), ERROR_SUCCESS);
    // Programmable has no values in the file, so its presence here shows that a bracketed heading
    // alone creates a key.
    EXPECT_EQ(SubKeyNames(clsid), (Names{u"InprocServer32", u"ProgID", u"Programmable", u"TypeLib"}));
    RegCloseKey(clsid);
}

// Applies a second file over an already imported registration. A minus before the root name
// removes a key, and a minus as the data removes a value. This file has bare LF endings and no
// byte order mark, which the import has to accept as well.
TEST_F(RegistryTest, ImportRemovesKeysAndValues) {
    const std::string file = m_Folder + "/change.reg";
    WriteText(file, kServerRegistration);
    ASSERT_EQ(ComRtRegImportFile(file.c_str(), nullptr), ERROR_SUCCESS);
    WriteText(file,
              "Windows Registry Editor Version 5.00\n\n"
              "[-HKEY_CLASSES_ROOT\\CLSID\\{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}]\n\n"
              "[-HKEY_CLASSES_ROOT\\NeverThere]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Vantix]\n"
              "\"Locale\"=-\n"
              "\"Added\"=\"yes\"\n");
    // Success here also covers removing NeverThere, a key that does not exist: that must not fail
    // the import. The null error pointer shows that a caller may decline the message.
    ASSERT_EQ(ComRtRegImportFile(file.c_str(), nullptr), ERROR_SUCCESS);
    HKEY key = nullptr;
    // The removed key had four subkeys, and the file names only the parent, so removal has to take
    // the subtree with it. The CurVer key checked next lies outside that subtree and must survive.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"VantixMeridor.SessionMgr\\CurVer", nullptr),
              u"VantixMeridor12.SessionMgr.1");
    // GetString reports a failed query as text; 2 is ERROR_FILE_NOT_FOUND. The key itself is still
    // there, as the value Added in it shows.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Vantix", u"Locale"), u"<error 2>");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Vantix", u"Added"), u"yes");
}

// An import is all or nothing. Several cases put valid lines ahead of the bad one, so an importer
// that applied lines as it read them would leave changes behind and fail the hive checks at the
// end.
TEST_F(RegistryTest, MalformedImportChangesNothingAndNamesFileAndLine) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Before");
    ASSERT_EQ(SetString(key, u"V", u"old"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Snapshot of the user's hive file, taken after the key is closed. It holds V as "old", which
    // several cases try to replace with "new" or to remove before their error is reached.
    const std::string userBefore = ReadText(UserHive());

    const std::string file = m_Folder + "/bad.reg";
    // Pairs of file text and the expected start of the message after the file name. Lines are
    // counted as they stand in the file, with continuation lines included: the sample has 47, so
    // the line appended to it is number 48. The two texts with an embedded null need explicit
    // lengths, 68 and 70 bytes, or the string would end at the null; change the text and the
    // length must change too. Data that continues past the end is reported at the line where the
    // value began.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(kServerRegistration) + "\"Broken\"=dword:123456789\r\n", "line 48: bad dword"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Before]\n\"V\"=\"new\"\n"
         "[HKEY_USERS\\.DEFAULT]\n",
         "line 5: unknown root key"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Before]\n\"V\"=\"new\"\n"
         "[-HKEY_CURRENT_USER]\n",
         "line 5: a root key cannot be removed"},
        {"Windows Registry Editor Version 5.00\n\n[-HKEY_CURRENT_USER\\Software\\Before]\n\"V\"=\"new\"\n",
         "line 4: value under a key being removed"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Before\n",
         "line 3: missing ']'"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\\\Before]\n",
         "line 3: bad key name"},
        {std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Soft\0ware]\n", 68),
         "line 3: bad key name"},
        {std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\0W\"=\"x\"\n", 70),
         "line 4: bad value name"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\" \"x\"\n",
         "line 4: expected '='"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\"=hex(z):00\n",
         "line 4: bad hex type"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\"=hex:00,\\\n",
         "line 4: hex data continues past the end"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\"=string\n",
         "line 4: unrecognised"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\ngarbage\n",
         "line 4: unrecognised line"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        WriteText(file, text);
        char* error = nullptr;
        EXPECT_EQ(ComRtRegImportFile(file.c_str(), &error), ERROR_BAD_FORMAT);
        const std::string got = TakeError(error);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. A case may therefore give just the beginning of the message, as "unrecognised"
        // does.
        EXPECT_EQ(got.rfind(file + ", " + message, 0), 0u) << got;
    }
    // One comparison after the loop covers the cases together, since a change left by one of them
    // would still be in the file. The machine's hive must not even have been created, although the
    // first case holds many valid keys for it.
    EXPECT_EQ(ReadText(UserHive()), userBefore);
    EXPECT_FALSE(std::filesystem::exists(MachineHive()));

    char* error = nullptr;
    const std::string missing = m_Folder + "/none.reg";
    // An unreadable path gives its own code rather than the bad-format one, and the message begins
    // with the path, with no line number to add.
    EXPECT_EQ(ComRtRegImportFile(missing.c_str(), &error), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(TakeError(error).rfind(missing, 0), 0u);
    EXPECT_EQ(ComRtRegImportFile(nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

// Tests the depth limit of 512 from both sides. The depth that counts is the one inside the hive,
// so the limit for a path in the file depends on its root.
TEST_F(RegistryTest, ImportRefusesKeysNestedDeeperThanAHiveHolds) {
    // Builds a heading line with the given number of one-letter keys below the root: two levels
    // under HKEY_CURRENT_USER give [HKEY_CURRENT_USER\K\K].
    const auto nested = [](const char* root, size_t levels) {
        std::string line = std::string("[") + root;
        for (size_t i = 0; i < levels; ++i) line += "\\K";
        return line + "]\n";
    };
    const std::string header = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\New]\n";
    const std::string file = m_Folder + "/deep.reg";
    // The classes root's keys sit two levels down in the machine's hive.
    for (const std::string& deepest : {nested("HKEY_CURRENT_USER", 513), nested("HKEY_CLASSES_ROOT", 511)}) {
        // The first 20 characters are enough to tell the roots apart; the full heading is over a
        // thousand characters long.
        SCOPED_TRACE(deepest.substr(0, 20));
        WriteText(file, header + deepest + "\"V\"=\"x\"\n");
        char* error = nullptr;
        EXPECT_EQ(ComRtRegImportFile(file.c_str(), &error), ERROR_BAD_FORMAT);
        EXPECT_EQ(TakeError(error), file + ", line 4: key nested more than 512 levels deep");
        EXPECT_FALSE(std::filesystem::exists(UserHive()));
        EXPECT_FALSE(std::filesystem::exists(MachineHive()));
    }

    // The deepest paths that are allowed: 512 levels, and 510 + 2 = 512 through the classes root.
    WriteText(file, header + nested("HKEY_CURRENT_USER", 512) + nested("HKEY_CLASSES_ROOT", 510));
    char* error = nullptr;
    ASSERT_EQ(ComRtRegImportFile(file.c_str(), &error), ERROR_SUCCESS) << TakeError(error);
    // The path starts with one K and the loop adds 509, giving the 510 levels below the classes
    // root. Two more further down make the 512 of the user's key.
    std::u16string path = u"K";
    for (int i = 1; i < 510; ++i) path += u"\\K";
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    path += u"\\K\\K";
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Exports a key whose names and data are hard to write as text, checks the form of the file, and
// imports it again to compare values. The line break in Lines, the character outside the 16-bit
// range in Unicode and the 100 bytes of Big each need more than a plain one-line quoted string of
// simple characters.
TEST_F(RegistryTest, ExportWritesTheSubtreeThatImportReadsBack) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Exp \"quoted\"");
    ASSERT_EQ(SetString(key, u"Path\\With\"Quotes", u"C:\\dir\\\"x\""), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"Lines", u"one\r\ntwo"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"Unicode", u"\u00e9t\u00e9 \u65e5\u672c \U0001F600"), ERROR_SUCCESS);
    std::vector<BYTE> big(100);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i);
    ASSERT_EQ(RegSetValueExW(key, u"Big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())),
              ERROR_SUCCESS);
    RegCloseKey(Create(key, u"Sub\\Deeper"));
    RegCloseKey(key);

    const std::string file = m_Folder + "/export.reg";
    char* error = nullptr;
    ASSERT_EQ(ComRtRegExportKey(u"HKCU\\software\\Exp \"quoted\"", file.c_str(), &error), ERROR_SUCCESS)
        << TakeError(error);
    const std::string text = ReadText(file);
    // The short root HKCU is written out in full, while the rest of the path keeps the caller's
    // spelling: the key was created as Software, but the heading says software. Quotes in a
    // heading are not escaped.
    EXPECT_EQ(
        text.rfind("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\software\\Exp \"quoted\"]\n",
                   0),
        0u)
        << text;
    // In value names and string data, both backslash and quote get a backslash in front. The file
    // has "Path\\With\"Quotes"="C:\\dir\\\"x\"".
    EXPECT_NE(text.find("\"Path\\\\With\\\"Quotes\"=\"C:\\\\dir\\\\\\\"x\\\"\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\\\n  "), std::string::npos) << "long hex data continues on indented lines";
    for (const auto& line : {std::string("[HKEY_CURRENT_USER\\software\\Exp \"quoted\"\\Sub\\Deeper]")})
        EXPECT_NE(text.find(line), std::string::npos);

    // Back into an empty registry: the same keys and values.
    ASSERT_EQ(std::filesystem::remove(UserHive()), true);
    ComRtRegReload();
    ASSERT_EQ(ComRtRegImportFile(file.c_str(), &error), ERROR_SUCCESS) << TakeError(error);
    const std::u16string path = u"Software\\Exp \"quoted\"";
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, path.c_str(), u"Path\\With\"Quotes"), u"C:\\dir\\\"x\"");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, path.c_str(), u"Lines"), u"one\r\ntwo");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, path.c_str(), u"Unicode"),
              u"\u00e9t\u00e9 \u65e5\u672c \U0001F600");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    BYTE data[128];
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(key, u"Big", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    // The buffer is larger than the data, so the returned size, expected to be 100, decides the
    // length of the vector compared.
    EXPECT_EQ(std::vector<BYTE>(data, data + size), big);
    EXPECT_EQ(SubKeyNames(key), Names{u"Sub"});
    RegCloseKey(key);

    EXPECT_EQ(ComRtRegExportKey(u"HKEY_CURRENT_USER\\Nothing", file.c_str(), &error), ERROR_FILE_NOT_FOUND);
    EXPECT_NE(TakeError(error).find("HKEY_CURRENT_USER\\Nothing"), std::string::npos);
    // A root that export does not know is a bad argument, whereas in an imported file it is a
    // format error. The call after this one only frees the message.
    EXPECT_EQ(ComRtRegExportKey(u"HKEY_USERS\\.DEFAULT", file.c_str(), &error), ERROR_INVALID_PARAMETER);
    TakeError(error);
}

// Gives the same class key different content in the two hives. In the merged export the user's
// default value hides the machine's, and a value that only the machine has still shows through.
// The whole file is compared, so the order, the heading under HKEY_CLASSES_ROOT and the closing
// blank line are fixed too.
TEST_F(RegistryTest, ExportOfClassesRootShowsTheMergedView) {
    HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Thing");
    HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Classes\\Thing");
    ASSERT_EQ(SetString(machine, nullptr, u"machine"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(machine, u"OnlyMachine", u"m"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(user, nullptr, u"user"), ERROR_SUCCESS);
    RegCloseKey(machine);
    RegCloseKey(user);
    const std::string file = m_Folder + "/classes.reg";
    ASSERT_EQ(ComRtRegExportKey(u"HKEY_CLASSES_ROOT\\Thing", file.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(file),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CLASSES_ROOT\\Thing]\n"
              "@=\"user\"\n"
              "\"OnlyMachine\"=\"m\"\n\n");
}

TEST_F(RegistryTest, ImportsUtf16FilesWithByteOrderMark) {
    const std::u16string text =
        u"Windows Registry Editor Version "
        u"5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wide]\r\n\"Name\"=\"\u00e9t\u00e9\"\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const std::string file = m_Folder + "/wide.reg";
    WriteText(file, bytes);
    char* error = nullptr;
    ASSERT_EQ(ComRtRegImportFile(file.c_str(), &error), ERROR_SUCCESS) << TakeError(error);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Wide", u"Name"), u"\u00e9t\u00e9");
}
