// Sets a cluster of three fake CMS processes ("@grove") up for logons
// through the test plug-in, installed as the method "secMeridor" in an
// installation folder: every member offers the newest logon generation, the
// session services, the plug-in distribution and the users alice and bob
// (bob also by his token), and holds the method's system object beside the
// cluster's server objects, also after a restart.
#pragma once

// The fake CMS's stubs come before the COM types (their status S_OK).
#include "logon_fake_setup.h"

#include <filesystem>
#include <memory>
#include <string>

#include "fake_cms_cluster.h"
#include "plxhelper/cluster_cache.h"

namespace SessionTest {

constexpr char16_t kAlice[] = u"alice";
constexpr char16_t kAlicePassword[] = u"Sesame-17";
constexpr char16_t kBobToken[] = u"bob-token-5";

inline void SetUpLogonMember(FakeCmsTest::FakeCmsProcess& cms) {
    FakeCms::Control_var control = cms.Control();
    for (const auto& [name, key] : {std::pair{L"PLXs.Session", "Session"}, std::pair{L"PLXs.Batch", "Batch"}}) {
        CORBA::Object_var service = control->lookup(key);
        control->registerService(name, service.in());
    }
    PluginTest::OfferDistribution(cms, "PluginDistribution");
    PluginTest::SetCmsPlugins(cms, {PluginTest::Description(kMethod)});
    control->addLogonUser(L"alice", L"Sesame-17", L"");
    control->addLogonUser(L"bob", L"pw", L"bob-token-5");
    control->offerLogon(4, L"");
}

// The cluster, with the test plug-in copied into the installation folder.
inline std::unique_ptr<FakeCmsTest::FakeCmsCluster> StartLogonCluster(
    const VmTest::TemporaryDirectory& installation) {
    std::filesystem::copy_file(std::string(TEST_PLUGIN_DIR) + "/libtestauth.so",
                               installation.File("libsecMeridor.so"),
                               std::filesystem::copy_options::overwrite_existing);
    auto cluster = std::make_unique<FakeCmsTest::FakeCmsCluster>(3, "@grove", &SetUpLogonMember);
    cluster->AlsoSeed("CI_SYSTEMOBJECTS", AuthenticationMethodRecords(false));
    return cluster;
}

// The members of "@grove" as an earlier logon left them in the current
// registry, so that a logon by the cluster's name finds them.
inline void PersistMembers(const FakeCmsTest::FakeCmsCluster& cluster) {
    Kestrel400::SWCharString members;
    for (int i = 0; i < cluster.Count(); ++i) members += Kestrel400::SWCharString(cluster.Name(i)) + u";";
    Plxlibhelper400::CAPSClusterCacheManager().UpdateCache(u"@grove", members.toLower(), false);
}

}  // namespace SessionTest
