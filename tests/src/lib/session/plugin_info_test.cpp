// Plug-in descriptions as object URLs, the category table and the plug-in
// folder setting.
#include <gtest/gtest.h>

#include "session/object_url.h"
#include "session/plugin_info.h"
#include "session/plugin_registry.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;

TEST(ObjectUrl, ValuesWithReservedCharactersAndNestedUrlsComeBackUnchanged) {
    CObUrl inner;
    inner.SetClassName(u"Inner?&=%");
    inner.SetPropString(u"IOR", u"IOR:0001&x=y%20");
    CObUrl outer;
    outer.SetPropString(u"Nested", inner.MakeURL());
    outer.SetPropString(u"Wide", u"\u00e9\U0001F600");
    outer.SetPropString(u"Empty", u"");

    const CObUrl read(outer.MakeURL());
    ASSERT_TRUE(read.IsValid());
    EXPECT_TRUE(read.GetClassNameW().isEmpty());
    SWCharString value;
    ASSERT_TRUE(read.GetPropString(u"nested", value));  // names ignore case
    const CObUrl readInner(value);
    EXPECT_EQ(u"Inner?&=%", readInner.GetClassNameW().str());
    ASSERT_TRUE(readInner.GetPropString(u"IOR", value));
    EXPECT_EQ(u"IOR:0001&x=y%20", value.str());
    ASSERT_TRUE(read.GetPropString(u"Wide", value));
    EXPECT_EQ(u"\u00e9\U0001F600", value.str());
    ASSERT_TRUE(read.GetPropString(u"Empty", value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(read.GetPropString(u"Missing", value));
}

TEST(ObjectUrl, BrokenTextsAreNoObjectUrl) {
    for (const char16_t* text : {u"C?a=%4", u"C?a=%zz", u"C?novalue", u"%"}) {
        const CObUrl url{SWCharString(text)};
        EXPECT_FALSE(url.IsValid()) << SWCharString(text).toUTF8();
        EXPECT_EQ(0u, url.GetPropCount());
    }
    const CObUrl plain{SWCharString(u"JustAClass")};
    EXPECT_TRUE(plain.IsValid());
    EXPECT_EQ(u"JustAClass", plain.GetClassNameW().str());
}

TEST(PluginInfo, EveryPropertyTravelsThroughThePropertiesUrl) {
    CPluginInfo info(1200);
    info.m_type = 65535;
    info.m_progId = u"secMeridor";
    info.m_pinFile = u"pin";
    info.m_name = u"Meridor & Co";
    info.m_propIndex = u"idx";
    info.m_objectTypeName = u"type";
    info.m_category = 3;
    info.m_version = u"12.0";
    info.m_dllName = u"secmeridor.dll";
    info.m_rootFolderId = -7;
    info.m_roles = u"r";
    info.m_rights = u"g";
    info.m_limits = u"l";
    info.m_objectsCanBeScheduled = true;
    info.m_managedDest = true;
    info.m_kind = u"kind=1";
    info.m_rootFolderIds = {1, 4294967295u};
    info.m_useOnlyOwnRights = true;
    info.m_icon1 = u"i1";
    info.m_icon2 = u"i2";
    info.m_isWebAppContent = true;

    const CPluginInfo read(info.MakePropertiesURL(), 1200);
    EXPECT_EQ(info.MakePropertiesURL(), read.MakePropertiesURL());
    EXPECT_EQ(65535, read.m_type);
    EXPECT_EQ(-7, read.m_rootFolderId);
    EXPECT_EQ(info.m_rootFolderIds, read.m_rootFolderIds);
    EXPECT_FALSE(read.m_objectsCanBeSentToDest);
    EXPECT_TRUE(read.m_isWebAppContent);

    const CObUrl object(info.MakeObjectURL());
    EXPECT_EQ(u"CPluginInfo", object.GetClassNameW().str());
    SWCharString properties;
    ASSERT_TRUE(object.GetPropString(u"ObjectURL", properties));
    EXPECT_EQ(info.MakePropertiesURL(), properties);
}

TEST(PluginInfo, MissingOrUnreadablePropertiesKeepTheFields) {
    CPluginInfo info(1200);
    info.m_progId = u"kept";
    info.m_rootFolderId = 5;
    info.m_rootFolderIds = {9};
    ASSERT_TRUE(info.ParseURL(u"?SI_PLUGIN_NAME=Shown&SI_PLUGIN_ROOTFOLDERID=x12&SI_PLUGIN_ROOTFOLDERIDS=1,y"));
    EXPECT_EQ(u"kept", info.m_progId.str());
    EXPECT_EQ(u"Shown", info.m_name.str());
    EXPECT_EQ(5, info.m_rootFolderId);
    EXPECT_EQ(Kestrel400::SIArray<uint32_t>{9}, info.m_rootFolderIds);
    EXPECT_FALSE(info.ParseURL(u"?SI_PLUGIN_NAME=%"));
    EXPECT_EQ(u"Shown", info.m_name.str());
}

TEST(PluginInfo, AnAuthenticationPluginWithoutDllNameIsNamedByItsProgId) {
    CPluginInfo info(1200);
    info.m_progId = u"secMeridor";
    info.m_category = 3;
    EXPECT_EQ(u"secMeridor", info.GetDllName().str());
    info.m_category = 1;
    EXPECT_TRUE(info.GetDllName().isEmpty());
    EXPECT_EQ(u"Desktop Plugins", info.GetCategoryKey().str());
    info.m_category = 9;
    EXPECT_TRUE(info.GetCategoryKey().isEmpty());
}

TEST(PluginCategories, NamesAndIndexes) {
    struct Case {
        const char16_t* name;
        bool known;
        unsigned int index;
    };
    for (const Case& c : {Case{u"AUTH", true, 3}, Case{u"", true, 0}, Case{u"Dest", true, 4},
                          Case{u"unknown", true, 0}, Case{u"authx", false, 0}}) {
        unsigned int index = 77;
        EXPECT_EQ(c.known, CategoryIndexFromName(c.name, index)) << SWCharString(c.name).toUTF8();
        if (c.known) {
            EXPECT_EQ(c.index, index);
        }
    }
    EXPECT_EQ(u"auth", CategoryNameFromIndex(3).str());
    EXPECT_TRUE(CategoryNameFromIndex(5).isEmpty());
    EXPECT_TRUE(CategoryKeyFromIndex(0).isEmpty());
}

TEST(PluginBaseDir, Version1200NeedsItsSettingAndOlderVersionsAreRebuilt) {
    VmTest::TemporaryRegistry registry{"plugin-basedir"};
    EXPECT_TRUE(GetPluginBaseDir(1200).isEmpty());
    EXPECT_FALSE(PluginsBaseDirRegistry(1200).KeyExists());

    Kestrel400::Registry(u"Software\\Microsoft\\Windows\\CurrentVersion", HKEY_LOCAL_MACHINE)
        .WriteValue(u"ProgramFilesDir", u"C:\\Programs");
    EXPECT_EQ(u"C:\\Programs\\Pelloran Software\\Meridor\\x86\\", GetPluginBaseDir(800).str());
    ASSERT_TRUE(PluginsBaseDirRegistry(800).DeleteValue(u"CInfoDirectory"));
    EXPECT_EQ(u"C:\\Programs\\Korvane\\Meridor\\x86\\", GetPluginBaseDir(1150).str());
    SWCharString stored;
    EXPECT_TRUE(PluginsBaseDirRegistry(1150).ReadValue(u"CInfoDirectory", stored));
    EXPECT_EQ(u"C:\\Programs\\Korvane\\Meridor\\x86\\", stored.str());
    EXPECT_TRUE(GetPluginBaseDir(1200).isEmpty());

    PluginsBaseDirRegistry(1200).WriteValue(u"CInfoDirectory", u"/opt/plugins");
    EXPECT_EQ(u"/opt/plugins", GetPluginBaseDir(1200).str());
    EXPECT_EQ(u"Software\\Korvane\\Suite 12.0\\Meridor\\Options", PluginsBaseDirRegistry(1200).GetKeyPath().str());
    EXPECT_EQ(u"Korvane\\Suite 12.0\\Meridor\\Auth Plugins", PluginsRegistry(u"Auth Plugins", 1150).GetKeyPath().str());
}

}  // namespace
