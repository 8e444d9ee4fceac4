// The plug-in catalogue: the registered authentication plug-ins, read once per
// process, and the descriptions of a CMS's plug-in distribution service of
// each generation.
#include "plugin_test_support.h"

#include <gtest/gtest.h>

#include <memory>

#include "broker/broker_record.h"
#include "plxhelper/generic_client_exception.h"
#include "session/local_plugin_manager.h"
#include "session/session_manager.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using PluginTest::Description;

// Checks the plug-in catalogue against a temporary registry and one fake CMS process, both shared
// by the whole suite. Five plug-ins are registered before the first manager exists, and each
// manager's catalogue starts from the entries read then. Initialize adds the descriptions that a
// CMS distributes, after which lookups see both sources. The tests that call Initialize first set
// up what the shared CMS offers, because an earlier test may have left it in another state.
CSmartRefCountPtr<CLocalPluginManager> NewManager() {
    return CSmartRefCountPtr<CLocalPluginManager>(new CLocalPluginManager(kAuthPluginCategory, kPluginPlatformVersion));
}

SWCharString ProgIdOf(const CLocalPluginManager& manager, const SWCharString& key) {
    CPluginInfo info(kPluginPlatformVersion);
    return manager.FindPluginByProgId(key, info) ? info.m_progId : SWCharString(u"<none>");
}

// The registry is read once per process and version: one registry for the
// suite, written before the first manager.
class PluginCatalogue : public ::testing::Test {
  protected:
    // The temporary registry has to come first, since the registrations below are written to it.
    // The broker is started here once; the tests reach it later through Broker::CurrentBroker.
    static void SetUpTestSuite() {
        s_registry = std::make_unique<VmTest::TemporaryRegistry>("plugin-catalogue");
        PluginTest::RegisterPlugin(u"AuthAlpha", u"authAlpha", u"1", u"Alpha Logon");
        // Key and ProgID differ only in case, which still counts as a match: the entry is kept and
        // is listed under its ProgID, SECMERIDOR.
        PluginTest::RegisterPlugin(u"secMeridor", u"SECMERIDOR", u"1", u"Meridor");
        PluginTest::RegisterPlugin(u"AuthBeta", u"authBeta", u"1");
        PluginTest::RegisterPlugin(u"Renamed", u"otherProgId", u"1");  // ProgID differs from its key
        // The empty version keeps this entry out of the catalogue even though its key and ProgID
        // agree.
        PluginTest::RegisterPlugin(u"NoVersion", u"NoVersion", u"");
        CORBA::ORB_var orb = Broker::StartBroker();
        s_cms = std::make_unique<FakeCmsTest::FakeCmsProcess>();
    }
    // Takes things down in reverse order, so the CMS process is gone before the registry it was
    // started under.
    static void TearDownTestSuite() {
        s_cms.reset();
        s_registry.reset();
    }

    static inline std::unique_ptr<VmTest::TemporaryRegistry> s_registry;
    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_cms;
};

// Of the five registered entries three survive: authAlpha, SECMERIDOR and authBeta. The counts
// further down rest on that.
TEST_F(PluginCatalogue, RegisteredPluginsAreFoundInAnyCaseAndBadKeysSkipped) {
    CSmartRefCountPtr<CLocalPluginManager> manager = NewManager();
    EXPECT_EQ(u"authAlpha", ProgIdOf(*manager, u"AUTHALPHA").str());
    EXPECT_EQ(u"SECMERIDOR", ProgIdOf(*manager, u"secMeridor").str());
    // The mismatched entry is dropped altogether: neither its ProgID nor, on the next line, its
    // key finds it.
    EXPECT_EQ(u"<none>", ProgIdOf(*manager, u"otherProgId").str());
    EXPECT_EQ(u"<none>", ProgIdOf(*manager, u"Renamed").str());
    EXPECT_EQ(u"<none>", ProgIdOf(*manager, u"NoVersion").str());
    EXPECT_EQ(u"<none>", ProgIdOf(*manager, u"").str());
    CPluginInfo info(kPluginPlatformVersion);
    ASSERT_TRUE(manager->FindPluginByProgId(u"authalpha", info));
    EXPECT_EQ(u"Alpha Logon", info.m_name.str());
    EXPECT_EQ(kAuthPluginCategory, info.m_category);

    CPluginInfoArray all;
    // An empty category selects the whole catalogue, whereas an empty ProgID above matches
    // nothing.
    ASSERT_TRUE(manager->GetPluginsOfCategory(u"", all));
    EXPECT_EQ(3u, all.size());
    CPluginInfoArray auth;
    ASSERT_TRUE(manager->GetPluginsOfCategory(u"AUTH", auth));
    EXPECT_EQ(3u, auth.size());
    CPluginInfoArray desktop;
    // A known category without plug-ins succeeds with an empty array; only an unknown category
    // name makes the call return false.
    ASSERT_TRUE(manager->GetPluginsOfCategory(u"desktop", desktop));
    EXPECT_TRUE(desktop.empty());
    CPluginInfoArray none;
    EXPECT_FALSE(manager->GetPluginsOfCategory(u"nonsense", none));
}

TEST_F(PluginCatalogue, ASecondManagerSharesTheDescriptionsReadOnce) {
    CSmartRefCountPtr<CLocalPluginManager> first = NewManager();
    // This entry is well formed, with key and ProgID equal and a version, so only the moment of
    // its registration can keep it out. Creating the first manager beforehand guarantees that the
    // registry has already been read, even when this test runs alone.
    PluginTest::RegisterPlugin(u"LateComer", u"LateComer", u"1");
    CSmartRefCountPtr<CLocalPluginManager> second = NewManager();
    EXPECT_EQ(u"<none>", ProgIdOf(*second, u"LateComer").str());
    EXPECT_EQ(u"authBeta", ProgIdOf(*second, u"authbeta").str());
}

TEST_F(PluginCatalogue, InstalledAuthProgIdsPutSecMeridorFirst) {
    CSmartRefCountPtr<CInfoSessionManager> session(new CInfoSessionManager);
    CSmartRefCountPtr<CLocalPluginManager> manager = session->GetLocalPluginManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager.get(), session->GetLocalPluginManager().get());
    CPluginInfoArray catalogue;
    ASSERT_TRUE(manager->GetPluginsOfCategory(u"auth", catalogue));
    // The expected list is built from the catalogue itself, so the test fixes only SECMERIDOR's
    // place at the front. A catalogue of authAlpha, SECMERIDOR, authBeta gives SECMERIDOR,
    // authAlpha, authBeta.
    Kestrel400::SIArray<SWCharString> expected{u"SECMERIDOR"};
    for (const auto& plugin : catalogue)
        if (plugin->m_progId != u"SECMERIDOR") expected.Add(plugin->m_progId);

    // The leftover element shows that the call replaces the array's contents instead of appending
    // to them.
    Kestrel400::SIArray<SWCharString> progIds{u"stale"};
    ASSERT_TRUE(session->GetInstalledAuthProgIds(progIds));
    EXPECT_EQ(expected, progIds);
    SWCharString name;
    ASSERT_TRUE(session->NameFromProgId(u"secmeridor", name));
    EXPECT_EQ(u"Meridor", name.str());
    EXPECT_FALSE(session->NameFromProgId(u"noSuchPlugin", name));
}

TEST_F(PluginCatalogue, EachDistributionGenerationAddsTheCmsPlugins) {
    // One plug-in is new, one has the ProgID of a registered plug-in, and one is malformed, as %zz
    // is no valid percent escape.
    PluginTest::SetCmsPlugins(*s_cms, {Description(u"cmsAuth", u"cmsauth.dll", u"Cms Logon", u"cmskind", 9),
                                       Description(u"authAlpha", u"alpha2.dll", u"Alpha From Cms"),
                                       u"?SI_PLUGIN_PROGID=broken%zz"});
    ImplServ_TRVNFactory_var factory = PluginTest::Factory(*s_cms);
    CORBA::ORB_var orb = Broker::CurrentBroker();
    for (const char* key : {"PluginDistribution", "PluginDistributionEx", "PluginDistributionBase"}) {
        SCOPED_TRACE(key);
        PluginTest::OfferDistribution(*s_cms, key);
        // Each generation needs a fresh manager, because one that is already initialized would not
        // ask the CMS again.
        CSmartRefCountPtr<CLocalPluginManager> manager = NewManager();
        ASSERT_TRUE(manager->Initialize(factory.in(), orb.in(), CORBA::BOA::_nil()));
        EXPECT_TRUE(manager->Initialize(factory.in(), orb.in(), CORBA::BOA::_nil()));  // once
        EXPECT_EQ(u"cmsAuth", ProgIdOf(*manager, u"CMSAUTH").str());
        EXPECT_EQ(u"cmsAuth", ProgIdOf(*manager, u"cms logon").str());  // by display name
        EXPECT_EQ(u"cmsAuth", ProgIdOf(*manager, u"CmsKind").str());    // by kind
        CPluginInfo info(kPluginPlatformVersion);
        ASSERT_TRUE(manager->FindPluginByProgId(u"authAlpha", info));
        EXPECT_EQ(u"alpha2.dll", info.m_dllName.str());  // the CMS's answer replaces the entry
        // The same info object still holds alpha2.dll from the lookup before, so the empty DLL
        // name also proves that this lookup overwrites it.
        ASSERT_TRUE(manager->FindRegisteredPlugin(u"authAlpha", info));
        EXPECT_TRUE(info.m_dllName.isEmpty());  // the registered entry is kept apart
        EXPECT_EQ(u"authBeta", ProgIdOf(*manager, u"authBeta").str());
        CPluginInfoArray all;
        ASSERT_TRUE(manager->GetPluginsOfCategory(u"", all));
        EXPECT_EQ(4u, all.size());  // three registered, one more from the CMS, the broken one left out
    }
}

TEST_F(PluginCatalogue, ACmsWithoutDistributionOrAMissingFactoryBindsNothing) {
    CORBA::ORB_var orb = Broker::CurrentBroker();
    CSmartRefCountPtr<CLocalPluginManager> manager = NewManager();
    try {
        // A missing factory is reported by an exception, while a CMS that offers no distribution,
        // further down, merely makes Initialize return false. The same manager serves both cases,
        // so the exception must leave it usable.
        manager->Initialize(ImplServ_TRVNFactory::_nil(), orb.in(), CORBA::BOA::_nil());
        FAIL() << "a nil factory was accepted";
    } catch (const Plxlibhelper400::GenericClientException& e) {
        EXPECT_EQ(static_cast<HRESULT>(0x80042A23u), e.get_ErrorCode());
        EXPECT_EQ(42293u, e.get_MessageId());
    }
    PluginTest::OfferDistribution(*s_cms, "");
    ImplServ_TRVNFactory_var factory = PluginTest::Factory(*s_cms);
    EXPECT_FALSE(manager->Initialize(factory.in(), orb.in(), CORBA::BOA::_nil()));
    EXPECT_FALSE(manager->IsInitialized());
    EXPECT_EQ(u"authAlpha", ProgIdOf(*manager, u"authAlpha").str());  // the registered ones stay
}

}  // namespace
