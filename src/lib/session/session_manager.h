// CInfoSessionManager: the one session manager of the process. It starts the
// broker (omniORB) and its adapter from the registry's broker settings, or
// reuses a broker another component of the process started, keeps the
// process's SOCKS route and the cluster member cache, and shuts down in
// order: refresh thread, service manager factory, adapter and broker
// references.
#pragma once

#include <omniORB4/CORBA.h>

#include <memory>

#include "broker/broker_settings.h"
#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/terminating_thread.h"
#include "plxhelper/cluster_cache.h"
#include "session/broker_startup.h"
#include "session/local_plugin_manager.h"
#include "session/session_manager_interface.h"
#include "tolv/jtc_initialize.h"

class CInfoSessionManager : public IMdrSessionManager {
  public:
    CInfoSessionManager();

    bool InitializeWithServiceFactory(int argc, char** argv) override;
    bool InitializeDefault() override;
    int Logon(const char16_t* user, const char16_t* password, const char16_t* cmsName,
              const char16_t* authentication, bool allowOlderCMS, const char* clientLogonInfo,
              IMdrSession** session) override;
    int LogonWithToken(const char16_t* token, bool failOver, const char* clientLogonInfo,
                       IMdrSession** session) override;

    // Starts the broker once; false for a second call and for any failure.
    bool Initialize(int argc, char** argv);

    // Stores (or, for a null or empty text, clears) the SOCKS route of later
    // connections; always true. The route is never traced.
    bool SetSOCKSURI(const char16_t* uri);
    Kestrel400::SWCharString GetSOCKSURI() const;

    // The broker's stringified reference of an object; empty without a broker.
    Kestrel400::SWCharString ObjectToString(CORBA::Object_ptr object) const;
    // The adapter, with a reference added (nil before the start).
    CORBA::BOA_ptr GetBOA() const;
    // The broker, with a reference added (nil before the start).
    CORBA::ORB_ptr GetORB() const;

    bool UseSpecifiedCMS() const { return m_UseSpecifiedCMS; }
    int GetRandomStart() const { return m_RandomStart; }
    Plxlibhelper400::CAPSClusterCacheManager& GetClusterCacheManager() { return m_ClusterCacheManager; }

    // The display name (SI_PLUGIN_NAME) of a plug-in's ProgID; false when
    // there is no plug-in manager or no such plug-in.
    bool NameFromProgId(const Kestrel400::SWCharString& progId, Kestrel400::SWCharString& name);
    // The ProgIDs of the installed authentication plug-ins, "secMeridor"
    // first; false (list untouched) when they cannot be listed.
    bool GetInstalledAuthProgIds(Kestrel400::SIArray<Kestrel400::SWCharString>& progIds);
    // The session manager's own plug-in manager (never bound to a CMS),
    // created on first use; null when memory is exhausted.
    Kestrel400::CSmartRefCountPtr<CLocalPluginManager> GetLocalPluginManager();

    // The start-up the broker was started with (empty when it was reused).
    const Broker::BrokerStartup& GetBrokerStartup() const { return m_BrokerStartup; }

  protected:
    ~CInfoSessionManager() override;

    // The cluster refresh thread, started; stopped and joined by the destructor.
    void SetRefreshThread(const Kestrel400::TerminatingThreadHandle& thread) { m_RefreshThread = thread; }

  private:
    bool StartBroker(int argc, char** argv);
    void AdoptExistingBroker();
    void StopRefreshThread();
    void ReleaseBroker();

    Kestrel400::TerminatingThreadHandle m_RefreshThread;
    Kestrel400::CS_Wrapper m_Lock;
    Plxlibhelper400::CAPSClusterCacheManager m_ClusterCacheManager;
    Tolv1001204::JTCInitialize m_JTCInitialize;
    CORBA::ORB_ptr m_iORB;
    CORBA::BOA_ptr m_iBOA;
    Kestrel400::CS_Wrapper m_SOCKSLock;
    Kestrel400::SWCharString m_SOCKSURI;
    int m_RandomStart;
    bool m_UseSpecifiedCMS;
    bool m_ServiceFactoryStarted;
    Broker::BrokerStartup m_BrokerStartup;
    Kestrel400::CS_Wrapper m_PluginManagerLock;
    Kestrel400::CSmartRefCountPtr<CLocalPluginManager> m_LocalPluginManager;
};
