#include "filerepo/fs_factory_listener.h"

#include <algorithm>
#include <ctime>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "filerepo/filerepo_log.h"
#include "filerepo/fr_exception.h"
#include "filerepo/frs_id_string.h"
#include "filerepo/reference_addresses.h"
#include "plxhelper/service_names.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::PLX_Char_Services;

namespace {

// The server answers this to a service name of the newer generation when it
// is of the older one.
constexpr CORBA::Short kUnknownService = 1025;
// The bound of the file-store frees when the table is dropped.
constexpr unsigned long kFreeTimeOutMs = 2000;

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

SWCharString Text(const CORBA::Exception& e) { return SWCharString(e._name()); }

}  // namespace

FSFactoryListener_impl::FSFactoryListener_impl(CORBA::ORB_ptr orb, uint32_t clientTimeOutMs, Clock clock)
    : m_clientTimeOutMs(clientTimeOutMs), m_orb(CORBA::ORB::_duplicate(orb)), m_clock(std::move(clock)) {
    if (!m_clock) m_clock = SystemSeconds;
}

FSFactoryListener_impl::~FSFactoryListener_impl() {
    for (auto& [group, startTimes] : m_table) {
        for (auto& [startTime, servers] : startTimes) {
            for (auto& [name, entry] : servers) {
                if (CORBA::is_nil(entry.fileStore.in())) continue;
                try {
                    Broker::SetReferenceCallTimeOut(entry.fileStore.in(), kFreeTimeOutMs);
                    entry.fileStore->free();
                } catch (const CORBA::SystemException& e) {
                    FR_TRACE(u"CORBA exception: %1\n", Text(e));
                } catch (...) {
                    FR_ASSERT("false", "FSFactoryListener_impl: freeing a file store failed");
                }
            }
        }
    }
}

bool FSFactoryListener_impl::Update(const char16_t* serverId, ImplServ_TRVNFactory_ptr factory, int status) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const SWCharString id(serverId);
    SWCharString friendly, group, second;
    int64_t startTime = 0;
    if (!FRSIDString::getInfo(id, friendly, group, second, startTime)) return false;
    SWCharString serverName = friendly;
    if (friendly.isEmpty()) {
        serverName = id;
        group = id;
    }
    if (status == ServerUp) {
        FR_TRACE(u"File rep server %1 is up\n", serverName);
        if (CORBA::is_nil(factory)) {
            FR_ASSERT("!CORBA_is_nil(i_ptrServer)", "factory pointer is NULL in listener update\n");
            return false;
        }
        const bool newGroup = !m_table.count(group);
        StartTimes& startTimes = m_table[group];
        const bool newStartTime = !startTimes.count(startTime);
        Servers& servers = startTimes[startTime];
        if (servers.count(serverName)) {
            FR_ASSERT("false", "FSFactoryListener_impl::Update: Fail to insert the factory");
            if (newStartTime) startTimes.erase(startTime);
            if (newGroup) m_table.erase(group);
            return false;
        }
        FRSEntry& entry = servers[serverName];
        entry.factory = ImplServ_TRVNFactory::_duplicate(factory);
        Broker::SetReferenceCallTimeOut(entry.factory.in(), m_clientTimeOutMs);
        return true;
    }
    if (status == ServerDown) {
        FR_TRACE(u"File rep server %1 is down\n", serverName);
        RemoveServer(group, startTime, serverName);
    }
    return true;
}

void FSFactoryListener_impl::RemoveServer(const SWCharString& group, int64_t startTime, const SWCharString& serverName) {
    auto g = m_table.find(group);
    if (g == m_table.end()) return;
    auto t = g->second.find(startTime);
    if (t == g->second.end()) return;
    t->second.erase(serverName);
    if (t->second.empty()) g->second.erase(t);
    if (g->second.empty()) m_table.erase(g);
}

bool FSFactoryListener_impl::ChooseServer(Groups::iterator group, StartTimes::iterator& startTime,
                                          Servers::iterator& server) {
    StartTimes& startTimes = group->second;
    const bool alone = startTimes.size() == 1 && startTimes.begin()->second.size() == 1;
    const int64_t now = m_clock();
    for (auto t = startTimes.begin(); t != startTimes.end(); ++t) {
        for (auto s = t->second.begin(); s != t->second.end(); ++s) {
            if (!alone && s->second.failed && now - s->second.lastFailure <= kRestSeconds) continue;
            s->second.failed = false;
            startTime = t;
            server = s;
            return true;
        }
    }
    return false;
}

bool FSFactoryListener_impl::IsServerUp(const SWCharString& group) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto g = m_table.find(group);
    if (g == m_table.end()) return false;
    StartTimes::iterator t;
    Servers::iterator s;
    return ChooseServer(g, t, s);
}

void FSFactoryListener_impl::MarkFailed(const FRSKey& key) {
    auto g = m_table.find(key.group);
    if (g == m_table.end()) return;
    auto t = g->second.find(key.startTime);
    if (t == g->second.end()) return;
    auto s = t->second.find(key.serverName);
    if (s == t->second.end()) return;
    s->second.failed = true;
    s->second.lastFailure = m_clock();
}

bool FSFactoryListener_impl::ReportServerFailure(const FRSKey& key) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto g = m_table.find(key.group);
    if (g == m_table.end()) return false;
    MarkFailed(key);
    StartTimes::iterator t;
    Servers::iterator s;
    return ChooseServer(g, t, s);
}

bool FSFactoryListener_impl::IsAddressOfServer(const SWCharString& group, CORBA::Object_ptr reference) {
    ReferenceAddresses::Addresses named;
    if (!ReferenceAddresses::Collect(reference, named) || named.empty()) return false;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto g = m_table.find(group);
    if (g == m_table.end()) return false;
    for (auto& [startTime, servers] : g->second) {
        for (auto& [name, entry] : servers) {
            ReferenceAddresses::Addresses own;
            ReferenceAddresses::Collect(entry.factory.in(), own);
            ReferenceAddresses::Collect(entry.fileStore.in(), own);
            if (std::includes(own.begin(), own.end(), named.begin(), named.end())) return true;
        }
    }
    return false;
}

bool FSFactoryListener_impl::NextServer(FRSKey& key, Groups::iterator group, StartTimes::iterator& startTime,
                                        Servers::iterator& server) {
    MarkFailed(key);
    StartTimes::iterator t;
    Servers::iterator s;
    if (!ChooseServer(group, t, s) || s->first == key.serverName) return false;
    key.startTime = t->first;
    key.serverName = s->first;
    startTime = t;
    server = s;
    return true;
}

bool FSFactoryListener_impl::GetNewServiceHelper(const SWCharString& group, const SWCharString& serverName,
                                                 FRSEntry& entry) {
    if (CORBA::is_nil(entry.factory.in())) {
        FR_ASSERT("false", "FSFactoryListener_impl::GetNewOrRenewServiceHelper: the factory is nil");
        throw FRException(1, 46605, group);
    }
    try {
        FR_TRACE(u"FSFactoryListener_impl::GetNewServiceHelper: Asking for filestore from server %1:%2...\n", group,
                 serverName);
        CORBA::Object_var object;
        try {
            object = entry.factory->newService(PLX_Char_Services::PLXfs_IFileStore, PLX_Char_Services::EmptyString);
        } catch (const ImplServ_TRVNFactory::connection_failure& e) {
            if (e.errNum != kUnknownService) throw;
            FR_TRACE(u"FSFactoryListener_impl::GetNewServiceHelper: Asking for Velmora filestore from server %1:%2...\n",
                     group, serverName);
            object = entry.factory->newService(PLX_Char_Services::PLXfs_IFileStoreVelmora,
                                               PLX_Char_Services::EmptyString);
        }
        if (CORBA::is_nil(object.in())) throw FRException(4, 46614, serverName);
        if (CORBA::is_nil(m_orb.in())) throw FRException(1, 46605, serverName);
        Broker::SetReferenceCallTimeOut(object.in(), m_clientTimeOutMs);
        TRVN_TRVNfs_FileStore_var store = TRVN_TRVNfs_FileStore::_narrow(object.in());
        if (CORBA::is_nil(store.in())) {
            FR_TRACE("FSFactoryListener_impl::GetNewService: Cannot narrow object got from server\n");
            throw FRException(4, 46614, serverName);
        }
        Broker::SetReferenceCallTimeOut(store.in(), m_clientTimeOutMs);
        entry.fileStore = store._retn();
        return true;
    } catch (const ImplServ_TRVNFactory::connection_failure& e) {
        FR_TRACE(u"Cannot connect to factory: %1\n", SWCharString(Broker::FromCorbaWString(e.reason.in())));
        return false;
    } catch (const CORBA::SystemException& e) {
        FR_TRACE(u"Server communication problem: %1", Text(e));
        return false;
    } catch (const FRException&) {
        throw;
    } catch (...) {
        FR_ASSERT("false", "FSFactoryListener_impl::GetNewServiceHelper: Unknown exception");
        throw FRException(1, 46606);
    }
}

void FSFactoryListener_impl::GetNewOrRenewService(const SWCharString& group, FRSKey& key, FRSEntry*& entry) {
    auto g = m_table.find(group);
    if (g == m_table.end()) {
        FR_ASSERT("false", "FSFactoryListener_impl::GetNewOrRenewService: Already made sure it is up.  But now not found in map!");
        throw FRException(1, 46605, group);
    }
    StartTimes::iterator t;
    Servers::iterator s;
    if (!ChooseServer(g, t, s)) {
        FR_ASSERT("false", "FSFactoryListener_impl::FirstFRS: There is no first FRS!");
        throw FRException(1, 46605, group);
    }
    key.group = group;
    key.startTime = t->first;
    key.serverName = s->first;
    for (;;) {
        if (!CORBA::is_nil(s->second.fileStore.in()) || GetNewServiceHelper(group, s->first, s->second)) {
            entry = &s->second;
            return;
        }
        if (!NextServer(key, g, t, s)) throw FRException(3, 46605, group);
    }
}

void FSFactoryListener_impl::GetFileStore(const SWCharString& group, FRSProp& prop) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!IsServerUp(group)) {
        FR_TRACE(u"No server %1 in map.\n", group);
        throw FRException(3, 46603, group);
    }
    FRSKey key;
    FRSEntry* entry = nullptr;
    GetNewOrRenewService(group, key, entry);
    prop.proxy = TRVN_TRVNfs_FileStore::_duplicate(entry->fileStore.in());
    prop.startTime = key.startTime;
    prop.serverName = key.serverName;
}

TRVN_TRVNfs_FileStore_ptr FSFactoryListener_impl::GetFileStoreReference(const SWCharString& group) {
    FRSProp prop;
    GetFileStore(group, prop);
    return prop.proxy._retn();
}
