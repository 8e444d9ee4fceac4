// CInfoSessionManager::ClusterRefreshThread: refreshes, in the background,
// the member lists of the clusters that have open sessions and have grown
// stale. Its period shrinks with the number of known clusters:
// max(22500, 720000 / clusters) ms, one cluster counted when there is none.
#pragma once

#include <functional>

#include "kestrel/terminating_thread.h"
#include "plxhelper/cluster_cache.h"
#include "session/session_manager.h"

class CInfoSessionManager::ClusterRefreshThread : public Kestrel400::TerminatingThread {
  public:
    static constexpr long kLongestPeriodMs = 720000;
    static constexpr long kShortestPeriodMs = 22500;

    // How the thread waits between rounds: the period in ms; true when it was
    // told to stop. Tests give one of their own; by default the thread sleeps
    // with its stop alarm.
    using Wait = std::function<bool(ClusterRefreshThread& thread, long periodMs)>;

    ClusterRefreshThread(CInfoSessionManager* owner, Plxlibhelper400::CAPSClusterCacheManager* cacheManager,
                         Wait wait = Wait());

    static long PeriodFor(int clusterCount);

    void run() override;

  private:
    CInfoSessionManager* m_Owner;
    Plxlibhelper400::CAPSClusterCacheManager* m_CacheManager;
    Wait m_Wait;
};
