// CInfoSessionManager: the one session manager of the process. It starts the
// broker (omniORB) and its adapter from the registry's broker settings, or
// reuses a broker another component of the process started, keeps the
// process's SOCKS route, the per-CMS connection objects and what it knows of
// clusters (their members, persisted through the cluster member cache, and a
// thread that refreshes the clusters in use), and shuts down in order:
// refresh thread, proxy factory, connection objects, service manager factory,
// adapter and broker references.
#pragma once

#include <omniORB4/CORBA.h>

#include <functional>
#include <memory>
#include <string>

#include "broker/broker_settings.h"
#include "filerepo/file_repository_mgr.h"
#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "kestrel/terminating_thread.h"
#include "plxhelper/cluster_cache.h"
#include "ruduzadar/info_collection.h"
#include "session/aps_objects.h"
#include "session/broker_startup.h"
#include "session/local_plugin_manager.h"
#include "session/proxy_factory.h"
#include "session/session_manager_interface.h"
#include "tolv/jtc_initialize.h"

class CInfoSessionManager : public IMdrSessionManager {
  public:
    class ClusterInfo;
    class ClusterRefreshThread;
    typedef Kestrel400::CSmartRefCountPtr<ClusterInfo> ClusterInfoPtr;
    typedef Kestrel400::SISet<Kestrel400::SWCharMapStringCI> ActiveMembers;
    typedef Kestrel400::SIArray<Kestrel400::SWCharString> CMSList;

    CInfoSessionManager();

    bool InitializeWithServiceFactory(int argc, char** argv) override;
    bool InitializeDefault() override;
    int Logon(const char16_t* user, const char16_t* password, const char16_t* cmsName,
              const char16_t* authentication, bool allowOlderCMS, const char* clientLogonInfo,
              IMdrSession** session) override;
    int LogonWithToken(const char16_t* token, bool failOver, const char* clientLogonInfo,
                       IMdrSession** session) override;
    int ReestablishSession(const Kestrel400::SWCharString& serialized, IMdrSession** session) override;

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
    // The object of a stringified reference (nil without a broker); the
    // broker's exception for a text it cannot read.
    CORBA::Object_ptr StringToObject(const Kestrel400::SWCharString& ior) const;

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

    // The connection objects of a CMS (created and initialised when missing
    // and create is set; a failure is thrown).
    void GetAPSObjects(APSObjectsPtr& out, const Kestrel400::SWCharStringCI& name, bool create);
    APSObjectsMap& GetAPSObjectsMap() { return m_APSObjects; }
    IntProxyFactoryPtr GetProxyFactory() const { return m_ProxyFactory; }

    // Names and clusters. A CMS or "@cluster" name becomes the ordered list of
    // CMS names to try; the name comes back as the cluster name (empty for a
    // CMS in no cluster). Failures throw GenericClientException.
    bool GetApsNameFromCluster(Kestrel400::SWCharStringCI& name, CMSList& list);
    void GetApsListFromNS(const Kestrel400::SWCharStringCI& cms, const Kestrel400::SWCharStringCI& requested,
                          Kestrel400::SWCharStringCI& clusterName, ClusterInfoPtr& record,
                          Kestrel400::SWCharStringCI& connected, bool force);
    bool QueryAPSNameSpace(const Kestrel400::SWCharStringCI& cms, const Kestrel400::SWCharString& properties,
                           const Kestrel400::SWCharString& token, const Kestrel400::SWCharString& kind,
                           CInfoCollectionPtr& collection, bool includeCMS);
    bool RefreshCluster(ClusterInfoPtr& record, CMSList& list, bool force);
    bool ConnectFromRegistry(const Kestrel400::SWCharStringCI& requested, const Kestrel400::SWCharStringCI& name,
                             Kestrel400::SWCharStringCI& clusterName, CMSList& list);
    static void PutRequestedCMSFirst(const Kestrel400::SWCharString& requested, CMSList& list);
    void InvalidateAPS(const Kestrel400::SWCharStringCI& clusterName, const Kestrel400::SWCharStringCI& cms,
                       bool markRuduZadar);
    void AddClusterSession(const Kestrel400::SWCharStringCI& clusterName);
    void RemoveClusterSession(const Kestrel400::SWCharStringCI& clusterName);
    void GetSystemInfo(Kestrel400::SWCharString& info, const Kestrel400::SWCharStringCI& clusterName);
    void RefreshSystemInfo(const Kestrel400::SWCharStringCI& clusterName);

    // What the refresh thread asks of the manager.
    int GetClusterCount();
    void RefreshStaleClusters();

    // The record of a cluster (null when unknown) and the cluster a CMS was
    // last found in (false when none is known).
    ClusterInfoPtr FindCluster(const Kestrel400::SWCharStringCI& clusterName);
    bool FindClusterOfAPS(const Kestrel400::SWCharStringCI& cms, Kestrel400::SWCharStringCI& clusterName);

    // For tests, before the first use: the clock of cluster freshness and how
    // the refresh thread waits between rounds.
    void SetTickSource(SessionTickSource ticks) { m_Ticks = std::move(ticks); }
    void SetClusterRefreshWait(std::function<bool(ClusterRefreshThread&, long)> wait) {
        m_RefreshWait = std::move(wait);
    }
    // For tests: how a logon pauses between its two passes over the members.
    void SetPassPause(std::function<void(long)> pause) { m_PassPause = std::move(pause); }

  protected:
    ~CInfoSessionManager() override;

    // The cluster refresh thread, started; stopped and joined by the destructor.
    // The thread it replaces is stopped and joined first, so no thread
    // outlives the manager it refers to.
    void SetRefreshThread(const Kestrel400::TerminatingThreadHandle& thread) {
        StopRefreshThread();
        m_RefreshThread = thread;
    }

  private:
    struct TokenAttempt;
    int32_t LogonWithTokenOnAPS(TokenAttempt& attempt, Kestrel400::SWCharString cms);
    void PauseBetweenPasses();

    bool StartBroker(int argc, char** argv);
    bool StartClusterRefreshThread();
    void StoreCluster(const ClusterInfoPtr& record);
    void AdoptExistingBroker();
    void StopRefreshThread();
    void ReleaseBroker();

    Kestrel400::SIMap<Kestrel400::SWCharStringCI, Kestrel400::SWCharStringCI> m_APSToCluster;
    Kestrel400::SIMap<Kestrel400::SWCharStringCI, ClusterInfoPtr> m_Clusters;
    Kestrel400::TerminatingThreadHandle m_RefreshThread;
    Kestrel400::CS_Wrapper m_Lock;
    Plxlibhelper400::CAPSClusterCacheManager m_ClusterCacheManager;
    APSObjectsMap m_APSObjects;
    Tolv1001204::JTCInitialize m_JTCInitialize;
    CORBA::ORB_ptr m_iORB;
    CORBA::BOA_ptr m_iBOA;
    Kestrel400::CS_Wrapper m_SOCKSLock;
    Kestrel400::SWCharString m_SOCKSURI;
    IntProxyFactoryPtr m_ProxyFactory;
    SessionTickSource m_Ticks;
    std::function<bool(ClusterRefreshThread&, long)> m_RefreshWait;
    std::function<void(long)> m_PassPause;
    int m_RandomStart;
    bool m_UseSpecifiedCMS;
    bool m_ServiceFactoryStarted;
    Broker::BrokerStartup m_BrokerStartup;
    Kestrel400::CS_Wrapper m_PluginManagerLock;
    Kestrel400::CSmartRefCountPtr<CLocalPluginManager> m_LocalPluginManager;

  public:
    // The file repository manager of a CMS or cluster (compared without
    // regard to case), made on first use; null when none can be made.
    FileRepositoryMgr::Ptr GetFileRepositoryMgr(const Kestrel400::SWCharStringCI& cmsName);

  private:
    // Releases every file repository manager obtained (the shut-down's step).
    void ReleaseFileRepositoryMgrs();
    Kestrel400::CS_Wrapper m_FileRepositoryLock;
    Kestrel400::SIMap<Kestrel400::SWCharStringCI, FileRepositoryMgr::Ptr> m_FileRepositoryMgrs;
};

class CLogonInfo;

// The text of the client's logon information sent with a logon. From the local
// host: the local host name and its first address as the reported ones (the
// text stays empty when the host name cannot be had). Otherwise: logonInfo's
// text (a new, empty one's when it is null) after the reported and the
// resolved address have been filled with an empty IP where neither part is
// set (the caller's object keeps those empty entries).
void MakeClientLogonInfoURL(std::string& text, const Kestrel400::CSmartRefCountPtr<CLogonInfo>& logonInfo,
                            bool fromLocalHost);
