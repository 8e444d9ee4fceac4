#include "session/plugin_registry.h"

#include "kestrel/sassert.h"

using Kestrel400::SWCharString;

namespace {

struct PluginCategory {
    const char16_t* name;
    const char16_t* registryKey;
};

const PluginCategory kCategories[] = {
    {u"unknown", u""},
    {u"desktop", u"Desktop Plugins"},
    {u"admin", u"Admin Plugins"},
    {u"auth", u"Auth Plugins"},
    {u"dest", u"Dest Plugins"},
};
const unsigned int kCategoryCount = sizeof kCategories / sizeof kCategories[0];

// "Korvane\Suite 12.0\Meridor\" + key, with "Software\" in front for 1200.
SWCharString PluginKeyPath(const SWCharString& key, int platformVersion) {
    const SWCharString software(u"Software\\");
    SWCharString path = Kestrel400::CompanyRegistry::CompanyKeyPath();
    if (platformVersion != kPluginPlatformVersion && path.startsWithNoCase(software))
        path = path.substr(software.length());
    path += u"\\Meridor\\";
    path += key;
    return path;
}

}  // namespace

bool CategoryIndexFromName(const SWCharString& name, unsigned int& index) {
    if (name.isEmpty()) {
        index = 0;
        return true;
    }
    for (unsigned int i = 0; i < kCategoryCount; ++i) {
        if (name.equalsNoCase(kCategories[i].name)) {
            index = i;
            return true;
        }
    }
    return false;
}

SWCharString CategoryNameFromIndex(unsigned int index) {
    return index < kCategoryCount ? SWCharString(kCategories[index].name) : SWCharString();
}

SWCharString CategoryKeyFromIndex(unsigned int index) {
    return index < kCategoryCount ? SWCharString(kCategories[index].registryKey) : SWCharString();
}

PluginsRegistry::PluginsRegistry(const SWCharString& categoryKey, int platformVersion)
    : Registry(PluginKeyPath(categoryKey, platformVersion), CompanyRoot()) {}
PluginsRegistry::~PluginsRegistry() = default;

PluginsBaseDirRegistry::PluginsBaseDirRegistry(int platformVersion)
    : Registry(PluginKeyPath(u"Options", platformVersion), CompanyRoot()) {}
PluginsBaseDirRegistry::~PluginsBaseDirRegistry() = default;

SWCharString GetPluginBaseDir(int platformVersion) {
    const SWCharString valueName(u"CInfoDirectory");
    const PluginsBaseDirRegistry options(platformVersion);
    SWCharString directory;
    options.ReadValue(valueName, directory);
    if (directory.isEmpty() && platformVersion < kPluginPlatformVersion) {
        const Kestrel400::Registry windows(u"Software\\Microsoft\\Windows\\CurrentVersion", HKEY_LOCAL_MACHINE);
        SWCharString programs;
        if (windows.ReadValue(u"ProgramFilesDir", programs)) {
            directory = programs;
            directory += u"\\";
            directory += platformVersion == 800 ? u"Pelloran Software\\Meridor\\x86\\" : u"Korvane\\Meridor\\x86\\";
            options.WriteValue(valueName, directory);
        }
    }
    if (directory.isEmpty() && Kestrel400::ShouldAssert())
        Kestrel400::SAssert(__FILE__, __LINE__, "!partialPath.isEmpty()");
    return directory;
}
