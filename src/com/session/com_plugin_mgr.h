// The platform's plug-in manager as a user session hands it out: a new
// object of the class "VantixMeridor.PluginManager" (versioned for this
// platform), created in process and bound to the session through
// ISInternalService (the session, the reference of its CMS's server factory,
// the session URI). Only an object that took all of it is handed out: a
// failure of any step is returned and the object released.
#pragma once

#include "VantixMeridorLib.h"
#include "com_session_access.h"

inline constexpr char16_t kPluginManagerName[] = u"VantixMeridor.PluginManager";

class CComPluginManagerFactory {
  public:
    // The session's access (see SSessionAccess), once, before the first call.
    void Init(SSessionAccess access) { m_access = std::move(access); }

    // The body of the session's get_PluginManager after its frame and
    // logged-off test: the null out-pointer (42505), then a new plug-in
    // manager in *pPluginMgr with one reference for the caller. A class that
    // cannot be created: 50033 with the name and the creation's code; a
    // library exception is reported as it is (nothing is retried).
    HRESULT GetPluginManager(ISPluginManager** pPluginMgr);

  private:
    SSessionAccess m_access;
};
