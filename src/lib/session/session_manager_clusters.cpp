// The session manager's names and clusters: turning a CMS or "@cluster" name
// into the ordered list of CMS names to try, asking a CMS for the registered
// CMS server objects, starting from the persisted member list, taking failed
// CMSs out of service, the session counts and system information of clusters.
#include <omniORB4/CORBA.h>

#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"
#include "plxhelper/communication_error.h"
#include "plxhelper/cluster_cache.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/property_names.h"
#include "plxhelper/service_names.h"
#include "plxhelper/verify_aps_connection.h"
#include "session/cluster_info.h"
#include "session/cms_names.h"
#include "session/collection_detach_guard.h"
#include "session/session_log.h"
#include "session/session_manager.h"

using Kestrel400::CS_Lock;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::SIMessageParams;

namespace {

// Code of the general failures thrown here. No handler in this file tests for it, unlike the three
// below, which each steer a handler.
constexpr HRESULT kFailure = static_cast<HRESULT>(0x80042A01);
// Must stay distinct from kFailure: GetApsListFromNS lets this code through unchanged, while other
// library errors are rewritten and may take the CMS out of service.
constexpr HRESULT kWrongCluster = static_cast<HRESULT>(0x80042A79);
constexpr HRESULT kQueryRefused = static_cast<HRESULT>(0x80041E01);
constexpr HRESULT kStaleService = static_cast<HRESULT>(0x80040813);

// Does nothing unless asserting is switched on, and callers run on afterwards, so they still need
// their own return. The line is a parameter because __LINE__ in here would name this helper.
void Assert(const char* text, int line, const SWCharString& message = SWCharString()) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(SWCharString(__FILE__), line, SWCharString(text), message);
}

SIMessageParams Params(std::initializer_list<SWCharString> values) {
    SIMessageParams params;
    for (const SWCharString& v : values) params.Add(v);
    return params;
}

// A property that cannot be read gives an empty string, so callers have one case to test; the
// clear drops anything a failed read may have left.
SWCharString Text(const CInfoWireObjectPtr& object, unsigned int id) {
    SWCharString value;
    if (!object->GetProperty(id, value)) value.clear();
    return value;
}

// The flag is accepted as a number or as a bool. A missing property, or a value of another type,
// counts as not alive.
bool IsAlive(const CInfoWireObjectPtr& object) {
    Plxlibhelper400::CWireValue value;
    uint32_t flags = 0;
    if (!object->GetProperty(Plxlibhelper400::WP_SI_SERVER_IS_ALIVE_ID, value, flags)) return false;
    if (const int32_t* number = value.longValue()) return *number != 0;
    if (const bool* flag = value.boolValue()) return *flag;
    return false;
}

}  // namespace

int CInfoSessionManager::GetClusterCount() {
    CS_Lock lock(m_Lock);
    return m_Clusters.GetCount();
}

// Gives an empty pointer for an unknown cluster. The lock covers the lookup, not what the caller
// then does with the record.
CInfoSessionManager::ClusterInfoPtr CInfoSessionManager::FindCluster(const SWCharStringCI& clusterName) {
    CS_Lock lock(m_Lock);
    ClusterInfoPtr record;
    m_Clusters.Lookup(clusterName, record);
    return record;
}

// There are three answers: false means the CMS has not been recorded, true with a name gives its
// cluster, and true with an empty name means it was recorded as belonging to none.
bool CInfoSessionManager::FindClusterOfAPS(const SWCharStringCI& cms, SWCharStringCI& clusterName) {
    CS_Lock lock(m_Lock);
    return m_APSToCluster.Lookup(cms, clusterName);
}

void CInfoSessionManager::StoreCluster(const ClusterInfoPtr& record) {
    CS_Lock lock(m_Lock);
    m_Clusters.SetAt(record->GetClusterName(), record);
}

// name is read and written: a CMS name goes in and its cluster name comes out, or an empty string
// if it has none. With cms1 recorded under @prod, name becomes @prod and list receives that
// cluster's members. Memory is tried first, then a CMS, then the persisted list.
bool CInfoSessionManager::GetApsNameFromCluster(SWCharStringCI& name, CMSList& list) {
    if (!SessionNames::IsClusterName(name)) {
        // The copy is needed because the lookup and the query below write their result into name.
        const SWCharStringCI cms = name;
        name.clear();
        bool found = false;
        {
            // The lock ends with this block, before the query that may wait on a remote CMS.
            CS_Lock lock(m_Lock);
            found = m_APSToCluster.Lookup(cms, name);
        }
        if (!found) {
            try {
                ClusterInfoPtr record;
                SWCharStringCI connected;
                GetApsListFromNS(cms, cms, name, record, connected, false);
                list.RemoveAll();
                // Without a cluster there is no member list, so the CMS that answered becomes the
                // single entry.
                if (name.isEmpty() || !record)
                    list.Add(connected);
                else
                    record->GetApsList(list);
            } catch (const GenericClientException&) {
                // The persisted list is the second chance. If it holds nothing usable, the bare
                // throw passes on the error of the direct attempt; ConnectFromRegistry may instead
                // throw the error of a member it tried.
                if (!ConnectFromRegistry(cms, cms, name, list)) throw;
            }
            return true;
        }
        // Recorded without a cluster: the CMS stands for itself and nobody is asked.
        if (name.isEmpty()) {
            list.RemoveAll();
            list.Add(cms);
            return true;
        }
    }
    // From here on name is a cluster name, either as passed in or as found through the CMS.
    ClusterInfoPtr record = FindCluster(name);
    if (record && record->IsFresh()) {
        record->GetApsList(list);
        return true;
    }
    // A stale record still knows members to ask. When none of them answers, the call fails here
    // and does not go on to the persisted list.
    if (record) {
        if (!RefreshCluster(record, list, false))
            THROW_GENERIC_CLIENT_EXCEPTION(kFailure, 48068, Params({record->GetClusterName()}),
                                           u"Could not connect to cluster member to retrieve APS names");
        // A record that is not fresh even after the refresh falls through to the persisted list.
        if (record->IsFresh()) {
            record->GetApsList(list);
            return true;
        }
    }
    SESSION_TRACE(u"CInfoSessionManager::GetApsNameFromCluster: First time we connect to cluster %1. Have to "
                  u"figure out the list of APSes from the registry",
                  name);
    // ConnectFromRegistry takes its first two names by reference and overwrites the third. Passing
    // name for all of them would change the key during the call.
    const SWCharStringCI requested = name;
    if (!ConnectFromRegistry(requested, requested, name, list))
        THROW_GENERIC_CLIENT_EXCEPTION(kFailure, 48069, Params({requested}), u"Invalid cache information");
    return true;
}

// Asks one CMS for the members and records the answer. clusterName is read and written: the
// caller's value survives if no object names a cluster. record is set when there is a cluster and
// otherwise left as passed. requested is what the answer is checked against, which may differ from
// cms when a member is asked on behalf of its cluster.
void CInfoSessionManager::GetApsListFromNS(const SWCharStringCI& cms, const SWCharStringCI& requested,
                                           SWCharStringCI& clusterName, ClusterInfoPtr& record,
                                           SWCharStringCI& connected, bool force) {
    using namespace Plxlibhelper400;
    // The inner try rewrites library errors into one message; the outer one lets these pass and
    // maps CORBA exceptions, which the inner handler does not catch.
    try {
        try {
            const bool sameCMS = record && record->IsConnectedTo(cms);
            const SWCharString properties = SWCharString(WP_SI_SERVER_NAME_W) + u"," + WP_SI_CLUSTER_NAME_W + u"," +
                                            WP_SI_SERVER_IS_ALIVE_W + u"," + WP_SI_SERVER_IOR_W + u"," +
                                            WP_SI_SYSTEM_INFO_W;
            CInfoCollectionPtr collection;
            // Declared after collection, so it is destroyed first, while the pointer still exists.
            const CollectionDetachGuard detach(collection);
            if (!QueryAPSNameSpace(cms, properties, SWCharString(), NativeChar_Services::PLX_APSServer, collection,
                                   true)) {
                SESSION_TRACE("Error executing query to retrieve cluster members\n");
                // The record is touched and stored only if the CMS that failed is the one it is
                // connected to. The call throws either way.
                if (sameCMS) {
                    record->Touch();
                    StoreCluster(record);
                }
                // The handler below catches this too, so callers see message 48074 with this
                // error's reason as its parameter.
                THROW_GENERIC_CLIENT_EXCEPTION(
                    kFailure, 48067, Params({cms}),
                    u"Cannot retrieve cluster members from APS. Information is not cached locally either.");
            }

            // The cluster the CMS reports, from the first object that names one.
            bool mismatch = false;
            SWCharString systemInfo;
            for (CInfoCollectionIterator it = collection->GetIterator(); !it.m_bAtEnd; it.PostIncrement()) {
                const CInfoWireObjectPtr object = it.GetCurrent();
                SWCharString reported;
                if (!object->GetProperty(WP_SI_CLUSTER_NAME_ID, reported)) continue;
                // Cluster names are kept with the leading @, so a reported prod becomes @prod and
                // matches the map keys and the requested name.
                if (!SessionNames::IsClusterName(reported)) reported = u"@" + reported;
                clusterName = reported;
                // Only a requested cluster name is compared here, ignoring case: @PROD matches
                // @prod. A plain CMS name is left to VerifyAPSConnection.
                mismatch = SessionNames::IsClusterName(requested) && !requested.equalsNoCase(reported);
                if (!mismatch) systemInfo = object->MakeURLW();
                // Reached only for an object that names a cluster; those without the property were
                // skipped above.
                break;
            }

            ActiveMembers active;
            SIArray<SWCharStringCI> inactive;
            // Holds each usable member, alive or dead, for the check and the CMS map. The two
            // lists above are filled only when there is a cluster.
            APSMemberIORMap work;
            for (CInfoCollectionIterator it = collection->GetIterator(); !it.m_bAtEnd; it.PostIncrement()) {
                const CInfoWireObjectPtr object = it.GetCurrent();
                const SWCharString member = Text(object, WP_SI_SERVER_NAME_ID);
                const SWCharString ior = Text(object, WP_SI_SERVER_IOR_ID);
                if (member.isEmpty() || ior.isEmpty()) continue;
                try {
                    // The conversion is done just to see whether it throws; the reference is
                    // released at once. Without a broker the test is skipped.
                    if (!CORBA::is_nil(m_iORB)) CORBA::Object_var reference = m_iORB->string_to_object(ior.toUTF8().c_str());
                } catch (const CORBA::SystemException&) {
                    // an IOR this broker cannot read names no member it can reach
                    SESSION_TRACE("The ior can't be converted to an object under the current communication protocol");
                    continue;
                }
                // Comes before the cluster test so that a CMS without a cluster is still verified
                // and recorded.
                work.SetAt(member, ior.toUTF8());
                if (clusterName.isEmpty()) continue;
                if (IsAlive(object)) {
                    SESSION_TRACE(u"CInfoSessionManager::GetApsListFromNS: APS %1 is alive.  Adding to active members",
                                  member);
                    active.Add(member);
                } else if (inactive.Find(member) < 0 && !active.Contains(member)) {
                    SESSION_TRACE(u"CInfoSessionManager::GetApsListFromNS: APS %1 is dead.  Adding to inactive members",
                                  member);
                    inactive.Add(member);
                }
            }
            // A member reported both alive and dead counts as alive.
            for (int i = inactive.GetSize() - 1; i >= 0; --i)
                if (active.Contains(inactive.GetAt(i))) inactive.RemoveAt(i);

            // Runs before anything is stored, so an answer from the wrong cluster leaves both maps
            // as they were.
            if (mismatch || !VerifyAPSConnection(requested, clusterName, work)) {
                SESSION_TRACE(u"CInfoSessionManager::GetApsListFromNS(): The connected aps/cluster %1 doesn't match the "
                              u"requested connection to %2\n",
                              clusterName.isEmpty() ? SWCharString(cms) : SWCharString(clusterName), requested);
                SWCharString members;
                for (const auto& entry : work) {
                    if (!members.isEmpty()) members += u", ";
                    members += entry.first;
                }
                SWCharString shown = clusterName;
                // Cluster @prod with members a and b is shown as @prod(a, b); without a cluster
                // just a, b is shown.
                if (!members.isEmpty()) shown = clusterName.isEmpty() ? members : shown + u"(" + members + u")";
                const SWCharString filled = Kestrel400::SResManager::FillMessage(
                    Kestrel400::SResManager::LoadStringW(48070), Params({cms, shown}));
                THROW_GENERIC_CLIENT_EXCEPTION(kWrongCluster, 33000, Params({filled}),
                                               u"Members returned by APS do not include itself. Wrong cluster");
            }

            // Held to the end of the try block, so the CMS map and the cluster map change
            // together. The query itself ran before this lock was taken.
            CS_Lock lock(m_Lock);
            for (const auto& entry : work) m_APSToCluster.SetAt(entry.first, clusterName);
            // The name as asked may be spelled differently from the reported ones; recording it
            // lets the next call with it succeed without a query. An empty cluster name is stored
            // too and means no cluster.
            m_APSToCluster.SetAt(requested, clusterName);
            if (!clusterName.isEmpty()) {
                ClusterInfoPtr stored;
                m_Clusters.Lookup(clusterName, stored);
                // Another thread may have refreshed the record while this query ran. Unless
                // forced, that fresh record wins and this answer's member lists are dropped.
                if (!force && stored && stored->IsFresh()) {
                    record = stored;
                } else {
                    // An existing stale record is updated in place; a new one is made only for a
                    // cluster not yet in the map.
                    if (!stored) stored = ClusterInfoPtr(new ClusterInfo(&m_ClusterCacheManager, m_RandomStart, m_Ticks));
                    stored->SetMembers(clusterName, active, inactive);
                    stored->SetConnectedCMS(cms);
                    stored->SetRequestedName(requested);
                    stored->SetSystemInfo(systemInfo);
                    m_Clusters.SetAt(clusterName, stored);
                    record = stored;
                }
            }
            // Set last, so a caller's value changes only on success.
            connected = cms;
        } catch (const GenericClientException& e) {
            if (e.get_ErrorCode() == kWrongCluster) throw;
            if (Plxlibhelper400::IsCommunicationError(e)) {
                SESSION_TRACE("the aps factory reference is invalid\n");
                // Done before the error is rewritten, while its kind can still be tested.
                // clusterName may be empty here; InvalidateAPS then looks it up by the CMS.
                InvalidateAPS(clusterName, cms, true);
            }
            SESSION_TRACE(u"Unable to get cluster members. Reason : %1  Details : %2\n", e.get_Reason(), e.get_Detail());
            THROW_GENERIC_CLIENT_EXCEPTION(
                kFailure, 48074, Params({e.get_Reason()}),
                u"Cannot retrieve cluster members from APS. Information is not cached locally either.");
        }
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::SystemException& e) {
        // The handlers run from special to general: CORBA::Exception is the base of the system and
        // user exceptions and would swallow them if it stood first.
        Plxlibhelper400::MapThrowCORBASystem(e, __FILE__, __LINE__);
    } catch (const PLX_plx_abuse& e) {
        Plxlibhelper400::MapThrowServer(e, __FILE__, __LINE__);
    } catch (const CORBA::UserException& e) {
        Plxlibhelper400::MapThrowCORBAUser(e, __FILE__, __LINE__);
    } catch (const CORBA::Exception& e) {
        Plxlibhelper400::MapThrowCORBAException(e, __FILE__, __LINE__);
    } catch (...) {
        SESSION_TRACE("Unknown exception has occurred.");
        throw;
    }
}

// Returns false when there is no service, the query reports failure or nothing is found, so true
// guarantees at least one object. Other errors are thrown as library exceptions where they can be
// mapped.
bool CInfoSessionManager::QueryAPSNameSpace(const SWCharStringCI& cms, const SWCharString& properties,
                                            const SWCharString& token, const SWCharString& kind,
                                            CInfoCollectionPtr& collection, bool includeCMS) {
    using namespace Plxlibhelper400;
    try {
        // Only a stale service uses up an attempt. A refused query is repeated without counting,
        // but just once, since includeCMS is then off; that makes three queries at most.
        for (int attempt = 0; attempt < 2;) {
            APSObjectsPtr objects;
            GetAPSObjects(objects, cms, true);
            CRuduZadarPtr ruduZadar;
            if (!objects || !objects->GetRuduZadar(token, ruduZadar) || !ruduZadar) return false;
            collection = ruduZadar->NewCollection();
            if (!collection) {
                Assert("false", __LINE__);
                return false;
            }
            SWCharString condition = SWCharString(WP_SI_PARENTID_W) + u" = " + u"16";
            // A kind containing a percent sign is matched as a pattern, any other by equality, and
            // an empty kind adds no test.
            if (kind.find(u'%') != SWCharString::npos)
                condition += SWCharString(u" AND ") + WP_SI_SERVER_KIND_W + u" LIKE '" + kind + u"'";
            else if (!kind.isEmpty())
                condition += SWCharString(u" AND ") + WP_SI_SERVER_KIND_W + u" = '" + kind + u"'";
            // Joined by OR outside the parentheses, so neither the parent test nor the kind test
            // applies to the extra object.
            if (includeCMS) condition = u"(" + condition + u") OR SI_ID = " + u"4";
            const SWCharString query = u"SELECT " + properties + u" FROM CI_SYSTEMOBJS WHERE " + condition;
            try {
                return ruduZadar->Query(0, query, collection) && collection->GetValidSize() > 0;
            } catch (const GenericClientException& e) {
                // Asks again without the OR clause; the includeCMS test keeps a second refusal
                // from looping and sends it on as an error.
                if (e.get_ErrorCode() == kQueryRefused && includeCMS) {
                    includeCMS = false;
                    continue;
                }
                if (e.get_ErrorCode() == kStaleService) {
                    // The held service is dropped before the next round asks for one. If the
                    // second attempt is stale as well, the loop ends and the result is false, not
                    // an exception.
                    objects->ResetRuduZadar();
                    ++attempt;
                    continue;
                }
                SESSION_TRACE("CInfoSessionManager:: the aps factory reference is invalid\n");
                throw;
            } catch (...) {
                SESSION_TRACE(u"\"%1\" query failed to retrieve cluster members.\n", query);
                throw;
            }
        }
        return false;
    } catch (const CORBA::SystemException& se) {
        GenericClientException e;
        MapCORBASystemException(se, e, __FILE__, __LINE__);
        // An exception thrown from one handler does not reach its sibling below, so InvalidateAPS
        // is not called here; GetApsListFromNS makes its own communication test on what arrives.
        ThrowGenericClientException(e, __FILE__, __LINE__);
    } catch (const CORBA::Exception& ce) {
        MapThrowCORBAException(ce, __FILE__, __LINE__);
    } catch (const GenericClientException& e) {
        if (Plxlibhelper400::IsCommunicationError(e)) {
            SESSION_TRACE("CInfoSessionManager:: the aps factory reference is invalid");
            InvalidateAPS(SWCharStringCI(), cms, true);
        }
        throw;
    } catch (...) {
        SESSION_TRACE("Unknown exception has occurred when QueryAPSNameSpace");
        throw;
    }
}

// Asks the record's members in order until one answers. record may then point to another object,
// and list is filled from it. False means no member answered, which includes an empty member list.
bool CInfoSessionManager::RefreshCluster(ClusterInfoPtr& record, CMSList& list, bool force) {
    if (!record) {
        Assert("record", __LINE__);
        return false;
    }
    if (!force && record->IsFresh()) {
        record->GetApsList(list);
        return true;
    }
    // The loop works on a copy because GetApsListFromNS may change or replace the record the names
    // came from.
    CMSList members;
    record->GetApsList(members);
    const SWCharStringCI requested = record->GetRequestedName();
    for (const SWCharString& member : members) {
        try {
            // Set afresh for each member, so a name reported by a failed attempt does not carry
            // over to the next one.
            SWCharStringCI clusterName = record->GetClusterName();
            SWCharStringCI connected;
            GetApsListFromNS(member, requested, clusterName, record, connected, force);
            record->GetApsList(list);
            return true;
        } catch (const GenericClientException& e) {
            // Any library error, a wrong cluster included, just moves on to the next member.
            SESSION_TRACE(u"Unable to connect to %1, %2", member, e.get_Reason());
        }
    }
    return false;
}

// requested is the key into the persisted list, while name is what each answer is verified
// against. False means nothing was cached, or the candidates gave neither a record nor an error.
bool CInfoSessionManager::ConnectFromRegistry(const SWCharStringCI& requested, const SWCharStringCI& name,
                                              SWCharStringCI& clusterName, CMSList& list) {
    SWCharString text, cached;
    try {
        if (!m_ClusterCacheManager.GetCachedMembers(requested, text, cached) || text.isEmpty()) return false;
    } catch (const Plxlibhelper400::MultiClusterException&) {
        THROW_GENERIC_CLIENT_EXCEPTION(kFailure, 49964, SIMessageParams(),
                                       u"APSname matches multiple clusters in registry");
    }
    // Starts from the cached cluster name, which stands if the CMS asked reports none.
    clusterName = cached;
    bool failed = false;
    GenericClientException last;
    for (const SWCharString& candidate : SessionNames::MembersFromCacheText(text)) {
        try {
            ClusterInfoPtr record;
            SWCharStringCI connected;
            GetApsListFromNS(candidate, name, clusterName, record, connected, false);
            // No record means the candidate belongs to no cluster, so the next one is tried.
            if (record) {
                record->GetApsList(list);
                return true;
            }
        } catch (const GenericClientException& e) {
            SESSION_TRACE(u"Unable to connect to %1, %2", candidate, e.get_Reason());
            last = e;
            failed = true;
        }
    }
    // Each handler has ended by now, so a kept copy is thrown: the error of the last candidate
    // that failed.
    if (failed) throw last;
    return false;
}

// Moves the requested CMS to the front and keeps the order of the rest: a, b, c with c requested
// becomes c, a, b. A name not in the list changes nothing.
void CInfoSessionManager::PutRequestedCMSFirst(const SWCharString& requested, CMSList& list) {
    SESSION_TRACE(u"apsArray size: %1", static_cast<int32_t>(list.GetSize()));
    if (list.IsEmpty()) return;
    const SWCharStringCI key = SessionNames::ShortCMSKey(requested);
    if (key == SessionNames::ShortCMSKey(list.GetAt(0))) return;
    for (int i = 1; i < list.GetSize(); ++i) {
        if (key == SessionNames::ShortCMSKey(list.GetAt(i))) {
            // The entry returns in the caller's spelling, not the list's. The loop must end here
            // because the indexes have shifted.
            list.RemoveAt(i);
            list.InsertAt(0, requested);
            return;
        }
    }
}

// Drops the connection objects of the CMS and tells its cluster, all under one lock. The entry in
// the CMS map stays, so the name still leads to its cluster afterwards.
void CInfoSessionManager::InvalidateAPS(const SWCharStringCI& clusterName, const SWCharStringCI& cms,
                                        bool markRuduZadar) {
    SESSION_TRACE(u"CInfoSessionManager::InvalidateAPS.  Invalidating APS %1", cms);
    CS_Lock lock(m_Lock);
    if (markRuduZadar) {
        // Must come before the removal below, since the objects are found by the CMS name. Library
        // errors are swallowed so that the removal still happens.
        try {
            APSObjectsPtr objects;
            m_APSObjects.GetAPSObjects(objects, cms, false);
            CRuduZadarPtr shared = objects ? objects->GetSharedRuduZadar() : CRuduZadarPtr();
            if (shared)
                shared->SetFreeOnRelease(false);
            else
                SESSION_TRACE("m_RuduZadar pointer is null");
        } catch (const GenericClientException&) {
            SESSION_TRACE("Caught exception when retrieving aps object");
        }
    }
    if (!m_APSObjects.IsMissing(cms)) {
        m_APSObjects.Remove(cms);
        SESSION_TRACE("CInfoSessionManager::InvalidateAPS: Removed factory from factory map");
    }
    // The cluster loses the member whether or not its connection objects were
    // still held: a CMS that could not be reached has none by now.
    SWCharStringCI cluster = clusterName;
    // The caller's cluster name takes precedence over the map. An unrecorded CMS, or one recorded
    // without a cluster, has no record to update.
    if (cluster.isEmpty() && !m_APSToCluster.Lookup(cms, cluster)) return;
    if (cluster.isEmpty()) return;
    ClusterInfoPtr record;
    if (m_Clusters.Lookup(cluster, record))
        record->InvalidateAPS(cms);
    else
        SESSION_TRACE(u"Cluster %1not found!", cluster);
}

// An unknown or empty cluster name is ignored. This Lookup returns a pointer to the map's own
// entry, so it may be used only while the lock is held.
void CInfoSessionManager::AddClusterSession(const SWCharStringCI& clusterName) {
    CS_Lock lock(m_Lock);
    if (ClusterInfoPtr* record = m_Clusters.Lookup(clusterName)) (*record)->CountSession(true);
}

void CInfoSessionManager::RemoveClusterSession(const SWCharStringCI& clusterName) {
    CS_Lock lock(m_Lock);
    if (ClusterInfoPtr* record = m_Clusters.Lookup(clusterName)) (*record)->CountSession(false);
}

// Returns the URL that GetApsListFromNS took from the first object naming the cluster, or an empty
// string for an unknown cluster.
void CInfoSessionManager::GetSystemInfo(SWCharString& info, const SWCharStringCI& clusterName) {
    CS_Lock lock(m_Lock);
    ClusterInfoPtr record;
    if (!m_Clusters.Lookup(clusterName, record)) {
        Assert("false", __LINE__);
        info.clear();
        return;
    }
    info = record->GetSystemInfo();
    // Only reported: the caller still receives the empty string.
    if (info.isEmpty()) Assert("!systemInfo.isEmpty()", __LINE__);
}

// Forced, so members are asked even when the record is fresh, and their answer replaces the stored
// data. If none answers, the false result is dropped and no error reaches the caller.
void CInfoSessionManager::RefreshSystemInfo(const SWCharStringCI& clusterName) {
    ClusterInfoPtr record = FindCluster(clusterName);
    if (!record) {
        Assert("false", __LINE__);
        return;
    }
    CMSList scratch;
    RefreshCluster(record, scratch, true);
}

// Holds the lock across the queries, and the methods called below take it again, so this relies on
// m_Lock letting its owning thread re-enter.
void CInfoSessionManager::RefreshStaleClusters() {
    CS_Lock lock(m_Lock);
    // Refreshing can store into m_Clusters, which must not change while it is being iterated;
    // hence the copied list.
    SIArray<ClusterInfoPtr> records;
    for (const auto& entry : m_Clusters) records.Add(entry.second);
    for (ClusterInfoPtr& record : records) {
        // Clusters not in use are left to go stale; GetApsNameFromCluster refreshes them when they
        // are next asked for.
        if (!record->InUse() || record->IsFresh()) continue;
        try {
            CMSList scratch;
            RefreshCluster(record, scratch, false);
        } catch (const GenericClientException& e) {
            // Caught inside the loop so that one cluster's failure does not keep the others from
            // being refreshed.
            Assert("false", __LINE__, e.get_Detail());
        }
    }
}
