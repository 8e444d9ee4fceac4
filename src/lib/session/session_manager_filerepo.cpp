// The session manager's file repository managers, one per CMS or cluster name.
// A cluster's manager is kept under the cluster's name; its watch asks the
// cluster's members for the servers.
#include <vector>

#include "plxhelper/generic_client_exception.h"
#include "session/cms_names.h"
#include "session/session_log.h"
#include "session/session_manager.h"
#include "session/session_registry.h"

namespace {

// The port the file repository library is told for the CMS's servers.
constexpr uint16_t kFileRepositoryPort = 6404;

}  // namespace

FileRepositoryMgr::Ptr CInfoSessionManager::GetFileRepositoryMgr(const Kestrel400::SWCharStringCI& cmsName) {
    {
        Kestrel400::CS_Lock guard(m_FileRepositoryLock);
        FileRepositoryMgr::Ptr manager;
        if (m_FileRepositoryMgrs.Lookup(cmsName, manager)) return manager;
    }
    // A cluster name is no address: the members stand for it. They are found
    // outside the lock, since that may ask a member.
    std::vector<Kestrel400::SWCharString> members;
    if (SessionNames::IsClusterName(cmsName)) {
        Kestrel400::SWCharStringCI cluster = cmsName;
        CMSList list;
        try {
            GetApsNameFromCluster(cluster, list);
        } catch (const Plxlibhelper400::GenericClientException& e) {
            SESSION_TRACE(u"CInfoSessionManager::GetFileRepositoryMgr: no members of %1: %2", cmsName, e.get_Reason());
        }
        for (const Kestrel400::SWCharString& member : list) members.push_back(member);
    }
    Kestrel400::CS_Lock guard(m_FileRepositoryLock);
    FileRepositoryMgr::Ptr manager;
    if (m_FileRepositoryMgrs.Lookup(cmsName, manager)) return manager;
    const unsigned long timeOut = ReadClientTimeoutInMilliSeconds();
    manager = FileRepositoryMgr::createInstance(cmsName, Kestrel400::SWCharString(), kFileRepositoryPort,
                                                static_cast<uint32_t>(timeOut), members);
    if (manager) m_FileRepositoryMgrs[cmsName] = manager;
    return manager;
}

void CInfoSessionManager::ReleaseFileRepositoryMgrs() {
    Kestrel400::CS_Lock guard(m_FileRepositoryLock);
    for (const auto& entry : m_FileRepositoryMgrs) FileRepositoryMgr::releaseInstance(entry.first);
    m_FileRepositoryMgrs.clear();
}
