/*
 * Runs the client side of the CMS's object service over CORBA: queries that fill a collection,
 * commits that send its changes in bounded requests, id and GUID reservations, and the lookup of
 * file repository locations. Initialize must succeed first, since it narrows the service to the
 * newest interface it answers; the other calls choose their wire form by that type or give up when
 * it is too old. Broker exceptions from queries, commits and reservations reach the caller as
 * GenericClientException. The file repository results are kept in members guarded by m_lock.
 */
#include "ruduzadar/ruduzadar.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/property_names.h"
#include "plxhelper/service_names.h"
#include "ruduzadar/ruduzadar_trace.h"
#include "tolv/jtc_adopt.h"

using Kestrel400::CS_Lock;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringConv;
using Plxlibhelper400::GenericClientException;

namespace {

constexpr size_t kCommitChunkLimitBytes = size_t{CRuduZadar::kCommitChunkLimitKB} * 1024;

// The sum of a query's counts. A server counts as it chooses (the whole
// result in the first answer, an order row counted with its batch), so a
// count that differs from its batch is traced, never trusted for reading.
class CQueryCount {
  public:
    void Add(CORBA::Long count, CORBA::ULong objects) {
        // The sign is tested first because the cast would turn a count of -1 into 4294967295. A
        // mismatch is only traced: the server's count, not the batch length, goes into the sum.
        if (count < 0 || static_cast<CORBA::ULong>(count) != objects)
            RZ_TRACE(1, "CRuduZadar::Query: the CMS counted %1 objects for a batch of %2\n", count, objects);
        m_Sum += count;
    }
    // The sum within the range of the result's type.
    CORBA::Long Value() const {
        // Counts are summed in 64 bits, so two batches counted as 2000000000 each give 4000000000,
        // which is returned as 2147483647 instead of wrapping to a negative number that Query
        // would take for a failure.
        return static_cast<CORBA::Long>(std::clamp<int64_t>(m_Sum, std::numeric_limits<CORBA::Long>::min(),
                                                            std::numeric_limits<CORBA::Long>::max()));
    }

  private:
    int64_t m_Sum = 0;
};

[[noreturn]] void RaiseEndlessCursorAt(const SWCharString& why, const char* file, int line) {
    const SWCharString text = SWCharString(u"The CMS's query cursor kept announcing more objects; reading ended ") + why;
    RZ_TRACE(1, "CRuduZadar::Query: %1\n", text);
    RaiseRuduZadarFailure(Plxlibhelper400::PLX_E_IMPLEMENTATION_LIMIT, text, file, line);
}
#define RaiseEndlessCursor(why) RaiseEndlessCursorAt((why), __FILE__, __LINE__)

// Maps the exception in flight: server and broker exceptions become
// GenericClientException with the given position; anything else goes on.
[[noreturn]] void RethrowMapped(const char* site, const char* file, int line) {
    // The bare throw raises the current exception again so that its type can be sorted here; call
    // this only from inside a catch block, as without an exception in flight it ends the process.
    // PLX_plx_abuse stands before the general UserException handler, which would otherwise take it
    // and skip the traced details.
    try {
        throw;
    } catch (const PLX_plx_abuse& e) {
        RZ_TRACE(0, SWCharString(site) + SWCharString(u" SI_info_abuse details: %1\n"),
                 SWCharString(Broker::FromCorbaWString(e.details.in())));
        Plxlibhelper400::MapThrowServer(e, file, line);
    } catch (const CORBA::SystemException& e) {
        RZ_TRACE(0, SWCharString(u"Corba System Exception occurred in ") + SWCharString(site) + u"\n");
        Plxlibhelper400::MapThrowCORBASystem(e, file, line);
    } catch (const CORBA::UserException& e) {
        Plxlibhelper400::MapThrowCORBAUser(e, file, line);
    } catch (const CORBA::Exception& e) {
        Plxlibhelper400::MapThrowCORBAException(e, file, line);
    }
}
#define RZ_RETHROW_MAPPED(site) RethrowMapped((site), __FILE__, __LINE__)

// A file repository URL: protocol "://" server ["/" path].
struct FRSUrl {
    SWCharString protocol;
    SWCharString server;
    SWCharString path;
    explicit FRSUrl(const SWCharString& text) {
        const SWCharString::size_type scheme = text.find(SWCharString(u"://"));
        if (scheme == SWCharString::npos) return;
        protocol = text.left(scheme);
        const SWCharString rest = text.substr(scheme + 3);
        const SWCharString::size_type slash = rest.find(u'/');
        server = slash == SWCharString::npos ? rest : rest.left(slash);
        path = slash == SWCharString::npos ? SWCharString() : rest.substr(slash);
    }
};

// Calls the cursor's free once when the reading ends, whatever the way.
template <class Iterator>
struct CursorRelease {
    // A nil cursor counts as already freed, so a result that came whole in its first batch makes
    // no further remote call.
    explicit CursorRelease(Iterator it) : iterator(it), freed(CORBA::is_nil(it)) {}
    CursorRelease(const CursorRelease&) = delete;
    CursorRelease& operator=(const CursorRelease&) = delete;
    Iterator iterator;
    bool freed;
    void Free() {
        if (freed) return;
        // Set before the remote call: if free throws, the destructor that runs during unwinding
        // does not try again.
        freed = true;
        iterator->free();
    }
    ~CursorRelease() {
        if (freed) return;
        // Reached on the way out of a failed read, where a second exception leaving the destructor
        // would terminate the process.
        try {
            iterator->free();
        } catch (...) {
            RZ_TRACE(0, "CRuduZadar: the cursor could not be freed after a failed read\n");
        }
    }
};

}  // namespace

ERuduZadarInterface RuduZadarGeneration(PLX_PLXi_RuduZadar_ptr reference) {
    if (CORBA::is_nil(reference)) return eNoRuduZadar;
    // Tested from newest to oldest because a newer reference also passes the casts for the older
    // interfaces.
    if (dynamic_cast<PLX_PLXi_RuduZadarEx4_ptr>(reference)) return eRuduZadarEx4;
    if (dynamic_cast<PLX_PLXi_RuduZadarEx3_ptr>(reference)) return eRuduZadarEx3;
    if (dynamic_cast<PLX_PLXi_RuduZadarEx2_ptr>(reference)) return eRuduZadarEx2;
    if (dynamic_cast<PLX_PLXi_RuduZadarEx_ptr>(reference)) return eRuduZadarEx;
    return eRuduZadar;
}

std::vector<CCommitChunk> PlanCommitChunks(const SIArray<int>& sizes) {
    std::vector<CCommitChunk> chunks;
    if (sizes.size() < 2) return chunks;
    const size_t records = sizes.size() - 1;
    const size_t total = static_cast<size_t>(std::max(sizes.back(), 0));
    // The integer divisions give 0 exactly when the total, the last entry of sizes, is below the
    // limit; such a commit goes out as one request.
    if (total / 1024 / CRuduZadar::kCommitChunkLimitKB == 0) {
        chunks.push_back({0, records});
        return chunks;
    }
    size_t first = 0;
    size_t sum = 0;
    for (size_t i = 0; i < records; ++i) {
        sum += static_cast<size_t>(std::max(sizes[i], 0));
        // A chunk closes with the record that brings it to the limit, so it may exceed the limit,
        // and a single large record is never split. With a limit of L and records of 0.6L, 0.6L
        // and 0.3L, the second brings the sum to 1.2L and closes {0, 2}; the third is left for the
        // tail {2, 3}.
        if (sum >= kCommitChunkLimitBytes) {
            chunks.push_back({first, i + 1});
            first = i + 1;
            sum = 0;
        }
    }
    // When the final record closed a chunk, first equals records and no empty request is planned.
    if (first < records) chunks.push_back({first, records});
    return chunks;
}

CRuduZadar::CRuduZadar() { Plxlibhelper400::CWireObject::InitializeStaticPropertyMap(); }

CRuduZadar::~CRuduZadar() {
    // Declared before Cleanup so that the thread stays adopted during the remote call made there;
    // the last release can come from a thread the threading library did not start.
    Tolv1001204::JTCAdoptCurrentThread adopt;
    Cleanup();
    Plxlibhelper400::CWireObject::TerminateStaticPropertyMap();
}

void CRuduZadar::Cleanup() {
    m_iFactory = ImplServ_TRVNFactory::_nil();
    // Only services older than Ex3 are told to free themselves, and only when m_bFreeOnRelease is
    // set. The destructor comes through here, so a failing server must not let an exception out;
    // the reference is dropped either way.
    if (!CORBA::is_nil(m_iRuduZadar) && m_bFreeOnRelease && GetGeneration() < eRuduZadarEx3) {
        try {
            m_iRuduZadar->free();
        } catch (...) {
            RZ_TRACE(3, "CRuduZadar: the service object could not be freed\n");
        }
    }
    m_iRuduZadar = PLX_PLXi_RuduZadar::_nil();
}

bool CRuduZadar::Initialize(const SWCharString& factoryReference, const SWCharString& token, uint32_t timeZoneId,
                            bool legacyFormat) {
    m_bLegacyFormat = legacyFormat;
    try {
        m_ORB = Broker::CurrentBroker();
        if (CORBA::is_nil(m_ORB)) m_ORB = Broker::StartBroker();
        const std::string text = factoryReference.toUTF8();
        CORBA::Object_var raw = m_ORB->string_to_object(text.c_str());
        if (CORBA::is_nil(raw)) {
            KESTREL_ASSERT_MSG(false, "the factory reference is nil");
            return false;
        }
        m_iFactory = ImplServ_TRVNFactory::_narrow(raw.in());
        if (CORBA::is_nil(m_iFactory)) {
            KESTREL_ASSERT_MSG(false, "the reference is no server factory");
            return false;
        }
        CORBA::WString_var wtoken = Broker::NewCorbaWString(token.str());
        CORBA::Object_var service =
            m_iFactory->newService(Plxlibhelper400::PLX_Char_Services::PLXi_IRuduZadar, wtoken.in());
        if (CORBA::is_nil(service)) return false;
        try {
            // Narrowing goes from the newest interface down, so the first match is the newest one
            // the server offers. Each _retn hands the reference over to m_iRuduZadar, and the _var
            // left behind releases nothing.
            if (PLX_PLXi_RuduZadarEx4_var ex4 = PLX_PLXi_RuduZadarEx4::_narrow(service.in()); !CORBA::is_nil(ex4)) {
                m_iRuduZadar = ex4._retn();
            } else if (PLX_PLXi_RuduZadarEx3_var ex3 = PLX_PLXi_RuduZadarEx3::_narrow(service.in());
                       !CORBA::is_nil(ex3)) {
                m_iRuduZadar = ex3._retn();
            } else if (PLX_PLXi_RuduZadarEx2_var ex2 = PLX_PLXi_RuduZadarEx2::_narrow(service.in());
                       !CORBA::is_nil(ex2)) {
                m_iRuduZadar = ex2._retn();
            } else if (PLX_PLXi_RuduZadarEx_var ex = PLX_PLXi_RuduZadarEx::_narrow(service.in()); !CORBA::is_nil(ex)) {
                m_iRuduZadar = ex._retn();
            } else {
                m_iRuduZadar = PLX_PLXi_RuduZadar::_narrow(service.in());
            }
        } catch (const CORBA::SystemException&) {
            RZ_TRACE(0,
                     "CRuduZadar::Initialize() -System Exception :  narrow fail on PLX_PLXi_RuduZadarEx, try "
                     "PLX_PLXi_RuduZadar instead...\n");
            // A broker error while probing the newer interfaces is not final: the base interface
            // is tried on its own. An error in this call goes to the outer handlers.
            m_iRuduZadar = PLX_PLXi_RuduZadar::_narrow(service.in());
        }
        if (CORBA::is_nil(m_iRuduZadar)) {
            // The factory gave an object, but it answers no RuduZadar generation.
            RZ_THROW(Plxlibhelper400::PLX_E_INVALID_TYPE,
                     u"The CMS's RuduZadar service answers no known interface generation");
        }
        // wtoken frees its own text at the end of the block, so the member needs a copy. Token and
        // time zone are stored only once the service is accepted, while m_bLegacyFormat is set
        // before the first call.
        m_Token = CORBA::wstring_dup(wtoken.in());
        m_TimeZoneId = timeZoneId;
        m_TimeZone = static_cast<int>(timeZoneId);
        return true;
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::SystemException& e) {
        RZ_TRACE(0, "CRuduZadar::Query() Corba System Exception\n");
        Plxlibhelper400::MapThrowCORBASystem(e, __FILE__, __LINE__);
    } catch (...) {
        // Whatever is neither a client exception nor a broker system exception ends here, a
        // PLX_plx_abuse from the factory included, and the caller sees it only as false.
        RZ_TRACE(0, "Unknown exception in RuduZadar::Initialize");
        KESTREL_ASSERT(false);
    }
    return false;
}

CInfoCollectionPtr CRuduZadar::NewCollection() {
    if (CORBA::is_nil(m_iRuduZadar)) return CInfoCollectionPtr();
    return CInfoCollectionPtr(new CInfoCollection(this));
}

// Reads a query's first batch and then the cursor's batches; first and next wrap the two remote
// calls and return the server's count. count is written only when everything has been read and the
// cursor freed. Batches are set as they arrive, so those before a failing one have already gone
// into the collection.
template <class BatchVar, class IteratorVar, class FirstBatch, class NextBatch>
void CRuduZadar::QueryPaged(CInfoCollection& collection, CORBA::Long& count, FirstBatch first, NextBatch next) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Broker::BrokerCallTimeOutMs());
    BatchVar batch;
    IteratorVar iterator;
    const CORBA::Long firstCount = first(batch, iterator);
    RZ_TRACE(3, "CRuduZadar::QueryEx() returned %1 objects with more to come? %2\n", firstCount,
             static_cast<int32_t>(!CORBA::is_nil(iterator)));
    // The release holds a borrowed pointer, so it must be declared after iterator: locals go in
    // reverse order, and the cursor has to be freed before the reference itself is released.
    CursorRelease<decltype(iterator.in())> release(iterator.in());
    CQueryCount total;
    total.Add(firstCount, batch->length());
    collection.Set(batch.in());
    int batchesWithoutNewObject = 0;
    CORBA::Boolean more = !CORBA::is_nil(iterator);
    while (more == 1) {
        batch = nullptr;
        const size_t before = collection.GetObjectCount();
        const CORBA::Long n = next(iterator.in(), batch, more);
        total.Add(n, batch->length());
        collection.Set(batch.in());
        // Progress is measured by the collection's growth, not by the batch length, so batches
        // that only repeat known objects count as standstill. One new object sets the counter back
        // to 0.
        batchesWithoutNewObject = collection.GetObjectCount() > before ? 0 : batchesWithoutNewObject + 1;
        // Both limits below apply only while the server announces more, so a last batch that
        // arrives late is still accepted.
        if (more != 1) break;
        if (batchesWithoutNewObject >= kMaxBatchesWithoutNewObject)
            RaiseEndlessCursor(SWCharString(u"after ") + SWCharString(Kestrel400::SWCharStringConv::ToString(
                                                             static_cast<int32_t>(batchesWithoutNewObject))) +
                               u" batches that brought no new object");
        if (std::chrono::steady_clock::now() >= deadline)
            RaiseEndlessCursor(SWCharString(u"at the call's deadline of ") +
                               SWCharString(Kestrel400::SWCharStringConv::ToString(
                                   static_cast<uint32_t>(Broker::BrokerCallTimeOutMs()))) +
                               u" ms");
    }
    // On the good path a failing free is raised to the caller, unlike in the destructor, and count
    // then stays as it was.
    release.Free();
    count = total.Value();
}

bool CRuduZadar::Query(long option, const SWCharString& text, CInfoCollectionPtr& collection) {
    RZ_TRACE(3, "CRuduZadar::Query: %1", text);
    if (CORBA::is_nil(m_iRuduZadar)) {
        KESTREL_ASSERT(!CORBA::is_nil(m_iRuduZadar));
        return false;
    }
    if (!collection) {
        KESTREL_ASSERT(collection != nullptr);
        return false;
    }
    CORBA::WString_var wtext = Broker::NewCorbaWString(text.str());
    const CORBA::Long queryOption = static_cast<CORBA::Long>(option);
    CORBA::Long count = 0;
    try {
        const ERuduZadarInterface generation = GetGeneration();
        // Ex4 services take this branch too, since nothing here needs more than Ex3.
        if (generation >= eRuduZadarEx3) {
            auto* rz = dynamic_cast<PLX_PLXi_RuduZadarEx3_ptr>(m_iRuduZadar.in());
            QueryPaged<PLX_PLXi_InfoWireObjects3_var, PLX_PLXi_InfoObjectWireIteratorEx3_var>(
                    *collection, count,
                    [&](PLX_PLXi_InfoWireObjects3_var& first, PLX_PLXi_InfoObjectWireIteratorEx3_var& it) {
                        return rz->queryEx3(kClientVersion, queryOption, wtext.in(), first.out(), it.out());
                    },
                    [](PLX_PLXi_InfoObjectWireIteratorEx3_ptr it, PLX_PLXi_InfoWireObjects3_var& batch,
                       CORBA::Boolean& more) { return it->getNextBatchEx3(kClientVersion, batch.out(), more); });
        } else if (generation >= eRuduZadarEx) {
            auto* rz = dynamic_cast<PLX_PLXi_RuduZadarEx_ptr>(m_iRuduZadar.in());
            QueryPaged<PLX_PLXi_InfoWireObjects_var, PLX_PLXi_InfoObjectWireIterator_var>(
                    *collection, count,
                    [&](PLX_PLXi_InfoWireObjects_var& first, PLX_PLXi_InfoObjectWireIterator_var& it) {
                        return rz->queryEx(queryOption, wtext.in(), first.out(), it.out());
                    },
                    [](PLX_PLXi_InfoObjectWireIterator_ptr it, PLX_PLXi_InfoWireObjects_var& batch,
                       CORBA::Boolean& more) { return it->getNextBatch(batch.out(), more); });
        } else {
            // The oldest interface has no cursor and answers with all objects at once; total
            // serves only to trace a count that differs from the batch.
            PLX_PLXi_InfoWireObjects_var all;
            count = m_iRuduZadar->query(queryOption, wtext.in(), all.out());
            RZ_TRACE(3, "CRuduZadar::Query() returned %1 objects\n", count);
            CQueryCount total;
            total.Add(count, all->length());
            collection->Set(all.in());
        }
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::Exception&) {
        RZ_RETHROW_MAPPED("CRuduZadar::Query()");
    } catch (...) {
        RZ_TRACE(0, "CRuduZadar::Query() Unknown Exception\n");
        return false;
    }
    // A query without hits is a success with count 0; a negative count from the server is reported
    // as false, even though its objects were already handed to the collection.
    return count >= 0;
}

void CRuduZadar::BatchQuery(const PLX_PLXi_QueryStringBatch3& queries, PLX_PLXi_InfoWireObjectsBatch3_out objects,
                            PLX_PLXi_InfoObjectWireIteratorBatch3_out iterators) {
    if (CORBA::is_nil(m_iRuduZadar)) {
        KESTREL_ASSERT(!CORBA::is_nil(m_iRuduZadar));
        return;
    }
    auto* rz = dynamic_cast<PLX_PLXi_RuduZadarEx4_ptr>(m_iRuduZadar.in());
    // With a service older than Ex4, as with none, neither out parameter is assigned, so the
    // caller has to allow for that.
    if (!rz) return;
    try {
        PLX_PLXi_InfoWireObjectsBatch3_var results;
        PLX_PLXi_InfoObjectWireIteratorBatch3_var cursors;
        rz->batchQuery(kClientVersion, queries, results.out(), cursors.out());
        // Results and cursors are matched to the queries by position, so a reply of another length
        // is refused before the out parameters are set.
        if (results->length() != queries.length() || cursors->length() != queries.length()) {
            RZ_THROW(Plxlibhelper400::PLX_E_MARSHALLING,
                     SWCharString(u"The CMS answered ") + SWCharStringConv::ToString(results->length()) +
                         u" results and " + SWCharStringConv::ToString(cursors->length()) + u" cursors for " +
                         SWCharStringConv::ToString(queries.length()) + u" queries");
        }
        objects = results._retn();
        iterators = cursors._retn();
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::Exception&) {
        RZ_RETHROW_MAPPED("CRuduZadar::BatchQuery");
    }
}

// Sends the same request again as long as the server answers kRetriedServerError. retries belongs
// to the caller and runs on over all requests of one commit: when the first chunk used 2 retries,
// the second starts at 2 and has that many fewer left. Another error code, or one that comes once
// kRetryLimit is reached, goes up unchanged.
CORBA::Long CRuduZadar::SendCommit(PLX_PLXi_RuduZadarEx3_ptr service, long option,
                                   const PLX_PLXi_InfoWireObjects3& records, PLX_PLXi_InfoWireObjects3_var& answer,
                                   int& retries) {
    for (;;) {
        try {
            return service->commitEx3(kClientVersion, static_cast<CORBA::Long>(option), records, answer.out());
        } catch (const PLX_plx_abuse& e) {
            if (e.errCode != kRetriedServerError || retries >= kRetryLimit) throw;
            ++retries;
            RZ_TRACE(3, "CRuduZadar::Commit: the CMS asked for the request again (attempt %1)\n", retries + 1);
        }
    }
}

bool CRuduZadar::ChunkedCommit(long option, CInfoCollection& collection, bool schedule,
                               std::vector<unsigned int>& accepted, bool& allAccepted) {
    allAccepted = false;
    auto* rz = dynamic_cast<PLX_PLXi_RuduZadarEx3_ptr>(m_iRuduZadar.in());
    if (!rz) return false;
    PLX_PLXi_InfoWireObjects3 records;
    SIArray<int> sizes;
    std::vector<unsigned int> ids;
    // records, ids and sizes run in parallel, with the total as an extra last entry of sizes; the
    // chunk ranges below index records and ids alike, so the three must keep the same order.
    collection.BuildCommit(records, sizes, schedule, &ids);
    if (records.length() == 0) {
        allAccepted = true;
        return true;
    }
    RZ_TRACE(3, "CRuduZadar::Commit %1 bytes over %2 infoobjects\n", sizes.back(),
             static_cast<int32_t>(records.length()));
    int retries = 0;
    allAccepted = true;
    const std::vector<CCommitChunk> chunks = PlanCommitChunks(sizes);
    for (const CCommitChunk& chunk : chunks) {
        PLX_PLXi_InfoWireObjects3 part;
        // A single chunk sends records itself; only a split commit copies its range into part.
        const PLX_PLXi_InfoWireObjects3* send = &records;
        if (chunks.size() > 1) {
            part.length(static_cast<CORBA::ULong>(chunk.end - chunk.first));
            for (size_t i = chunk.first; i < chunk.end; ++i)
                part[static_cast<CORBA::ULong>(i - chunk.first)] = records[static_cast<CORBA::ULong>(i)];
            send = &part;
        }
        PLX_PLXi_InfoWireObjects3_var answer;
        const bool ok = SendCommit(rz, option, *send, answer, retries) != 0;
        if (!ok) {
            // A refused chunk does not stop the others: the loop goes on, and accepted collects
            // only the ids of the chunks the server took.
            allAccepted = false;
            continue;
        }
        accepted.insert(accepted.end(), ids.begin() + static_cast<std::ptrdiff_t>(chunk.first),
                        ids.begin() + static_cast<std::ptrdiff_t>(chunk.end));
        if (schedule) collection.MergeCommitResults(answer.in());
    }
    RZ_TRACE(3, "CRuduZadar::Commit operation %1\n", allAccepted ? "succeeded" : "failed");
    return allAccepted;
}

bool CRuduZadar::Commit(long option, CInfoCollectionPtr& collection, RuduZadarAction action) {
    if (CORBA::is_nil(m_iRuduZadar)) {
        KESTREL_ASSERT(!CORBA::is_nil(m_iRuduZadar));
        return false;
    }
    if (!collection) {
        KESTREL_ASSERT(false);
        RZ_TRACE(0, "CRuduZadar::Schedule operation cannot proceed, null collection\n");
        return false;
    }
    // The marks go on before the request is built, because BuildCommit reads the collection inside
    // ChunkedCommit.
    switch (action) {
        case eActionCommit:
            break;
        case eActionSchedule:
            collection->PrepareSchedulesAll();
            collection->MarkScheduleAll();
            break;
        case eActionSendTo:
            collection->MarkSendToAll();
            break;
        case eActionStampedCommit:
            collection->StampChanged();
            break;
        case eActionDeliverToInbox:
            collection->MarkDeliverToInboxAll();
            break;
        default:
            KESTREL_ASSERT_MSG(false, "Must have a valid action");
            break;
    }
    // This is a range test on the enum, so a value added between eActionSchedule and
    // eActionDeliverToInbox is treated as scheduling without further change. The flag goes into
    // BuildCommit and turns on the merging of answers.
    const bool schedule = action >= eActionSchedule && action <= eActionDeliverToInbox;
    std::vector<unsigned int> accepted;
    bool allAccepted = false;
    try {
        ChunkedCommit(option, *collection, schedule, accepted, allAccepted);
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::Exception&) {
        RZ_RETHROW_MAPPED("CRuduZadar::Commit");
    } catch (...) {
        RZ_TRACE(0, "Unknown Exception occurred in CRuduZadar::Commit\n");
        // ChunkedCommit sets the flag to true before its first request, so it has to be taken back
        // here. accepted keeps the ids of the chunks taken before the failure, and finish can
        // still settle those.
        allAccepted = false;
    }
    // Objects of rejected requests keep their changes and marks.
    auto finish = [&] {
        // With three chunks of which the second was refused, only the ids of the first and third
        // are passed to AfterCommit. When nothing was accepted, neither overload is called.
        if (allAccepted) {
            collection->AfterCommit();
        } else if (!accepted.empty()) {
            collection->AfterCommit(accepted);
        }
    };
    switch (action) {
        case eActionCommit:
            finish();
            break;
        case eActionSchedule:
            collection->UnmarkScheduleAll();
            break;
        case eActionSendTo:
            collection->UnmarkSendToAll();
            break;
        case eActionStampedCommit:
            finish();
            collection->UnmarkStampedAll();
            break;
        case eActionDeliverToInbox:
            collection->UnmarkDeliverToInboxAll();
            break;
        default:
            KESTREL_ASSERT_MSG(false, "Must have a valid action");
            break;
    }
    return allAccepted;
}

// Reserves one object id through the base interface, so it does not depend on the service's
// generation. 0 means no id: there was no service, or an unknown exception came up; mapped errors
// are thrown.
unsigned int CRuduZadar::get_ids() {
    if (CORBA::is_nil(m_iRuduZadar)) {
        KESTREL_ASSERT(!CORBA::is_nil(m_iRuduZadar));
        return 0;
    }
    try {
        PLX_PLXi_InfoWireObjectIDs_var ids;
        m_iRuduZadar->prepare_commit(1, ids.out());
        if (ids->length() != 1) {
            RZ_THROW(Plxlibhelper400::PLX_E_MARSHALLING,
                     SWCharString(u"Expecting 1 new object id, the CMS returned ") +
                         SWCharStringConv::ToString(ids->length()));
        }
        return ids[0];
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::Exception&) {
        RZ_RETHROW_MAPPED("CRuduZadar::get_ids");
    } catch (...) {
        RZ_TRACE(0, "Unknown Exception occurred in CRuduZadar::get_ids\n");
    }
    return 0;
}

namespace {
// A longer answer is an error as well as a shorter one, since callers rely on getting exactly the
// number they asked for. Asking for 5 object ids and getting 4 raises "Expecting 5 new object ids,
// the CMS returned 4".
void CheckReservationCount(unsigned int asked, CORBA::ULong answered, const char16_t* what) {
    if (answered == asked) return;
    RZ_THROW(Plxlibhelper400::PLX_E_MARSHALLING,
             SWCharString(u"Expecting ") + SWCharStringConv::ToString(asked) + u" new " + what + u", the CMS returned " +
                 SWCharStringConv::ToString(answered));
}
void CheckReservationRequest(unsigned int count) {
    // The wire type is a signed CORBA::Long, so 2147483648 and above would be sent as a negative
    // count.
    if (count <= static_cast<unsigned int>(std::numeric_limits<CORBA::Long>::max())) return;
    RZ_THROW(Plxlibhelper400::PLX_E_INVALID_ARGUMENT, u"Too many ids asked for in one reservation");
}
}  // namespace

bool CRuduZadar::GetNewObjectIDs(unsigned int count, SIArray<CObjectID>& ids) {
    if (CORBA::is_nil(m_iRuduZadar)) {
        KESTREL_ASSERT(!CORBA::is_nil(m_iRuduZadar));
        return false;
    }
    auto* rz = dynamic_cast<PLX_PLXi_RuduZadarEx3_ptr>(m_iRuduZadar.in());
    if (!rz) {
        KESTREL_ASSERT_MSG(false, "Talking to old aps, it does not support generate GUIDs");
        return false;
    }
    CheckReservationRequest(count);
    try {
        PLX_PLXi_InfoWireObjectIDExs_var answer;
        rz->prepare_commitEx3(kClientVersion, static_cast<CORBA::Long>(count), answer.out());
        CheckReservationCount(count, answer->length(), u"object ids");
        // Built aside and moved over at the end, so ids is unchanged whenever this throws or
        // returns false. The count check has made the answer exactly as long as result, which
        // keeps result[i] in range.
        SIArray<CObjectID> result(count);
        for (CORBA::ULong i = 0; i < answer->length(); ++i) {
            result[i].m_Id = answer[i].id;
            result[i].m_CUID = SWCharString(Broker::FromCorbaWString(answer[i].uid.in()));
        }
        ids = std::move(result);
        return true;
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::Exception&) {
        RZ_RETHROW_MAPPED("CRuduZadar::GetNewObjectIDs");
    } catch (...) {
        RZ_TRACE(0, "Unknown exception has occurred.");
        // Unknown exceptions go on to the caller here, where get_ids turns them into 0.
        throw;
    }
}

bool CRuduZadar::GetNewInfoObjectIDs(unsigned int& id, SWCharString& cuid) {
    SIArray<CObjectID> ids;
    if (!GetNewObjectIDs(1, ids)) return false;
    // The first entry exists because a true result means exactly the one requested id came back.
    id = ids[0].m_Id;
    cuid = ids[0].m_CUID;
    return true;
}

// Works like GetNewObjectIDs but fetches bare GUID texts without object ids; against an older
// service it traces and returns false, without the assertion.
bool CRuduZadar::GetGUIDs(unsigned int count, SIArray<SWCharString>& guids) {
    if (CORBA::is_nil(m_iRuduZadar)) {
        KESTREL_ASSERT(!CORBA::is_nil(m_iRuduZadar));
        return false;
    }
    auto* rz = dynamic_cast<PLX_PLXi_RuduZadarEx3_ptr>(m_iRuduZadar.in());
    if (!rz) {
        RZ_TRACE(3, "Talking to old aps, the getGUIDs() is not supported");
        return false;
    }
    CheckReservationRequest(count);
    try {
        PLX_PLXi_UIDs_var answer;
        rz->getUIDsEx3(kClientVersion, static_cast<CORBA::Long>(count), answer.out());
        CheckReservationCount(count, answer->length(), u"UIDs");
        SIArray<SWCharString> result;
        result.reserve(count);
        for (CORBA::ULong i = 0; i < answer->length(); ++i)
            result.Add(SWCharString(Broker::FromCorbaWString(answer[i].in())));
        guids = std::move(result);
        return true;
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::Exception&) {
        RZ_RETHROW_MAPPED("CRuduZadar::GetGUIDs");
    } catch (...) {
        RZ_TRACE(0, "Unknown exception has occurred.");
        throw;
    }
}

// Asks the CMS's administration service for the default input directory and splits it into server,
// path and server id. m_lock is held over the remote calls, so a second thread waits for the
// running lookup instead of starting its own; the getters wait as well.
bool CRuduZadar::RetrieveNewObjectInputDir(const SWCharString& token) {
    CS_Lock lock(m_lock);
    if (m_bInputDirRetrieved) return true;
    if (CORBA::is_nil(m_iFactory)) {
        KESTREL_ASSERT(!CORBA::is_nil(m_iFactory));
        return false;
    }
    bool result = false;
    try {
        CORBA::WString_var wtoken = Broker::NewCorbaWString(token.str());
        CORBA::Object_var service =
            m_iFactory->newService(Plxlibhelper400::PLX_Char_Services::PLXa_IPLXAdministrator, wtoken.in());
        PLX_PLXa_PLXAdministrator_var admin = PLX_PLXa_PLXAdministrator::_narrow(service.in());
        PLX_PLXa_PLXServiceAdmin_var serviceAdmin;
        if (!CORBA::is_nil(admin)) serviceAdmin = admin->getServiceAdmin(Plxlibhelper400::PLX_Char_Services::PLXa_APSAdmin);
        if (CORBA::is_nil(admin) || CORBA::is_nil(serviceAdmin)) {
            KESTREL_ASSERT_MSG(false, "Unable to retrieve IPLXAdministrato service from APS to get default input FRS");
        } else {
            CORBA::Any_var value = serviceAdmin->getParam(L"Options.NewObjectInputDirectory");
            const CORBA::WChar* text = nullptr;
            // The Any keeps ownership of the extracted text, so it is copied into the member while
            // value is still alive. A parameter of another type makes the extraction fail, and
            // nothing is stored.
            if ((value.in() >>= text) && text) {
                m_NewObjectInputDir = SWCharString(Broker::FromCorbaWString(text));
                if (!m_NewObjectInputDir.isEmpty()) {
                    const FRSUrl url(m_NewObjectInputDir);
                    // Only an frs location, in upper or lower case, fills server and path. Another
                    // protocol, or text without one, leaves them as they were, and result stays
                    // false.
                    if (url.protocol.equalsNoCase(SWCharString(u"frs"))) {
                        m_InputServer = url.server;
                        m_InputPath = url.path;
                        result = true;
                    }
                }
                if (!m_InputServer.isEmpty()) {
                    m_InputServerId = m_InputServer + u"." +
                                      SWCharString(Plxlibhelper400::NativeChar_Services::PLX_FileRepositoryServer);
                } else {
                    KESTREL_ASSERT_MSG(false, "Filerepository name empty");
                }
            }
            serviceAdmin->free();
            admin->free();
        }
    } catch (const CORBA::SystemException& e) {
        RZ_TRACE(0, "CRuduZadar::RetrieveNewObjectInputDir: the CMS's options could not be read: %1, minor code %2",
                 e._name(), static_cast<int32_t>(e.minor()));
        // result may already be true when one of the free calls above throws, so it is set back.
        result = false;
    } catch (...) {
        RZ_TRACE(0, "Unknown exception in RetrieveNewObjectInputDir");
        KESTREL_ASSERT(false);
        result = false;
    }
    m_bInputDirRetrieved = true;
    return result;
}

// Gives the server part of the CMS object's report location and keeps it once found. A failed
// query is not raised but ends as an empty name, and an empty name is not remembered, so the next
// call queries again. m_lock is held during the query.
SWCharString CRuduZadar::GetFileRepositoryOutputName() {
    CS_Lock lock(m_lock);
    if (m_sFileRepositoryOutputName.isEmpty()) {
        try {
            const SWCharString query = SWCharString(u"SELECT ") +
                                       Plxlibhelper400::WP_SI_OptionsReportLocationOnAPS_T +
                                       u" FROM CI_SYSTEMOBJECTS WHERE SI_ID = " + SWCharStringConv::ToString(kCMSObjectId);
            CInfoCollectionPtr collection = NewCollection();
            if (collection && Query(0, query, collection)) {
                CInfoCollectionIterator it = collection->GetIterator();
                if (!it.m_bAtEnd) {
                    SWCharString location;
                    if (CInfoWireObjectPtr first = it.GetCurrent(); first && first->GetPropString(kPropReportLocation, location))
                        m_sFileRepositoryOutputName = FRSUrl(location).server;
                }
            }
            if (collection) collection->DetachObjects();
        } catch (const GenericClientException& e) {
            KESTREL_ASSERT_MSG(false, e.get_Reason());
        }
        KESTREL_ASSERT(!m_sFileRepositoryOutputName.isEmpty());
    }
    return m_sFileRepositoryOutputName;
}

// This getter and the ones after it copy under the lock that RetrieveNewObjectInputDir holds while
// filling the members, so another thread cannot read a half-written string. They do not start the
// lookup themselves; call that first.
SWCharString CRuduZadar::GetNewObjectInputDirectory() const {
    CS_Lock lock(m_lock);
    return m_NewObjectInputDir;
}
SWCharString CRuduZadar::GetInputServer() const {
    CS_Lock lock(m_lock);
    return m_InputServer;
}
SWCharString CRuduZadar::GetInputServerId() const {
    CS_Lock lock(m_lock);
    return m_InputServerId;
}
SWCharString CRuduZadar::GetInputPath() const {
    CS_Lock lock(m_lock);
    return m_InputPath;
}
