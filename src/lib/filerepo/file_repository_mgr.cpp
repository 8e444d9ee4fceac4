// The registry of managers, one per CMS, and a manager's start and shut-down.
#include "filerepo/file_repository_mgr.h"

#include <map>

#include "broker/broker_record.h"
#include "filerepo/filerepo_log.h"
#include "filerepo/fr_exception.h"
#include "plxhelper/service_names.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;

namespace {

struct Entry {
    FileRepositoryMgr::Ptr manager;
    uint32_t users = 0;
    bool freed = false;
};

struct Registry {
    std::recursive_mutex lock;
    std::map<SWCharStringCI, Entry> entries;
    FSFactoryListener_impl::Clock clock;
    unsigned long watchIntervalMs = 0;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // used until the process ends
    return *registry;
}

}  // namespace

FileRepositoryMgr::FileRepositoryMgr() = default;

FileRepositoryMgr::~FileRepositoryMgr() {
    FR_TRACE("--> FileRepositoryMgr::~FileRepositoryMgr\n");
    shutdown();
    FR_TRACE("<-- FileRepositoryMgr::~FileRepositoryMgr\n");
}

void FileRepositoryMgr::SetTrackingClock(FSFactoryListener_impl::Clock clock) {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.clock = std::move(clock);
}

void FileRepositoryMgr::SetWatchInterval(unsigned long intervalMs) {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.watchIntervalMs = intervalMs;
}

FileRepositoryMgr::Ptr FileRepositoryMgr::createInstance(const SWCharStringCI& cmsName, const SWCharString& primaryServer,
                                                         uint16_t port, uint32_t clientTimeOutMs,
                                                         const std::vector<SWCharString>& members) {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto it = r.entries.find(cmsName);
    if (it != r.entries.end()) {
        Entry& entry = it->second;
        if (entry.manager && !entry.freed) {
            ++entry.users;
            return entry.manager;
        }
        if (entry.freed) {
            FR_TRACE(u"FileRepositoryMgr::createInstance: Request to create a new FileRepositoryMgr after freeing the previous one for APS %1\n",
                     cmsName);
            entry.freed = false;
        }
        entry.manager = Ptr(new FileRepositoryMgr);
        if (!entry.manager->Init(cmsName, primaryServer, port, clientTimeOutMs, members)) {
            entry.manager = nullptr;
        } else {
            entry.users = 1;
        }
        return entry.manager;
    }
    FR_TRACE(u"FileRepositoryMgr::createInstance: Creating the only instance of FileRepositoryMgr for APS %1\n", cmsName);
    Ptr manager(new FileRepositoryMgr);
    if (!manager->Init(cmsName, primaryServer, port, clientTimeOutMs, members)) return nullptr;
    Entry& entry = r.entries[cmsName];
    entry.manager = manager;
    entry.users = 1;
    entry.freed = false;
    return manager;
}

void FileRepositoryMgr::releaseInstance(const SWCharStringCI& cmsName) {
    Ptr dropped;
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto it = r.entries.find(cmsName);
    if (it == r.entries.end()) return;
    Entry& entry = it->second;
    if (entry.users == 0) return;
    if (entry.users == 1) {
        entry.freed = true;
        dropped = std::move(entry.manager);
        entry.manager = nullptr;
    }
    --entry.users;
}

uint32_t FileRepositoryMgr::InstanceUsers(const SWCharStringCI& cmsName) {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto it = r.entries.find(cmsName);
    return it == r.entries.end() ? 0 : it->second.users;
}

bool FileRepositoryMgr::Init(const SWCharString& nameServer, const SWCharString& primaryServer, uint16_t port,
                             uint32_t clientTimeOutMs, const std::vector<SWCharString>& members) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    FR_TRACE("FileRepositoryMgr::Init: Getting reference to ORB and BOA\n");
    try {
        m_orb = Broker::StartBroker();
    } catch (const CORBA::SystemException&) {
        m_orb = CORBA::ORB::_nil();
    }
    if (CORBA::is_nil(m_orb.in())) {
        FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46609));
        return false;
    }
    return InitWithORBHelper(nameServer, primaryServer, port, clientTimeOutMs, members);
}

bool FileRepositoryMgr::InitWithORBHelper(const SWCharString& nameServer, const SWCharString& primaryServer,
                                          uint16_t port, uint32_t clientTimeOutMs,
                                          const std::vector<SWCharString>& members) {
    FR_TRACE(u"FileRepositoryMgr::InitWithORBHelper: ns: %1, primary svr: %2, port #: %3\n", nameServer, primaryServer,
             static_cast<int32_t>(port));
    m_nameServer = nameServer;
    m_primaryServer = primaryServer;
    m_port = port;
    if (nameServer.isEmpty() && (primaryServer.isEmpty() || port == 0)) {
        FR_TRACE("FileRepositoryMgr::InitWithORBHelper: No nameserver and primary host and port number given.\n");
        return false;
    }
    FSFactoryListener_impl::Clock clock;
    unsigned long intervalMs = 0;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        clock = r.clock;
        intervalMs = r.watchIntervalMs;
    }
    try {
        const SWCharString kind(Plxlibhelper400::NativeChar_Services::PLX_FileRepositoryServer);
        auto factoryMgr = std::make_unique<Plxlibhelper400::TRVNSimpleFactoryMgr>(m_orb.in(), kind, nameServer, kind,
                                                                                  SWCharString(u"FileRepositoryMgr via NS"));
        if (!members.empty()) {
            SWCharString names;
            for (const SWCharString& member : members) names += (names.isEmpty() ? u"" : u", ") + member;
            FR_TRACE(u"FileRepositoryMgr::InitWithORBHelper: asking the members of %1: %2\n", nameServer, names);
            factoryMgr->SetNameServers(members);
        }
        if (!primaryServer.isEmpty() && port != 0) {
            FR_TRACE("FileRepositoryMgr::InitWithORBHelper: port number specified in connecting to file rep server\n");
            factoryMgr->SetMachPorts(primaryServer, {port});
        }
        if (intervalMs != 0) factoryMgr->SetPollInterval(intervalMs, clientTimeOutMs ? clientTimeOutMs : 5000);
        m_listenerRef = Kestrel400::CSmartRefCountPtr<FSFactoryListener_impl>(
            new FSFactoryListener_impl(m_orb.in(), clientTimeOutMs, clock));
        m_pFactoryListener = m_listenerRef.get();
        factoryMgr->Start(Kestrel400::CSmartRefCountPtr<Plxlibhelper400::TRVNSimpleFactoryMgrListener>(m_listenerRef));
        m_factoryMgr = std::move(factoryMgr);
        return true;
    } catch (const Plxlibhelper400::TRVNSimpleFactoryException& e) {
        FR_TRACE(u"TRVNSimpleFactoryException in FileRepositoryMgr: %1\n", e.GetTraceText());
        FR_LOG(kFROperationFailed, 0, kFRLogCategory, e.GetLogText());
    } catch (const std::bad_alloc&) {
        FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46609));
    } catch (...) {
        FR_ASSERT("false");
        FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46606));
    }
    m_pFactoryListener = nullptr;
    m_listenerRef = nullptr;
    return false;
}

void FileRepositoryMgr::shutdown() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_factoryMgr) {
        try {
            m_factoryMgr->Stop();
        } catch (const Plxlibhelper400::TRVNSimpleFactoryException& e) {
            FR_TRACE("Cannot stop factory manager in shutdown\n");
            FR_LOG(kFROperationFailed, 2, kFRLogCategory, FRResourceText(46629, {e.GetLogText()}));
        }
        m_factoryMgr.reset();
    }
}

FSFactoryListener_impl& FileRepositoryMgr::Tracker() {
    if (!m_pFactoryListener) throw FRException(3, 46603);
    return *m_pFactoryListener;
}
