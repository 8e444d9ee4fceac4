// CInfoSessionManager::ClusterInfo: what the session manager knows of one
// cluster: its active members (ordered without regard to case), the members
// reported dead or taken out of service, the round-robin start of the next
// member list, the sessions open on it and when its members were last asked.
// Every change of the members is persisted through the cluster cache.
#pragma once

#include <atomic>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "plxhelper/cluster_cache.h"
#include "session/aps_objects.h"
#include "session/session_manager.h"

class CInfoSessionManager::ClusterInfo : public Kestrel400::CRefCount {
  public:
    // A member list stays fresh this long after it was obtained.
    static constexpr uint32_t kFreshMs = 180000;

    ClusterInfo(Plxlibhelper400::CAPSClusterCacheManager* cacheManager, int randomStart,
                SessionTickSource ticks = DefaultTickSource());

    // Active members from the round-robin index on, then the inactive ones.
    void GetApsList(Kestrel400::SIArray<Kestrel400::SWCharString>& list);
    void SetMembers(const Kestrel400::SWCharStringCI& clusterName, const ActiveMembers& active,
                    const Kestrel400::SIArray<Kestrel400::SWCharStringCI>& inactive);
    void InvalidateAPS(const Kestrel400::SWCharStringCI& cms);
    void UpdateRegistry(const Kestrel400::SWCharString& text);
    bool IsFresh();
    void Touch();
    void CountSession(bool add);
    bool InUse() const { return m_SessionCount.load() > 0; }
    bool IsConnectedTo(const Kestrel400::SWCharString& name);

    // Used under the manager's lock; they take the record's lock as well,
    // since the walks of the record read these fields under it alone.
    void SetConnectedCMS(const Kestrel400::SWCharStringCI& name);
    void SetRequestedName(const Kestrel400::SWCharStringCI& name);
    void SetSystemInfo(const Kestrel400::SWCharString& info);
    Kestrel400::SWCharString GetSystemInfo();
    Kestrel400::SWCharStringCI GetClusterName();
    Kestrel400::SWCharStringCI GetRequestedName();
    Kestrel400::SWCharStringCI GetConnectedCMS();
    // Copies of the lists, for those who inspect the record.
    ActiveMembers GetActiveMembers();
    Kestrel400::SIArray<Kestrel400::SWCharStringCI> GetInactiveMembers();

  private:
    Kestrel400::SWCharString PersistedText() const;

    uint32_t m_Stamp;
    Kestrel400::SWCharStringCI m_ClusterName;
    Kestrel400::SWCharStringCI m_ConnectedCMS;
    Kestrel400::SWCharStringCI m_RequestedName;
    ActiveMembers m_Members;
    Kestrel400::SIArray<Kestrel400::SWCharStringCI> m_InactiveMembers;
    std::atomic<int32_t> m_SessionCount;
    Plxlibhelper400::CAPSClusterCacheManager* m_CacheManager;
    Kestrel400::CS_Wrapper m_Lock;
    int m_Index;
    bool m_ReduceIndex;
    Kestrel400::SWCharString m_SystemInfo;
    SessionTickSource m_Ticks;
};
