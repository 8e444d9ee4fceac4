#include "kestrel/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "comrt/comrt.h"
#include "test_support/temporary_registry.h"

using namespace Kestrel400;

namespace {
// Each test gets a registry folder of its own.
class RegistryKeys : public ::testing::Test {
  protected:
    // The text of a value read with the runtime's own calls, or "<missing>".
    static std::u16string RawString(HKEY root, const char16_t* path, const char16_t* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<missing>";
        char16_t buffer[256] = {};
        DWORD size = sizeof buffer - sizeof(char16_t);
        const LSTATUS rc =
            RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::u16string(buffer) : u"<missing>";
    }
    VmTest::TemporaryRegistry m_registry{"kestrel-registry"};
};
}  // namespace

TEST_F(RegistryKeys, CompanyKeysLieUnderTheSuiteKeyOfMachineOrUser) {
    CompanyRegistry qxr(u"QXR", 1);
    EXPECT_EQ(qxr.GetFullName(), u"HKEY_LOCAL_MACHINE\\Software\\Korvane\\Suite 12.0\\QXR");
    EXPECT_EQ(qxr.GetFlag(), 1);
    ASSERT_TRUE(qxr.WriteValue(u"ConnectionPool", u"5"));
    EXPECT_EQ(RawString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvane\\Suite 12.0\\QXR", u"ConnectionPool"), u"5");

    UserCompanyRegistry userSdk(u"SDK");
    userSdk.appendKey(u"FRS");
    ASSERT_TRUE(userSdk.WriteValue(u"ClientTimeoutInMilliSeconds", u"900000"));
    EXPECT_EQ(RawString(HKEY_CURRENT_USER, u"Software\\Korvane\\Suite 12.0\\SDK\\FRS",
                        u"ClientTimeoutInMilliSeconds"),
              u"900000");
    EXPECT_EQ(RawString(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Suite 12.0\\SDK\\FRS",
                        u"ClientTimeoutInMilliSeconds"),
              u"<missing>");

    MeridorRegistry members(1, u"CMSClusterMembers");
    members.appendKey(SWCharString());  // an empty subkey changes nothing
    EXPECT_EQ(members.GetKeyPath(), u"Software\\Korvane\\Suite 12.0\\Meridor\\CMSClusterMembers");
    ASSERT_TRUE(members.WriteValue(u"UseSpecifiedCMS", u"yes"));
    // Key names compare without regard to case.
    SWCharString flag;
    EXPECT_TRUE(Registry(u"software\\KORVANE\\suite 12.0\\meridor\\cmsclustermembers")
                    .ReadValue(u"UseSpecifiedCMS", flag));
    EXPECT_EQ(flag, u"yes");
    EXPECT_EQ(CompanyRegistry().GetKeyPath(), CompanyRegistry::CompanyKeyPath());
}

TEST_F(RegistryKeys, ValuesRoundTripByType) {
    CompanyRegistry key(u"Test");
    const SWCharString text(u"C:\\Program Files\\Korvane \U0001F600");
    ASSERT_TRUE(key.WriteValue(u"Path", text));
    ASSERT_TRUE(key.WriteDWORD(u"Port", 6400));
    ASSERT_TRUE(key.WriteValue(u"Timeout", u" 600000"));
    ASSERT_TRUE(key.WriteValue(u"Bad", u"12a"));
    SIArray<SWCharString> list;
    list.Add(u"cms1:6400");
    list.Add(u"cms2");
    ASSERT_TRUE(key.WriteMultiString(u"Members", list));
    ASSERT_TRUE(key.WriteMultiString(u"None", SIArray<SWCharString>()));

    SWCharString s;
    EXPECT_TRUE(key.ReadValue(u"Path", s));
    EXPECT_EQ(s, text);
    EXPECT_TRUE(key.ReadValue(u"Port", s));  // a DWORD read as text
    EXPECT_EQ(s, u"6400");
    DWORD n = 0;
    EXPECT_TRUE(key.ReadDWORD(u"Port", n));
    EXPECT_EQ(n, 6400u);
    EXPECT_TRUE(key.ReadDWORD(u"Timeout", n));  // a number written as text
    EXPECT_EQ(n, 600000u);
    n = 7;
    EXPECT_FALSE(key.ReadDWORD(u"Bad", n));
    EXPECT_EQ(n, 7u);

    SIArray<SWCharString> read;
    EXPECT_TRUE(key.ReadMultiString(u"Members", read));
    EXPECT_EQ(read, list);
    EXPECT_TRUE(key.ReadMultiString(u"None", read));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(key.ReadMultiString(u"Path", read));  // a single string is a list of one
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(key.ReadValue(u"Members", s));  // a list is not a text value

    EXPECT_FALSE(key.ReadValue(u"Missing", s, u"5"));
    EXPECT_EQ(s, u"5");
    EXPECT_TRUE(key.ValueExists(u"Path"));
    EXPECT_TRUE(key.DeleteValue(u"Path"));
    EXPECT_FALSE(key.ValueExists(u"Path"));
    EXPECT_FALSE(key.DeleteValue(u"Path"));
}

TEST_F(RegistryKeys, SubkeysAndValuesAreListedAndDeleted) {
    CompanyRegistry sdk(u"SDK", 1);
    SIArray<SWCharString> names;
    EXPECT_FALSE(sdk.KeyExists());
    EXPECT_FALSE(sdk.EnumSubKeys(names));
    SWCharString s;
    EXPECT_FALSE(sdk.ReadValue(u"Anything", s));
    EXPECT_FALSE(sdk.KeyExists());  // reading never creates

    for (const char16_t* server : {u"SocksServer\\first", u"SocksServer\\second"}) {
        CompanyRegistry one(u"SDK", 1);
        one.appendKey(server);
        ASSERT_TRUE(one.WriteValue(u"ServerName", u"proxy"));
        ASSERT_TRUE(one.WriteDWORD(u"ServerPort", 1080));
    }
    CompanyRegistry socks(u"SDK\\SocksServer", 1);
    EXPECT_TRUE(socks.EnumSubKeys(names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.Find(u"first") >= 0 && names.Find(u"second") >= 0, true);

    CompanyRegistry first(u"SDK\\SocksServer\\first", 1);
    EXPECT_TRUE(first.EnumValues(names));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(first.EnumSubKeys(names));
    EXPECT_TRUE(names.empty());

    EXPECT_TRUE(socks.DeleteSubKey(u"first"));
    EXPECT_FALSE(first.KeyExists());
    EXPECT_TRUE(sdk.DeleteKey());  // with everything below it
    EXPECT_FALSE(socks.KeyExists());
}

TEST_F(RegistryKeys, RemoteKeysCannotBeReached) {
    CompanyRegistry local(u"SDK");
    ASSERT_TRUE(local.WriteValue(u"Value", u"1"));
    CompanyRegistry remote(u"SDK");
    remote.SetRemoteMachine(u"otherhost");
    EXPECT_TRUE(remote.IsRemote());
    SWCharString s;
    EXPECT_FALSE(remote.ReadValue(u"Value", s));
    EXPECT_FALSE(remote.WriteValue(u"Value", u"2"));
    SIArray<SWCharString> names;
    EXPECT_FALSE(remote.EnumValues(names));
    EXPECT_TRUE(local.ReadValue(u"Value", s));
    EXPECT_EQ(s, u"1");
}
