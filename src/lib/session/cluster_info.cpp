/*
 * Serves one cluster's member list in rotating order and writes membership changes to the cluster
 * cache. SetMembers replaces both lists and renews the stamp that IsFresh tests; InvalidateAPS
 * moves a single member from active to inactive. Both then pass the combined list through
 * PersistedText to UpdateRegistry while still holding m_Lock, so the cached text matches the lists
 * it was built from. The session count is atomic and needs that lock only when the last session
 * leaves.
 */
#include "session/cluster_info.h"

#include "kestrel/sassert.h"
#include "session/cms_names.h"
#include "session/session_log.h"

using Kestrel400::CS_Lock;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;

CInfoSessionManager::ClusterInfo::ClusterInfo(Plxlibhelper400::CAPSClusterCacheManager* cacheManager,
                                              int randomStart, SessionTickSource ticks)
    : m_SessionCount(0),
      m_CacheManager(cacheManager),
      m_Index(randomStart),
      m_ReduceIndex(true),
      m_Ticks(std::move(ticks)) {
    // A null manager is tolerated after the assertion: UpdateRegistry then works through a
    // temporary one.
    if (!m_CacheManager && Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "cachemgr != NULL");
    // Set in the body because m_Stamp is declared before m_Ticks and would be initialised before
    // the tick source exists. A new record therefore counts as fresh before it has members.
    m_Stamp = m_Ticks();
}

void CInfoSessionManager::ClusterInfo::GetApsList(SIArray<SWCharString>& list) {
    CS_Lock lock(m_Lock);
    const int n = m_Members.GetCount();
    const int m = m_InactiveMembers.GetSize();
    list.SetSize(n + m);
    // The random start can be any int and is reduced once, when the member count is known. Adding
    // n keeps a negative start in range: with n = 3, -4 gives -1, then 2.
    if (m_ReduceIndex) {
        m_Index = n == 0 ? 0 : (m_Index % n + n) % n;
        m_ReduceIndex = false;
    }
    // The previous call's increment may have reached n, or the list may have shrunk since; either
    // way the rotation restarts at the first member.
    if (m_Index >= n || m_Index < 0) m_Index = 0;
    int position = 0;
    for (int i = 0; i < n; ++i) list.SetAt(position++, *m_Members.GetAt((m_Index + i) % n));
    for (int i = 0; i < m; ++i) list.SetAt(position++, m_InactiveMembers.GetAt(i));
    ++m_Index;
    SESSION_TRACE(u"GetApslist: apsList size: %1", static_cast<int32_t>(list.GetSize()));
    SESSION_TRACE(u"GetApsListm_Members.GetCount()==%1", static_cast<int32_t>(n));
    SESSION_TRACE(u"GetApsList m_InactiveMembers.GetSize()==%1", static_cast<int32_t>(m));
}

// Takes no lock itself, so the caller must hold m_Lock. Inactive members are included, so an
// invalidated member stays in the cached text.
SWCharString CInfoSessionManager::ClusterInfo::PersistedText() const {
    SIArray<SWCharString> all;
    for (const SWCharStringCI& member : m_Members) all.Add(member);
    for (const SWCharStringCI& member : m_InactiveMembers) all.Add(member);
    return SessionNames::MembersToCacheText(all);
}

void CInfoSessionManager::ClusterInfo::SetMembers(const SWCharStringCI& clusterName, const ActiveMembers& active,
                                                  const SIArray<SWCharStringCI>& inactive) {
    CS_Lock lock(m_Lock);
    m_ClusterName = clusterName;
    // Touch takes m_Lock again on this thread, so the lock has to be re-entrant.
    Touch();
    m_Members = active;
    m_InactiveMembers = inactive;
    UpdateRegistry(PersistedText());
}

void CInfoSessionManager::ClusterInfo::InvalidateAPS(const SWCharStringCI& cms) {
    CS_Lock lock(m_Lock);
    SESSION_TRACE(u"CInfoSessionManager::ClusterInfo::InvalidateAPS: Removing APS %1 from m_Members and adding to "
                  u"Members lists",
                  cms);
    // Only a member that was active is added, so reporting the same one twice leaves no duplicate.
    if (m_Members.Remove(cms)) m_InactiveMembers.Add(cms);
    UpdateRegistry(PersistedText());
}

void CInfoSessionManager::ClusterInfo::UpdateRegistry(const SWCharString& text) {
    // An empty list never overwrites the members cached earlier.
    if (text.isEmpty()) return;
    const SWCharString lower = text.toLower();
    SESSION_TRACE(u"CInfoSessionManager::ClusterInfo::UpdateRegistry: Updating %1 to registry", lower);
    if (m_CacheManager) {
        m_CacheManager->UpdateCache(m_ClusterName, lower, false);
    } else {
        Plxlibhelper400::CAPSClusterCacheManager temporary;
        temporary.UpdateCache(m_ClusterName, lower, false);
    }
}

bool CInfoSessionManager::ClusterInfo::IsFresh() {
    CS_Lock lock(m_Lock);
    const uint32_t now = m_Ticks();
    // If the tick counter has wrapped below the stamp, the list counts as stale. With a stamp of
    // 1000, it is fresh at 180999 and stale at 181000.
    return now >= m_Stamp && now - m_Stamp < kFreshMs;
}

void CInfoSessionManager::ClusterInfo::Touch() {
    CS_Lock lock(m_Lock);
    m_Stamp = m_Ticks();
}

void CInfoSessionManager::ClusterInfo::CountSession(bool add) {
    if (add) {
        ++m_SessionCount;
    } else if (--m_SessionCount < 1) {
        CS_Lock lock(m_Lock);
        m_ConnectedCMS.clear();
    }
}

void CInfoSessionManager::ClusterInfo::SetConnectedCMS(const SWCharStringCI& name) {
    CS_Lock lock(m_Lock);
    m_ConnectedCMS = name;
}

void CInfoSessionManager::ClusterInfo::SetRequestedName(const SWCharStringCI& name) {
    CS_Lock lock(m_Lock);
    m_RequestedName = name;
}

void CInfoSessionManager::ClusterInfo::SetSystemInfo(const SWCharString& info) {
    CS_Lock lock(m_Lock);
    m_SystemInfo = info;
}

SWCharString CInfoSessionManager::ClusterInfo::GetSystemInfo() {
    CS_Lock lock(m_Lock);
    return m_SystemInfo;
}

SWCharStringCI CInfoSessionManager::ClusterInfo::GetClusterName() {
    CS_Lock lock(m_Lock);
    return m_ClusterName;
}

SWCharStringCI CInfoSessionManager::ClusterInfo::GetRequestedName() {
    CS_Lock lock(m_Lock);
    return m_RequestedName;
}

SWCharStringCI CInfoSessionManager::ClusterInfo::GetConnectedCMS() {
    CS_Lock lock(m_Lock);
    return m_ConnectedCMS;
}

bool CInfoSessionManager::ClusterInfo::IsConnectedTo(const SWCharString& name) {
    CS_Lock lock(m_Lock);
    return m_ConnectedCMS == name;
}

CInfoSessionManager::ActiveMembers CInfoSessionManager::ClusterInfo::GetActiveMembers() {
    CS_Lock lock(m_Lock);
    return m_Members;
}

SIArray<SWCharStringCI> CInfoSessionManager::ClusterInfo::GetInactiveMembers() {
    CS_Lock lock(m_Lock);
    return m_InactiveMembers;
}
