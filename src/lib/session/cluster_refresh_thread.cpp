/*
 * Wakes periodically to have the owning session manager refresh its stale clusters, until the wait
 * reports a stop.
 */
#include "session/cluster_refresh_thread.h"

#include <algorithm>

#include "kestrel/sassert.h"
#include "session/session_log.h"

CInfoSessionManager::ClusterRefreshThread::ClusterRefreshThread(
    CInfoSessionManager* owner, Plxlibhelper400::CAPSClusterCacheManager* cacheManager, Wait wait)
    : TerminatingThread("ClusterRefreshThread"), m_Owner(owner), m_CacheManager(cacheManager), m_Wait(std::move(wait)) {
    if ((!owner || !cacheManager) && Kestrel400::ShouldAssert())
        Kestrel400::SAssert(__FILE__, __LINE__, "owner!=NULL && cachemgr!=NULL");
}

long CInfoSessionManager::ClusterRefreshThread::PeriodFor(int clusterCount) {
    // The longest period is divided among the clusters, down to the shortest; counting at least
    // one avoids division by zero.
    return std::max(kShortestPeriodMs, kLongestPeriodMs / std::max(clusterCount, 1));
}

void CInfoSessionManager::ClusterRefreshThread::run() {
    if (!m_Owner) return;
    for (;;) {
        // Recomputed each round, so a changed cluster count takes effect at the next wait.
        const long period = PeriodFor(m_Owner->GetClusterCount());
        // An injected wait replaces the alarm sleep and must likewise return true to end the loop.
        const bool stopped = m_Wait ? m_Wait(*this, period) : sleep_with_stop_alarm(period);
        if (stopped) {
            SESSION_TRACE("Terminating cluster refresh thread...\n");
            return;
        }
        m_Owner->RefreshStaleClusters();
    }
}
