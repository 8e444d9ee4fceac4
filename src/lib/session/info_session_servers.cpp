// The servers of a session's CMS: the list of those it reports alive, asked
// for at most every 100 seconds unless forced or a name is missing, and one
// CServer per server name while the server's reference stays the same.
#include <new>

#include "kestrel/sassert.h"
#include "plxhelper/communication_error.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "session/collection_detach_guard.h"
#include "session/info_session.h"
#include "session/session_log.h"
#include "session/session_manager.h"
#include "session/wire_call_failure.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::SIMessageParams;

namespace {

// Properties of a server object.
constexpr unsigned int kPropName = 3;           // string
constexpr unsigned int kPropServerIOR = 236;    // string
constexpr unsigned int kPropServerAlive = 237;  // long, not 0: alive
// Room for the session URI that opens a query in the user's own connection.
constexpr int kServiceURIChars = 1024;
// The first version whose server query runs in the CMS's shared connection.
constexpr int32_t kSharedQueryVersion = 1200;

void Assert(const char* text, int line, const SWCharString& message = SWCharString()) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(SWCharString(__FILE__), line, SWCharString(text), message);
}

SIMessageParams OneParam(const SWCharString& text) {
    SIMessageParams params;
    params.Add(text);
    return params;
}

// A missing property reads as empty text, so callers need no separate check.
SWCharString Text(const CInfoWireObjectPtr& object, unsigned int id) {
    SWCharString value;
    if (!object->GetPropString(id, value)) value.clear();
    return value;
}

}  // namespace

// The refresh time starts at 0, so with the system clock the first call finds the list stale. A
// list read at second 1000 is fresh up to 1099 and stale from 1100. The lock covers just the read
// of the time, so callers must not rely on the answer still holding when they act on it.
bool CInfoSession::ServerListIsStale() {
    int64_t refreshed = 0;
    {
        CS_Lock lock(m_serverInfoLock);
        refreshed = m_refreshTime;
    }
    // A clock set back leaves the list fresh.
    return m_clock() - refreshed >= kServerListFreshSeconds;
}

// The caller holds m_serverInfoLock. Each reference is released in a try block of its own, so that
// a failure on one server does not keep the rest from being released. Exceptions are caught here
// because the session's destructor runs this code too.
void CInfoSession::EmptyServerInfoMap() {
    try {
        for (auto& entry : m_serverInfoMap) {
            try {
                entry.second.server = CORBA::Object::_nil();
            } catch (const CORBA::SystemException& e) {
                Assert("false", __LINE__,
                       SWCharString(u"EmptyServerInfoMap CORBA_release: error type = ") + SWCharString(e._name()) +
                           u" Reason = " + SWCharString(e.NP_minorString() ? e.NP_minorString() : ""));
            } catch (const CORBA::Exception& e) {
                Assert("false", __LINE__,
                       SWCharString(u"EmptyServerInfoMap CORBA_release: error type = ") + SWCharString(e._name()));
            } catch (...) {
                SESSION_TRACE("Unknown exception has occurred when EmptyServerInfoMap");
            }
        }
        m_serverInfoMap.RemoveAll();
    } catch (...) {
        SESSION_TRACE("Unknown exception has occurred");
    }
}

// Rebuilds the list from nothing under m_serverInfoLock, which is held during the whole query:
// other threads wait for the CMS's answer instead of seeing a half-filled map. The callers must
// not hold that lock already when they get here; FindServer and GetServerNames both let go of it
// first.
void CInfoSession::RefreshCachedServers() {
    using namespace Plxlibhelper400;
    CS_Lock lock(m_serverInfoLock);
    EmptyServerInfoMap();
    const SWCharString properties =
        SWCharString(WP_SI_NAME_W) + u"," + WP_SI_SERVER_IOR_W + u"," + WP_SI_SERVER_IS_ALIVE_W;
    // An older CMS answers the query only in a connection of the user's own.
    SWCharString token;
    if (m_version < kSharedQueryVersion) {
        char16_t uri[kServiceURIChars];
        // A URI that does not fit leaves the token empty, and the query is then made without one.
        if (GetServiceURI(uri, kServiceURIChars)) token = SWCharString(uri);
    }
    try {
        CInfoCollectionPtr collection;
        // The guard refers to the pointer, not to its present null value, so it sees the
        // collection that the query stores there. Declared after the pointer, it is destroyed
        // before it and can still reach the collection, also when an exception leaves the block.
        const CollectionDetachGuard detach(collection);
        if (m_sessionMgr->QueryAPSNameSpace(m_apsName, properties, token, SWCharString(), collection, false)) {
            for (CInfoCollectionIterator it = collection->GetIterator(); !it.m_bAtEnd; it.PostIncrement()) {
                const CInfoWireObjectPtr object = it.GetCurrent();
                const SWCharString name = Text(object, kPropName);
                int32_t alive = 0;
                // A server that does not report the property counts as not alive.
                if (!object->GetPropLong(kPropServerAlive, alive)) alive = 0;
                SESSION_TRACE(u"Server:%1, Alive: %2", name, static_cast<int32_t>(alive));
                if (!alive) continue;
                try {
                    ServerInfo info;
                    info.objectId = object->GetObjectId();
                    // A reference text that cannot be turned into an object costs only this
                    // server: the handlers below report it and the loop goes on with the next. The
                    // map stores a copy of info, which holds a reference of its own.
                    info.server = m_sessionMgr->StringToObject(Text(object, kPropServerIOR));
                    // Two servers of one name: the first stays.
                    if (!m_serverInfoMap.emplace(SWCharStringCI(name), info).second) Assert("q.second", __LINE__);
                } catch (const CORBA::SystemException& se) {
                    GenericClientException e;
                    MapCORBASystemException(se, e, __FILE__, __LINE__);
                    Assert("false", __LINE__,
                           u"Server is unreachable from WCS/SDK : " + name + u" Reason : " + e.get_Reason());
                }
            }
        }
        // The time is set after the loop, so a query that throws does not make the list count as
        // fresh.
        m_refreshTime = m_clock();
    } catch (const GenericClientException& e) {
        if (IsCommunicationError(e))
            SESSION_TRACE(u"CInfoSession::RefreshCachedServers - the aps factory reference is invalid. "
                          u"Error: %1. Detail: %2",
                          e.get_Reason(), e.get_Detail());
        else
            SESSION_TRACE(u"Error: %1. Detail: %2", e.get_Reason(), e.get_Detail());
        // The original exception goes on unchanged, so the caller can still tell a lost CMS, which
        // calls for a fail-over, from other errors by its code.
        throw;
    } catch (...) {
        SESSION_TRACE("CInfoSession::RefreshCachedServers - unknown error while querying the APS.");
        // Failures of other types become a GenericClientException, so callers of a refresh have
        // one exception type to handle.
        THROW_GENERIC_CLIENT_EXCEPTION(E_FAIL, 42177, SIMessageParams(), u"Failed to query for APS name space.");
    }
}

// Asks the CMS at most once per call. A forced or stale list is refreshed before the first lookup;
// a fresh one is searched first and refreshed only if the name is missing, as the server may have
// started since. For example, with a list 20 seconds old a known name costs no query and an
// unknown one costs exactly one.
CORBA::Object_ptr CInfoSession::FindServer(const SWCharString& name, uint32_t& objectId, bool force) {
    bool refreshed = false;
    if (force || ServerListIsStale()) {
        RefreshCachedServers();
        refreshed = true;
    }
    for (;;) {
        {
            CS_Lock lock(m_serverInfoLock);
            if (const ServerInfo* info = m_serverInfoMap.Lookup(SWCharStringCI(name))) {
                objectId = info->objectId;
                // The duplicate is made while the lock is held, since a refresh in another thread
                // could otherwise release the reference first. The caller must release it.
                return CORBA::Object::_duplicate(info->server.in());
            }
        }
        if (refreshed) break;
        RefreshCachedServers();
        refreshed = true;
    }
    // objectId keeps the caller's value in this case; the nil result is what tells that nothing
    // was found.
    SESSION_TRACE(u"Cannot find server %1 or server is not alive", name);
    return CORBA::Object::_nil();
}

void CInfoSession::GetServerNames(Kestrel400::SIArray<SWCharString>& names) {
    names.RemoveAll();
    {
        CS_Lock lock(m_serverInfoLock);
        // The size of the old list serves as an estimate for the new one; Add still works if there
        // are more servers.
        names.reserve(m_serverInfoMap.size());
    }
    // The lock above has ended with its block, because both of these calls take it themselves.
    if (ServerListIsStale()) RefreshCachedServers();
    CS_Lock lock(m_serverInfoLock);
    // The map is ordered by its case-insensitive key, which gives the names their promised order
    // without a sort.
    for (const auto& entry : m_serverInfoMap) names.Add(entry.first);
}

// Finds the live reference first and only then consults the cache, so a server that has stopped is
// reported as an error even if a CServer for it is still cached. The lock on the cache is held
// from the lookup to the insertion, so two threads that ask for one name share a single CServer.
CServerPtr CInfoSession::GetServerFromName(const SWCharString& name, bool forceRefresh) {
    try {
        uint32_t objectId = 0;
        CORBA::Object_var found = FindServer(name, objectId, forceRefresh);
        if (CORBA::is_nil(found.in())) {
            SESSION_TRACE(u"GetServerFromName() cannot find server %1 or server is not alive", name);
            THROW_GENERIC_CLIENT_EXCEPTION(E_INVALIDARG, 42176, OneParam(name),
                                           u"The server specified is not found or is not alive");
        }
        const SWCharString foundIOR = m_sessionMgr->ObjectToString(found.in());
        CS_Lock lock(m_serverCacheLock);
        if (CServerPtr* cached = m_serverCache.Lookup(SWCharStringCI(name))) {
            ImplServ_TRVNFactory_var pointer = (*cached)->GetServerPointer();
            // The references are compared in their text form; equal text means the server is still
            // the one the cached object was made for.
            if (m_sessionMgr->ObjectToString(pointer.in()).toUTF8() == foundIOR.toUTF8()) return *cached;
            // The server was started again: its old object goes.
            m_serverCache.RemoveKey(SWCharStringCI(name));
        }
        // The last dot counts, because the name before it may have dots of its own:
        // "boe1.corp.pageserver" has the kind "pageserver". A name without a dot never enters the
        // cache, as this check comes before the insertion.
        const SWCharString::size_type dot = name.rfind(u'.');
        if (dot == SWCharString::npos)
            THROW_GENERIC_CLIENT_EXCEPTION(E_INVALIDARG, 42176, OneParam(name),
                                           u"name format is incorrect for the server");
        CServerPtr server(new (std::nothrow) CServer(m_sessionMgr.get()));
        if (!server)
            THROW_GENERIC_CLIENT_EXCEPTION(static_cast<HRESULT>(0x8007000Eu), 42502, SIMessageParams(),
                                           u"Out of Memory");
        // The CMS lists it as a server: its factory is not asked for its type.
        ImplServ_TRVNFactory_var factory = ImplServ_TRVNFactory::_unchecked_narrow(found.in());
        // The URI stays empty here; the constructor of the session gives one only to the server
        // that stands for the CMS itself.
        server->Init(name, name.substr(dot + 1), static_cast<int32_t>(objectId), factory.in(), SWCharString());
        if (!m_serverCache.emplace(SWCharStringCI(name), server).second) Assert("q.second", __LINE__);
        return server;
    } catch (...) {
        // The exceptions thrown above on purpose come through here as well as those of the broker
        // and the query.
        MapCaughtWireException(__FILE__, __LINE__);
    }
}
