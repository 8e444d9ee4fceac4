#include "session/session_registry.h"

#include <gtest/gtest.h>

#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;

class SessionRegistryTest : public ::testing::Test {
  protected:
    VmTest::TemporaryRegistry m_registry{"session-registry"};
};

TEST_F(SessionRegistryTest, KeyClassesNameTheirKeys) {
    const SWCharString company = Kestrel400::CompanyRegistry::CompanyKeyPath();
    EXPECT_EQ(QXRRegistry().GetFullName(), u"HKEY_LOCAL_MACHINE\\" + company + u"\\QXR");
    EXPECT_EQ(QXRRegistry().GetFlag(), 1);
    EXPECT_EQ(SDKRegistry(u"FRS").GetFullName(), u"HKEY_LOCAL_MACHINE\\" + company + u"\\SDK\\FRS");
    EXPECT_EQ(UserSDKRegistry(u"FRS").GetFullName(), u"HKEY_CURRENT_USER\\" + company + u"\\SDK\\FRS");
    EXPECT_EQ(APSClusterMembersRegistry(1).GetFullName(),
              u"HKEY_LOCAL_MACHINE\\" + company + u"\\Meridor\\CMSClusterMembers");
    EXPECT_EQ(UserAPSClusterMembersRegistry(u"x").GetFullName(),
              u"HKEY_CURRENT_USER\\" + company + u"\\Meridor\\CMSClusterMembers\\x");
    EXPECT_TRUE(IsWindowsNT6OrLater());
}

TEST_F(SessionRegistryTest, UseSpecifiedCMSIsReadFromTheUsersKeyOnly) {
    EXPECT_FALSE(ReadUseSpecifiedCMS());
    ASSERT_TRUE(APSClusterMembersRegistry(1).WriteValue(u"UseSpecifiedCMS", u"yes"));
    EXPECT_FALSE(ReadUseSpecifiedCMS());
    const std::pair<const char16_t*, bool> cases[] = {
        {u"YES", true}, {u"yes", true}, {u"no", false}, {u"true", false}, {u"", false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(UserAPSClusterMembersRegistry().WriteValue(u"UseSpecifiedCMS", c.first));
        EXPECT_EQ(c.second, ReadUseSpecifiedCMS());
    }
}

TEST_F(SessionRegistryTest, ClientTimeoutDefaultsTo900000ForMissingOrBadText) {
    EXPECT_EQ(900000u, ReadClientTimeoutInMilliSeconds());
    ASSERT_TRUE(SDKRegistry(u"FRS").WriteValue(u"ClientTimeoutInMilliSeconds", u"1000"));
    EXPECT_EQ(900000u, ReadClientTimeoutInMilliSeconds());  // the machine's key is not read here
    const std::pair<const char16_t*, unsigned long> cases[] = {
        {u"120000", 120000}, {u"0", 0},           {u"fast", 900000},      {u"-1", 900000},
        {u"", 900000},       {u"4294967295", 4294967295ul}, {u"4294967296", 900000}};
    for (const auto& c : cases) {
        ASSERT_TRUE(UserSDKRegistry(u"FRS").WriteValue(u"ClientTimeoutInMilliSeconds", c.first));
        EXPECT_EQ(c.second, ReadClientTimeoutInMilliSeconds());
    }
}

}  // namespace
