// Sets a fake CMS up for password logons through the test plug-in: the
// plug-in installed as the method "secMeridor" in an installation folder, the
// CMS's services (RuduZadar, pinger, session, batch, plug-in distribution),
// its description of the method and the method's system object.
#pragma once

// The fake CMS's stubs come before the COM types (their status S_OK).
#include "plugin_test_support.h"

#include <filesystem>
#include <string>

#include "plxhelper/property_names.h"
#include "plxhelper/wire_object.h"

namespace SessionTest {

constexpr char16_t kMethod[] = u"secMeridor";

// The method's system object: parent 26, named after the method.
inline PLX::PLXi::InfoWireObjects3 AuthenticationMethodRecords(bool updateCredentials) {
    using namespace Plxlibhelper400;
    CWireObject bag(PLX_URL_VERSION_CURRENT);
    bag.SetPropW(WP_SI_UPDATE_DB_CREDENTIAL_ID, CWireValue(updateCredentials), 0);
    bag.CleanupDirtyProperties();
    PLX::PLXi::InfoWireObjects3 records;
    records.length(1);
    records[0].uid = 77;
    records[0].parentId = 26;
    records[0].name = Broker::NewCorbaWString(kMethod);
    records[0].objType = 26;
    records[0].options = 0;
    records[0].lastTimeStamp = 1;
    records[0].propBag = CORBA::string_dup(bag.MakeURLA().c_str());
    records[0].scheduleInfo = CORBA::string_dup("");
    records[0].processingInfo = CORBA::string_dup("");
    return records;
}

inline void SeedAuthenticationMethod(const FakeCmsTest::FakeCmsProcess& cms, bool updateCredentials) {
    FakeCms::Control_var control = cms.Control();
    control->clearStore();
    control->storeObjects("CI_SYSTEMOBJECTS", AuthenticationMethodRecords(updateCredentials));
}

inline void SetUpLogonCms(const FakeCmsTest::FakeCmsProcess& cms, const VmTest::TemporaryDirectory& installation) {
    std::filesystem::copy_file(std::string(TEST_PLUGIN_DIR) + "/libtestauth.so",
                               installation.File("libsecMeridor.so"));
    PluginTest::SetInstallationFolder(installation.Path());
    FakeCms::Control_var control = cms.Control();
    const std::pair<const CORBA::WChar*, const char*> services[] = {{L"PLXi.RuduZadar", "StoreRuduZadarEx4"},
                                                                    {L"Pinger.Pinger", "Pinger"},
                                                                    {L"PLXs.Session", "Session"},
                                                                    {L"PLXs.Batch", "Batch"}};
    for (const auto& [name, key] : services) {
        CORBA::Object_var service = control->lookup(key);
        control->registerService(name, service.in());
    }
    PluginTest::OfferDistribution(cms, "PluginDistribution");
    PluginTest::SetCmsPlugins(cms, {PluginTest::Description(kMethod)});
    SeedAuthenticationMethod(cms, false);
}

}  // namespace SessionTest
