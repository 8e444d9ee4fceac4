// CLocalPluginManager: the catalogue of plug-in descriptions that logons use
// to find an authentication method's plug-in. It starts from the
// authentication plug-ins registered on this machine (read once per process
// and shared by every manager of the same platform version) and, once bound
// to a CMS (Initialize), adds the descriptions the CMS's plug-in
// distribution service hands out. Lookups are by ProgID (without regard to
// case), by display name and by kind.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"
#include "session/plugin_info.h"

// The catalogue's key: a string and a hash of its last 16 code units; keys
// order by hash, then by the strings' code units.
class SHashStringCaseSensitive {
  public:
    explicit SHashStringCaseSensitive(const Kestrel400::SWCharString& text);
    const Kestrel400::SWCharString& str() const { return m_text; }
    uint32_t hash() const { return m_hash; }
    bool operator<(const SHashStringCaseSensitive& other) const;

  private:
    Kestrel400::SWCharString m_text;
    uint32_t m_hash;
};

typedef Kestrel400::SIMap<SHashStringCaseSensitive, Kestrel400::CSmartRefCountPtr<CPluginInfo>> PluginCatalogue;

// Reads the plug-ins registered under categoryKey (once per process for each
// version and category) and adds them to catalogue under their lower-case
// ProgIDs; the descriptions are shared, not copied.
bool LoadRegisteredPlugins(const Kestrel400::SWCharString& categoryKey, unsigned int category, int platformVersion,
                           PluginCatalogue& catalogue);
// Reads one plug-in key; false when "PROGID" or "VERSION" is empty.
bool ReadPluginKey(const Kestrel400::SWCharString& keyPath, int platformVersion, CPluginInfo& info);

class CLocalPluginManager : public Kestrel400::CRefCount {
  public:
    CLocalPluginManager(unsigned int category, int platformVersion);

    // Binds to the CMS behind factory and adds its plug-in list, once. False
    // when the CMS offers no plug-in distribution service; a nil factory
    // raises 0x80042A23 (42293); broker failures are mapped and passed on.
    bool Initialize(ImplServ_TRVNFactory_ptr factory, CORBA::ORB_ptr orb, CORBA::BOA_ptr boa);

    // The description of a ProgID, a display name or a kind, copied into out.
    bool FindPluginByProgId(const Kestrel400::SWCharString& progId, CPluginInfo& out) const;
    // The description of a ProgID as registered on this machine, whatever the
    // CMS answered for it.
    bool FindRegisteredPlugin(const Kestrel400::SWCharString& progId, CPluginInfo& out) const;
    // Copies of the descriptions of a category (every description for the
    // empty name), in catalogue order; false for an unknown name or an empty
    // catalogue.
    bool GetPluginsOfCategory(const Kestrel400::SWCharString& categoryName, CPluginInfoArray& out) const;

    bool IsInitialized() const { return m_initialized; }

  protected:
    ~CLocalPluginManager() override;

  private:
    bool Bind();
    bool LoadPluginList(unsigned int category, CPluginInfoArray* out, bool addToCatalogue);
    bool CopyFromCatalogue(const Kestrel400::SWCharString& progId, CPluginInfo& out) const;

    CORBA::ORB_ptr m_iORB;
    CORBA::BOA_ptr m_iBOA;
    ImplServ_TRVNFactory_ptr m_iFactory;
    PLX_PLXd_PluginDistribution_ptr m_iPluginServer;
    PLX_PLXd_PluginDistributionEx_ptr m_iPluginServerEx;
    PLX_PLXd_PluginDistributionVer_ptr m_iPluginServerVer;
    PluginCatalogue m_catalogue;
    PluginCatalogue m_registered;
    bool m_initialized;
    Kestrel400::SIMap<unsigned short, Kestrel400::SWCharString> m_typeIndex;
    Kestrel400::SIMap<Kestrel400::SWCharStringCI, Kestrel400::SWCharString> m_nameIndex;
    Kestrel400::SIMap<Kestrel400::SWCharStringCI, Kestrel400::SWCharString> m_kindIndex;
    Kestrel400::CS_Wrapper m_lock;
    int m_version;
    unsigned int m_category;
};
