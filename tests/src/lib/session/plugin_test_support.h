// Shared pieces of the plug-in tests: plug-in keys in the test's registry,
// descriptions as a CMS hands them out, and an installation folder holding
// copies of the test plug-ins.
#pragma once

// The fake CMS's stubs come before the COM types (their status S_OK).
#include "fake_cms_process.h"
#include "names.h"

#include <filesystem>
#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "session/plugin_info.h"
#include "session/plugin_registry.h"
#include "test_support/temporary_directory.h"

namespace PluginTest {

// A registered authentication plug-in under key (its ProgID unless a test
// wants them to differ); an empty version leaves "VERSION" out.
inline void RegisterPlugin(const std::u16string& key, const std::u16string& progId, const std::u16string& version,
                           const std::u16string& name = u"", int platformVersion = kPluginPlatformVersion) {
    const PluginsRegistry plugin(std::u16string(u"Auth Plugins\\") + key, platformVersion);
    plugin.WriteValue(u"PROGID", progId);
    if (!version.empty()) plugin.WriteValue(u"VERSION", version);
    if (!name.empty()) plugin.WriteValue(u"NAME", name);
}

inline void SetInstallationFolder(const std::string& folder) {
    PluginsBaseDirRegistry(kPluginPlatformVersion).WriteValue(u"CInfoDirectory", Kestrel400::SWCharString(folder));
}

// The properties URL of an authentication plug-in's description.
inline std::u16string Description(const std::u16string& progId, const std::u16string& dllName = u"",
                                  const std::u16string& name = u"", const std::u16string& kind = u"",
                                  uint16_t type = 0) {
    CPluginInfo info(kPluginPlatformVersion);
    info.m_progId = progId;
    info.m_dllName = dllName;
    info.m_name = name;
    info.m_kind = kind;
    info.m_type = type;
    info.m_category = kAuthPluginCategory;
    info.m_version = u"1";
    return info.MakePropertiesURL().str();
}

// The descriptions the CMS's plug-in distribution answers from now on.
inline void SetCmsPlugins(const FakeCmsTest::FakeCmsProcess& cms, const std::vector<std::u16string>& descriptions) {
    PLX::SeqNames infos;
    infos.length(static_cast<CORBA::ULong>(descriptions.size()));
    for (CORBA::ULong i = 0; i < infos.length(); ++i) infos[i] = Broker::NewCorbaWString(descriptions[i]);
    FakeCms::Control_var control = cms.Control();
    control->setPluginInfos(infos);
}

// The CMS's server factory hands out the servant under key as its plug-in
// distribution service (nil for an empty key).
inline void OfferDistribution(const FakeCmsTest::FakeCmsProcess& cms, const std::string& key) {
    FakeCms::Control_var control = cms.Control();
    CORBA::Object_var servant = key.empty() ? CORBA::Object::_nil() : cms.Object(key);
    control->registerService(L"PLXd.PluginDistribution", servant.in());
}

inline ImplServ_TRVNFactory_ptr Factory(const FakeCmsTest::FakeCmsProcess& cms) {
    CORBA::Object_var object = cms.Object("Factory");
    return ImplServ_TRVNFactory::_narrow(object.in());
}

// Copies the test plug-in lib<stem>.so into folder.
inline void Install(const VmTest::TemporaryDirectory& folder, const std::string& stem) {
    const std::string file = "lib" + stem + ".so";
    std::filesystem::copy_file(std::string(TEST_PLUGIN_DIR) + "/" + file, folder.File(file),
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace PluginTest
