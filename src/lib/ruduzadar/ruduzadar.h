// CRuduZadar: the client's connection to the RuduZadar of one CMS. It holds
// the newest interface generation the server answers to and picks each
// request's operation by that generation: the third and later exchange
// objects with 8-bit text bags and take the client version first, the first
// two exchange property sequences.
//
// Every server answer is outside input. A query is read by each batch's own
// length: the server's counts are summed for the result (a count that differs
// from its batch is traced at level 1), and the cursor is read while its
// more-flag is exactly 1, empty batches included. A cursor that announces more
// for ever ends the query with GenericClientException at the call's deadline
// (the broker's call time-out, counted from the query's start) or after
// kMaxBatchesWithoutNewObject batches in a row that brought no new object. A
// record whose bag text does not parse, an id reservation of the wrong length
// and a service object of no known generation raise GenericClientException
// too; a collection keeps nothing of a batch it refused.
//
// Queries and commits take no lock of the connection; its lock guards only the
// input-directory and output-server look-ups.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/info_wire_object.h"

enum RuduZadarAction {
    eActionCommit = 0,
    eActionSchedule = 1,
    eActionSendTo = 2,
    eActionStampedCommit = 3,
    eActionDeliverToInbox = 4,
};

// The newest of the five interfaces a reference answers to (eNoRuduZadar for
// none). From eRuduZadarEx3 on, objects travel with 8-bit text bags.
enum ERuduZadarInterface {
    eNoRuduZadar = 0,
    eRuduZadar = 1,
    eRuduZadarEx = 2,
    eRuduZadarEx2 = 3,
    eRuduZadarEx3 = 4,
    eRuduZadarEx4 = 5,
};
ERuduZadarInterface RuduZadarGeneration(PLX_PLXi_RuduZadar_ptr reference);

// One request of a chunked commit: records [first, end).
struct CCommitChunk {
    size_t first;
    size_t end;
};
// Splits a commit by the records' sizes (sizes: one per record, then the total):
// one request while the total stays below the limit; otherwise chunks that each
// close with the record whose size makes them reach it.
std::vector<CCommitChunk> PlanCommitChunks(const Kestrel400::SIArray<int>& sizes);

class CRuduZadar : public Kestrel400::CRefCount {
  public:
    static constexpr CORBA::Long kClientVersion = 1200;
    static constexpr unsigned int kCommitChunkLimitKB = 2048;
    static constexpr short kRetriedServerError = 7714;
    static constexpr int kRetryLimit = 5;
    static constexpr unsigned int kCMSObjectId = 4;
    static constexpr unsigned int kPropReportLocation = 306;
    // Batches in a row without a new object after which a cursor that still
    // announces more counts as endless.
    static constexpr int kMaxBatchesWithoutNewObject = 1000;

    CRuduZadar();
    ~CRuduZadar() override;
    CRuduZadar(const CRuduZadar&) = delete;
    CRuduZadar& operator=(const CRuduZadar&) = delete;

    bool Initialize(const Kestrel400::SWCharString& factoryReference, const Kestrel400::SWCharString& token,
                    uint32_t timeZoneId, bool legacyFormat);
    CInfoCollectionPtr NewCollection();
    bool Query(long option, const Kestrel400::SWCharString& text, CInfoCollectionPtr& collection);
    void BatchQuery(const PLX_PLXi_QueryStringBatch3& queries, PLX_PLXi_InfoWireObjectsBatch3_out objects,
                    PLX_PLXi_InfoObjectWireIteratorBatch3_out iterators);
    // True only when the server accepted every request of the commit.
    bool Commit(long option, CInfoCollectionPtr& collection, RuduZadarAction action);
    unsigned int get_ids();
    bool GetNewObjectIDs(unsigned int count, Kestrel400::SIArray<CObjectID>& ids);
    bool GetNewInfoObjectIDs(unsigned int& id, Kestrel400::SWCharString& cuid);
    bool GetGUIDs(unsigned int count, Kestrel400::SIArray<Kestrel400::SWCharString>& guids);
    bool RetrieveNewObjectInputDir(const Kestrel400::SWCharString& token);
    Kestrel400::SWCharString GetFileRepositoryOutputName();

    uint32_t GetTimeZoneId() const { return m_TimeZoneId; }
    int GetTimeZone() const { return m_TimeZone; }
    bool IsLegacyFormat() const { return m_bLegacyFormat; }
    const Kestrel400::SWCharString& GetStampName() const { return m_StampName; }
    int32_t GetStampId() const { return m_StampId; }
    Kestrel400::SWCharString GetNewObjectInputDirectory() const;
    Kestrel400::SWCharString GetInputServer() const;
    Kestrel400::SWCharString GetInputServerId() const;
    Kestrel400::SWCharString GetInputPath() const;
    // Whether a first- or second-generation service object is told to free
    // itself at clean-up; cleared when the CMS was taken out of service.
    void SetFreeOnRelease(bool freeOnRelease) { m_bFreeOnRelease = freeOnRelease; }
    bool GetFreeOnRelease() const { return m_bFreeOnRelease; }
    // The interface of the held service object (eNoRuduZadar without one).
    ERuduZadarInterface GetGeneration() const { return RuduZadarGeneration(m_iRuduZadar.in()); }

  private:
    // Sends the marked objects; fills the ids of the records the server accepted.
    bool ChunkedCommit(long option, CInfoCollection& collection, bool schedule, std::vector<unsigned int>& accepted,
                       bool& allAccepted);
    CORBA::Long SendCommit(PLX_PLXi_RuduZadarEx3_ptr service, long option, const PLX_PLXi_InfoWireObjects3& records,
                           PLX_PLXi_InfoWireObjects3_var& answer, int& retries);
    // A query answered in a first batch and a cursor over the rest; count is
    // the sum of the server's counts.
    template <class BatchVar, class IteratorVar, class FirstBatch, class NextBatch>
    void QueryPaged(CInfoCollection& collection, CORBA::Long& count, FirstBatch first, NextBatch next);
    void Cleanup();

    PLX_PLXi_RuduZadar_var m_iRuduZadar;
    ImplServ_TRVNFactory_var m_iFactory;
    CORBA::ORB_var m_ORB;
    Kestrel400::SWCharString m_StampName;
    int32_t m_StampId = 0;
    uint32_t m_TimeZoneId = 0;
    int m_TimeZone = 0;
    bool m_bLegacyFormat = false;
    bool m_bFreeOnRelease = true;
    bool m_bInputDirRetrieved = false;
    CORBA::WString_var m_Token;
    Kestrel400::SWCharString m_NewObjectInputDir;
    Kestrel400::SWCharString m_InputServer;
    Kestrel400::SWCharString m_InputServerId;
    Kestrel400::SWCharString m_InputPath;
    Kestrel400::SWCharString m_sFileRepositoryOutputName;
    mutable Kestrel400::CS_Wrapper m_lock;
};

typedef Kestrel400::CSmartRefCountPtr<CRuduZadar> CRuduZadarPtr;
