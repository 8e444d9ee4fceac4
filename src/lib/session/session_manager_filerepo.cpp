// The session manager's file repository managers, one per CMS or cluster name.
#include "session/session_manager.h"
#include "session/session_registry.h"

namespace {

// The port the file repository library is told for the CMS's servers.
constexpr uint16_t kFileRepositoryPort = 6404;

}  // namespace

FileRepositoryMgr::Ptr CInfoSessionManager::GetFileRepositoryMgr(const Kestrel400::SWCharStringCI& cmsName) {
    Kestrel400::CS_Lock guard(m_FileRepositoryLock);
    FileRepositoryMgr::Ptr manager;
    if (m_FileRepositoryMgrs.Lookup(cmsName, manager)) return manager;
    const unsigned long timeOut = ReadClientTimeoutInMilliSeconds();
    manager = FileRepositoryMgr::createInstance(cmsName, Kestrel400::SWCharString(), kFileRepositoryPort,
                                                static_cast<uint32_t>(timeOut));
    if (manager) m_FileRepositoryMgrs[cmsName] = manager;
    return manager;
}

void CInfoSessionManager::ReleaseFileRepositoryMgrs() {
    Kestrel400::CS_Lock guard(m_FileRepositoryLock);
    for (const auto& entry : m_FileRepositoryMgrs) FileRepositoryMgr::releaseInstance(entry.first);
    m_FileRepositoryMgrs.clear();
}
