// CPluginInfo: the description of one plug-in by its SI_PLUGIN_* properties,
// read from the registry or from the properties URL that a CMS's plug-in
// distribution service hands out; CPluginInfoArray, a counted list of them.
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"

class CPluginInfo : public Kestrel400::CRefCount {
  public:
    explicit CPluginInfo(int platformVersion);
    // Reads the description from a properties URL (ParseURL).
    CPluginInfo(const Kestrel400::SWCharString& url, int platformVersion);
    CPluginInfo(const CPluginInfo& other) = default;
    CPluginInfo& operator=(const CPluginInfo& other) = default;

    // The properties, in the order of the fields, as an object URL.
    virtual Kestrel400::SWCharString MakePropertiesURL() const;
    // An object URL of class "CPluginInfo" around the properties URL.
    virtual Kestrel400::SWCharString MakeObjectURL() const;

    // Reads every property the URL carries; the others keep their values.
    // False when the text is no object URL (nothing is changed then).
    bool ParseURL(const Kestrel400::SWCharString& url);

    // The registry key of the category; empty for 0 or outside the table.
    Kestrel400::SWCharString GetCategoryKey() const;
    // The library's file name: the DLL name, or for an authentication plug-in
    // without one its ProgID.
    Kestrel400::SWCharString GetDllName() const;
    // The installation directory of the plug-in's platform version.
    Kestrel400::SWCharString GetBaseDirectory() const;

    uint16_t m_type = 0;
    Kestrel400::SWCharString m_progId;
    Kestrel400::SWCharString m_pinFile;
    Kestrel400::SWCharString m_name;
    Kestrel400::SWCharString m_propIndex;
    Kestrel400::SWCharString m_objectTypeName;
    uint32_t m_category = 0;
    Kestrel400::SWCharString m_version;
    Kestrel400::SWCharString m_dllName;
    int32_t m_platformVersion;
    int32_t m_rootFolderId = 0;
    Kestrel400::SWCharString m_roles;
    Kestrel400::SWCharString m_rights;
    Kestrel400::SWCharString m_limits;
    bool m_objectsCanBeScheduled = false;
    bool m_objectsCanBeSentToDest = false;
    bool m_managedDest = false;
    Kestrel400::SWCharString m_kind;
    Kestrel400::SIArray<uint32_t> m_rootFolderIds;
    bool m_useOnlyOwnRights = false;
    Kestrel400::SWCharString m_icon1;
    Kestrel400::SWCharString m_icon2;
    bool m_isWebAppContent = false;
};

class CPluginInfoArray : public Kestrel400::CRefCount,
                         public Kestrel400::SIArray<Kestrel400::CSmartRefCountPtr<CPluginInfo>> {};
