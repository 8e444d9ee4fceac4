// The registrar: what scripts leave in the registry in register and unregister
// mode, and how malformed scripts are refused.
#include "atl_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// The registrar is a member, so replacements added in a test stay in force for its later calls.
// Each test gets a new fixture and has to add the names its scripts use.
class RegistrarTest : public RegistryModuleTest {
  protected:
    HRESULT Register(const char* script) { return m_Registrar.StringRegister(script); }
    HRESULT Unregister(const char* script) { return m_Registrar.StringUnregister(script); }
    // Lists the test area as text: a line for each key, and "key:name=value" for each value, with
    // @ as the name of the default value.
    static Lines Area() { return Dump(HKEY_CURRENT_USER, u"Software\\RegTest"); }

    ATL::CRegObject m_Registrar;
};

struct RegisterCase {
    const char* title;
    const char* before;  // registered first, when given
    const char* script;
    Lines expected;  // everything below HKCU\Software\RegTest afterwards
};

TEST_F(RegistrarTest, RegisterModeWritesKeysAndValues) {
    // In the value types case, the m string 'a\0b' is split into the strings a and b. Each is
    // stored as UTF-16 with its own terminator, and one more terminator closes the list, which
    // gives the ten bytes expected. In the replaceable names case, %% stands for a single percent
    // sign.
    const RegisterCase cases[] = {
        {"nested keys, default and named values, doubled quotes",
         nullptr,
         "HKCU { NoRemove Software { RegTest = s 'It''s' { val Name = s 'v' Sub { Deeper = s 'x' } } } }",
         {"Software\\RegTest", "Software\\RegTest:@=It's", "Software\\RegTest:Name=v",
          "Software\\RegTest\\Sub", "Software\\RegTest\\Sub\\Deeper", "Software\\RegTest\\Sub\\Deeper:@=x"}},
        {"value types",
         nullptr,
         "HKCU { NoRemove Software { RegTest { val D = d '42' val H = d 0x10 val B = b '00fF10' "
         "val M = m 'a\\0b' } } }",
         {"Software\\RegTest", "Software\\RegTest:B=t3:00ff10", "Software\\RegTest:D=d:42",
          "Software\\RegTest:H=d:16", "Software\\RegTest:M=t7:61000000620000000000"}},
        {"replaceable names are taken literally, in any case",
         nullptr,
         "HKCU { NoRemove Software { RegTest = s '%module%' { val P = s '100%%' %Name% = s '%MODULE%' } } }",
         {"Software\\RegTest", "Software\\RegTest:@=/opt/o'brien/lib x.so", "Software\\RegTest:P=100%",
          "Software\\RegTest\\'Sub Key'", "Software\\RegTest\\'Sub Key':@=/opt/o'brien/lib x.so"}},
        {"braced and quoted key names, long root name",
         nullptr,
         "HKEY_CURRENT_USER\n{\n\tNoRemove Software\n\t{\n\t\tRegTest\n\t\t{\n"
         "\t\t\t{6B1B0E10-5555-4A0B-8E01-102030405001} = s 'g'\n\t\t\t'Two Words'\n\t\t}\n\t}\n}\n",
         {"Software\\RegTest", "Software\\RegTest\\Two Words",
          "Software\\RegTest\\{6B1B0E10-5555-4A0B-8E01-102030405001}",
          "Software\\RegTest\\{6B1B0E10-5555-4A0B-8E01-102030405001}:@=g"}},
        {"ForceRemove replaces what was there",
         "HKCU { Software { RegTest { Stale { } val Old = s 'o' } } }",
         "HKCU { NoRemove Software { ForceRemove RegTest = s 'new' } }",
         {"Software\\RegTest", "Software\\RegTest:@=new"}},
        {"a plain key keeps what was there",
         "HKCU { Software { RegTest { Stale { } val Old = s 'o' } } }",
         "HKCU { NoRemove Software { RegTest = s 'new' } }",
         {"Software\\RegTest", "Software\\RegTest:@=new", "Software\\RegTest:Old=o",
          "Software\\RegTest\\Stale"}},
        {"Delete removes the key and skips its block",
         "HKCU { Software { RegTest { Stale { } } } }",
         "HKCU { NoRemove Software { Delete RegTest { Ignored = s 'x' } } }",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The cases share one registry, so whatever the previous one wrote has to go first. The
        // result is ignored because the key may not exist yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\RegTest");
        m_Registrar.ClearReplacements();
        // The path contains a quote and a space, which would break the script if the replacement
        // were put in before the text was split into tokens.
        m_Registrar.AddReplacement(u"MODULE", u"/opt/o'brien/lib x.so");
        // The script writes %Name%, so this also shows that names match in any case. The quotes
        // end up as part of the key name.
        m_Registrar.AddReplacement(u"NAME", u"'Sub Key'");  // quotes in a replacement are text
        if (c.before) {
            ASSERT_EQ(Register(c.before), S_OK) << m_Registrar.GetErrorText();
        }
        ASSERT_EQ(Register(c.script), S_OK) << m_Registrar.GetErrorText();
        // The whole area is compared, so a key or value that should not be there fails the case
        // just as a missing one does.
        EXPECT_EQ(Area(), c.expected);
    }
}

// A class registration as the module's scripts write it, plus a key marked
// NoRemove that carries a value of the script.
const char kClassScript[] =
    "HKCU\n"
    "{\n"
    "  NoRemove Software\n"
    "  {\n"
    "    RegTest\n"
    "    {\n"
    "      Vendor.Thing.1 = s 'Thing Class'\n"
    "      {\n"
    "        CLSID = s '{6B1B0E10-5555-4A0B-8E01-102030405002}'\n"
    "      }\n"
    "      NoRemove CLSID\n"
    "      {\n"
    "        ForceRemove {6B1B0E10-5555-4A0B-8E01-102030405002} = s 'Thing Class'\n"
    "        {\n"
    "          ForceRemove 'Programmable'\n"
    "          InprocServer32 = s '%MODULE%'\n"
    "          {\n"
    "            val ThreadingModel = s 'Both'\n"
    "          }\n"
    "        }\n"
    "      }\n"
    "      NoRemove Keep { val V = s 'x' }\n"
    "      Shared { val Mine = s 'm' }\n"
    "    }\n"
    "  }\n"
    "}\n";

// The script in foreign plays another program that writes into the same keys. What it added
// decides which plain keys survive.
struct UnregisterCase {
    const char* title;
    const char* foreign;  // registered after the class script, before unregistration
    Lines expected;
};

TEST_F(RegistrarTest, UnregisterModeRemovesWhatTheScriptWrote) {
    // A ForceRemove key is deleted with everything below it. A NoRemove key stays but loses the
    // script's values, as Keep loses V. A plain key loses the script's values and goes only if
    // nothing is left in it: Shared disappears when it held Mine alone, but stays once Other is
    // there. RegTest is a plain key too and stays because CLSID and Keep remain below it.
    const UnregisterCase cases[] = {
        {"nothing else there: NoRemove keys stay, the rest goes",
         nullptr,
         {"Software\\RegTest", "Software\\RegTest\\CLSID", "Software\\RegTest\\Keep"}},
        {"a ForceRemove key goes whole",
         "HKCU { Software { RegTest { CLSID { {6B1B0E10-5555-4A0B-8E01-102030405002} { Foreign { val F = s "
         "'f' } "
         "} } } } }",
         {"Software\\RegTest", "Software\\RegTest\\CLSID", "Software\\RegTest\\Keep"}},
        {"a plain key with a value of another stays, without the script's",
         "HKCU { Software { RegTest { Shared { val Other = s 'o' } } } }",
         {"Software\\RegTest", "Software\\RegTest\\CLSID", "Software\\RegTest\\Keep",
          "Software\\RegTest\\Shared", "Software\\RegTest\\Shared:Other=o"}},
        {"a plain key with a key of another stays, without its default value",
         "HKCU { Software { RegTest { Vendor.Thing.1 { CurVer = s 'x' } } } }",
         {"Software\\RegTest", "Software\\RegTest\\CLSID", "Software\\RegTest\\Keep",
          "Software\\RegTest\\Vendor.Thing.1", "Software\\RegTest\\Vendor.Thing.1\\CurVer",
          "Software\\RegTest\\Vendor.Thing.1\\CurVer:@=x"}},
        {"a NoRemove key keeps the values of others",
         "HKCU { Software { RegTest { Keep { val W = s 'w' } CLSID { Other { } } } } }",
         {"Software\\RegTest", "Software\\RegTest\\CLSID", "Software\\RegTest\\CLSID\\Other",
          "Software\\RegTest\\Keep", "Software\\RegTest\\Keep:W=w"}},
    };
    // Needed for unregistering as well: the script is read in full in both modes, and an unknown
    // name makes it fail.
    m_Registrar.AddReplacement(u"MODULE", u"/opt/lib.so");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\RegTest");
        ASSERT_EQ(Register(kClassScript), S_OK) << m_Registrar.GetErrorText();
        if (c.foreign) {
            // Has to come after the class script, whose ForceRemove would otherwise delete what
            // foreign put under the class's key.
            ASSERT_EQ(Register(c.foreign), S_OK) << m_Registrar.GetErrorText();
        }
        ASSERT_EQ(Unregister(kClassScript), S_OK) << m_Registrar.GetErrorText();
        EXPECT_EQ(Area(), c.expected);
    }
}

TEST_F(RegistrarTest, UnregisteringWhatIsNotThereSucceeds) {
    m_Registrar.AddReplacement(u"MODULE", u"/opt/lib.so");
    // Missing keys and values count as already removed, so unregistering twice, or without ever
    // registering, is no error.
    EXPECT_EQ(Unregister(kClassScript), S_OK);
    EXPECT_TRUE(Area().empty());
}

struct BadScript {
    const char* script;
    const char* error;  // the start of the error text after the prefix
};

TEST_F(RegistrarTest, MalformedScriptIsRefusedWhereItFailsAndWritesNothing) {
    // Columns count from 1 and point at the token that cannot be accepted. The first script is 44
    // characters long, so the missing brace is reported at 45, just past the end. The number
    // 4294967296 is one more than 32 bits can hold. The last script breaks off after "Bad =", and
    // the error names the brace found on the next line.
    const BadScript cases[] = {
        {"HKCU { NoRemove Software { RegTest = s 'x' }",
         "line 1, column 45: expected '}' closing the root key"},
        {"HKXX { }", "line 1, column 1: unknown root key 'HKXX'"},
        {"HKCU { NoRemove Software { RegTest = q 'x' } }", "line 1, column 38: unknown value type 'q'"},
        {"HKCU { NoRemove Software { RegTest = s 'x } } }", "line 1, column 40: unterminated string"},
        {"HKCU { NoRemove Software { RegTest = s '%NOPE%' } }",
         "line 1, column 41: unknown replaceable name %NOPE%"},
        {"HKCU { NoRemove Software { RegTest { val = s 'x' } } }",
         "line 1, column 42: expected a value name"},
        {"HKCU { NoRemove Software { RegTest = d '12z' } }", "line 1, column 40: expected a number"},
        {"HKCU { NoRemove Software { RegTest = d '4294967296' } }", "line 1, column 40: number out of range"},
        {"HKCU { NoRemove Software { RegTest = b 'abc' } }",
         "line 1, column 40: expected pairs of hex digits"},
        {"HKCU\n{\n  NoRemove Software\n  {\n    RegTest = s 'x'\n    Bad =\n  }\n}\n",
         "line 7, column 3: expected a value type (s, d, b or m), found '}'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Register(c.script), DISP_E_EXCEPTION);
        // rfind with position 0 finds a match at the very start or none at all, so this tests the
        // prefix and leaves the rest of the text open.
        EXPECT_EQ(m_Registrar.GetErrorText().rfind(std::string("registration script error: ") + c.error, 0),
                  0u)
            << m_Registrar.GetErrorText();
        // Several scripts are valid up to a point after RegTest, so this shows that a script is
        // checked to its end before the first key is written.
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\RegTest"));
        EXPECT_EQ(Unregister(c.script), DISP_E_EXCEPTION);
    }
}

TEST_F(RegistrarTest, KeysNestAtMost512LevelsDeep) {
    // Software and RegTest are the first two levels; `levels` keys named K
    // follow, the deepest with a value.
    const std::string prefix = "HKCU { NoRemove Software { RegTest { ";
    // Writes levels - 1 keys that open a block, then one last key that has a value and no block,
    // and closes them again. The three braces at the end belong to RegTest, Software and HKCU.
    const auto nested = [&](size_t levels) {
        std::string script = prefix;
        for (size_t i = 1; i < levels; ++i) script += "K { ";
        script += "K = s 'deepest'";
        for (size_t i = 1; i < levels; ++i) script += " }";
        return script + " } } }";
    };
    std::u16string deepest = u"Software\\RegTest";
    // Together with Software and RegTest, 510 keys named K make exactly 512 levels.
    for (int i = 0; i < 510; ++i) deepest += u"\\K";

    // 2 + 511 = 513 levels, one too many.
    const std::string tooDeep = nested(511);
    // Each of the 510 opening pieces "K { " is four characters long, and the 1 makes the column
    // count from 1. With a prefix of 37 characters the error is expected at 37 + 2040 + 1 = 2078,
    // where the last K stands.
    const std::string column = std::to_string(prefix.size() + 510 * 4 + 1);
    EXPECT_EQ(Register(tooDeep.c_str()), DISP_E_EXCEPTION);
    EXPECT_EQ(m_Registrar.GetErrorText().rfind("registration script error: line 1, column " + column +
                                                   ": keys nested more than 512 levels deep",
                                               0),
              0u)
        << m_Registrar.GetErrorText();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\RegTest"));
    EXPECT_EQ(Unregister(tooDeep.c_str()), DISP_E_EXCEPTION);

    const std::string deepestAllowed = nested(510);
    ASSERT_EQ(Register(deepestAllowed.c_str()), S_OK) << m_Registrar.GetErrorText();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, deepest.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    char16_t text[16] = {};
    // The size is in bytes, not characters, and the call replaces it with the size of the data.
    DWORD size = sizeof text;
    // The empty name selects the key's default value, which is what "= s" in a script sets.
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"deepest");
    RegCloseKey(key);
    // None of the K keys is marked, so each one goes once the key below it is gone. RegTest is
    // then empty and goes as well.
    ASSERT_EQ(Unregister(deepestAllowed.c_str()), S_OK) << m_Registrar.GetErrorText();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\RegTest"));
}

TEST_F(RegistrarTest, FailingRegistryStepEndsTheRunWithItsResult) {
    // An empty part in a key path is refused by the registry.
    const char script[] =
        "HKCU { NoRemove Software { RegTest { First = s '1' 'Bad\\\\Name' = s '2' Third = s '3' } } }";
    // The script is well formed, so it passes the check and fails only while running. The result
    // is therefore the registry's own error and not DISP_E_EXCEPTION.
    EXPECT_EQ(Register(script), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    EXPECT_NE(m_Registrar.GetErrorText().find("creating the key HKCU\\Software\\RegTest\\Bad\\\\Name"),
              std::string::npos)
        << m_Registrar.GetErrorText();
    // There is no rollback: First was written before the failure and stays. Third comes after it
    // and is never reached.
    EXPECT_EQ(Area(),
              (Lines{"Software\\RegTest", "Software\\RegTest\\First", "Software\\RegTest\\First:@=1"}));
}

TEST_F(RegistrarTest, ErrorIsReportedThroughTheThreadsErrorObject) {
    ASSERT_EQ(Register("HKXX { }"), DISP_E_EXCEPTION);
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands the thread's error object to the caller and clears it, so the reference
    // has to be released below.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ATL::CComBSTR description;
    // The string returned belongs to the caller; description takes it over and frees it.
    ASSERT_EQ(info->GetDescription(&description), S_OK);
    EXPECT_EQ(description.ToUtf8(), m_Registrar.GetErrorText());
    info->Release();
}

TEST_F(RegistrarTest, Utf16ScriptAndNonAsciiText) {
    // This overload takes UTF-16 directly. The last character needs two UTF-16 units, so both must
    // pass through the registrar unchanged.
    ASSERT_EQ(m_Registrar.StringRegister(
                  u"HKCU { NoRemove Software { RegTest = s 'Gr\u00fc\u00dfe \U0001F600' } }"),
              S_OK);
    EXPECT_EQ(Area(), (Lines{"Software\\RegTest", "Software\\RegTest:@=Gr\u00fc\u00dfe \U0001F600"}));
}

}  // namespace
