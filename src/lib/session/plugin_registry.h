// The plug-in categories and the registry keys of the locally registered
// plug-ins and of the installation directory.
//
// Category keys lie below "Korvane\Suite 12.0\Meridor" of the company root,
// with "Software\" in front only for platform version 1200 (older versions
// kept their keys without it). One subkey per plug-in holds "PROGID" and
// "VERSION" (both required), "NAME", "OBJTYPENAME" and "PINFILENAME"; the key
// "Options" holds "CInfoDirectory", the installation directory.
#pragma once

#include "kestrel/registry.h"
#include "kestrel/swcharstring.h"

// The category of authentication plug-ins and the platform version of this
// program.
inline constexpr unsigned int kAuthPluginCategory = 3;
inline constexpr int kPluginPlatformVersion = 1200;

// The index of a category name ("unknown", "desktop", "admin", "auth",
// "dest"), compared without regard to case; an empty name gives 0. False for
// an unknown name.
bool CategoryIndexFromName(const Kestrel400::SWCharString& name, unsigned int& index);
// The name of a category index; empty outside 0..4.
Kestrel400::SWCharString CategoryNameFromIndex(unsigned int index);
// The registry key of a category index ("Auth Plugins" for 3); empty for 0
// and outside the table.
Kestrel400::SWCharString CategoryKeyFromIndex(unsigned int index);

class PluginsRegistry : public Kestrel400::Registry {
  public:
    PluginsRegistry(const Kestrel400::SWCharString& categoryKey, int platformVersion);
    ~PluginsRegistry() override;
};

class PluginsBaseDirRegistry : public Kestrel400::Registry {
  public:
    explicit PluginsBaseDirRegistry(int platformVersion);
    ~PluginsBaseDirRegistry() override;
};

// "CInfoDirectory" of the options key. Below version 1200 an empty value is
// rebuilt from the machine's program folder and written back; a directory
// that is still empty fires an assertion and gives "".
Kestrel400::SWCharString GetPluginBaseDir(int platformVersion);
