// IntCacheController_impl: the cache controller of one session. Its checks
// answer a rights question of the session's user, or of a given principal,
// from the security cache when a usable entry is there, and otherwise send one
// call to the CMS, store the answer and answer from it. Its preloads fetch
// answers ahead of the checks: at once, or queued between BeginBatch and
// CommitBatch and sent then in one round trip.
//
// Usable entries: the rights of the user, the admin components and the
// explicit rights of an object while valid (younger than 60 s); the
// principals, prog ids and explicit denials of an object until Clean or a
// preload replaces them. An admin question is answered from the cache only
// when all four of its components are there and valid, and its components are
// stored only once all four were read.
//
// Locks: a check answered from the cache reads the map under its read lock
// alone, so that hits from many threads run side by side and never wait for
// a round trip. The cache lock (this object; re-entrant) is held by every
// check that goes to the server, and by every preload and batch operation,
// for its whole run, round trip included; the map is changed only under the
// cache lock and the map's lock for writing, so a holder of the cache lock
// reads the map without more. The batch lock is held by the thread that
// opened a batch, from BeginBatch to its CommitBatch or RollbackBatch; it is
// always taken before the cache lock, and the cache lock before the map's.
//
// The controller and its client security hold a reference to each other; when
// a release leaves either with a count of 1, it asks the other to give up its
// reference if that is the other's last one, so that both go (in either order
// of the outside releases).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "rights/batch_process.h"
#include "rights/cache_read_lock.h"
#include "rights/security_cache.h"
#include "rights/si_batch.h"
#include "session/rights_interfaces.h"

class IntCacheController_impl : public CCacheController, public Kestrel400::CS_Wrapper {
  public:
    // Takes a reference to clientSecurity (null allowed for a controller on
    // its own) and to channel; clock stamps the entries (the steady clock
    // when null).
    IntCacheController_impl(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel,
                            CRightsSecurityContext* clientSecurity,
                            std::shared_ptr<const RightsClock> clock = nullptr);

    long release() override;
    void ReleaseClientSecurityIfLast() override;

    // Checks: SI_S_OK with the answer written, or SI_S_NOTEXIST (output left
    // as it was) when the right does not exist on the object.
    uint32_t Check(uint32_t rightId, const char16_t* objectId, const char16_t* objectType, bool& value);
    uint32_t Check(uint32_t rightId, const char16_t* objectId, const char16_t* objectType, bool maximum,
                   uint32_t& value);
    uint32_t Check(uint32_t rightId, const char16_t* objectId, const char16_t* objectType,
                   RightStrings& value);
    // Admin checks over the components that the aggregation mask counts
    // (bits 1, 2, 4, 8; 16 the effective mode). SI_S_NOTEXIST when none of
    // them exists: then false, 0 (maximum) or 0xFFFFFFFF (minimum), the list
    // as passed. Else the AND of the booleans, the largest maximum or the
    // smallest minimum, the strings of the components in turn.
    uint32_t AdmCheck(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                      const char16_t* objectType, uint32_t aggregation, bool& value);
    uint32_t AdmCheck_(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                       const char16_t* objectType, uint32_t aggregation, bool maximum, uint32_t& value);
    uint32_t AdmCheckx(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                       const char16_t* objectType, uint32_t aggregation, RightStrings& value);
    uint32_t GetPrincipals(const char16_t* objectId, const char16_t* objectType,
                           Kestrel400::SIArray<PrincipalItem>& principals);
    uint32_t GetProgIds(const char16_t* objectId, const char16_t* objectType,
                        Kestrel400::SIArray<ProgIdItem>& progIds);
    uint32_t CheckExplicitDeny(uint32_t rightId, const char16_t* objectId, bool& denied);
    // booleans: the explicit boolean rights, else the numeric ones.
    uint32_t AdmGetExplicitRights(const char16_t* objectId, bool booleans,
                                  Kestrel400::SIArray<ExplicitRightItem>& rights);

    // Preloading and batch mode. The batch option (BeginBatch's argument,
    // kept after the batch ends) makes LoadCacheBool, LoadCacheDWord and
    // LoadCacheString skip a right whose answer is recent (younger than 50 s).
    // A failed commit keeps the calls it could not send, for RestoreBatchInfo
    // of the controller that replaces this one; the next batch or preload here
    // drops them.
    int32_t BeginBatch(bool batchOption) override;
    int32_t CommitBatch() override;
    int32_t RollbackBatch() override;
    void RestoreBatchInfo(CCacheController* previous) override;
    SIBatch* GetBatch() override;
    int GetBatchState() override;
    void LoadCacheBool(int32_t rightId, const char16_t* objectId, const char16_t* objectType) override;
    void LoadCacheDWord(int32_t rightId, const char16_t* objectId, const char16_t* objectType) override;
    void LoadCacheString(int32_t rightId, const char16_t* objectId, const char16_t* objectType) override;
    void AdmLoadCacheBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                          const char16_t* objectType) override;
    void AdmLoadCacheDWord(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                           const char16_t* objectType) override;
    void AdmLoadCacheString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                            const char16_t* objectType) override;
    void LoadCachePrincipals(const char16_t* objectId, const char16_t* objectType) override;
    void LoadCacheProgIds(const char16_t* objectId, const char16_t* objectType) override;
    void LoadCheckExplicitRightDeny(int32_t rightId, const char16_t* objectId) override;
    void LoadCacheExplicitBool(const char16_t* objectId) override;
    void LoadCacheExplicitDWord(const char16_t* objectId) override;
    void Clean() override;

    // The number of entries in the cache.
    size_t CacheSize() const;

  protected:
    ~IntCacheController_impl() override;

  private:
    // One admin component as read from the server or the cache.
    struct Component {
        Kestrel400::CSmartRefCountPtr<CacheData> entry;
        bool parentObject = false;
        bool parentGroup = false;
    };
    template <class AddCall, class Answer>
    uint32_t PlainCheck(const CacheKeyRef& key, bool validityTest, PLX_PLXs_Batch::BatchInTag call,
                        const AddCall& addCall, const Answer& answer);
    // A hit: the answer from a usable entry under the map's read lock.
    template <class Answer>
    bool AnswerFromCache(const CacheKeyRef& key, bool validityTest, const Answer& answer, uint32_t& status) const;
    template <class Fold>
    bool AdmAnswerFromCache(const CacheKeyRef& key, bool effective, uint32_t aggregation, const Fold& fold,
                            uint32_t& status);
    template <class Fold>
    uint32_t AdmCheckCommon(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                            const char16_t* objectType, uint32_t aggregation, PLX_PLXs_Batch::BatchInTag call,
                            const Fold& fold);
    // Output n of batch as a new entry answering call; false for a
    // CallFailure. An output that does not answer call raises 0x80042A06.
    bool GetNthOutput(uint32_t n, PLX_PLXs_Batch::BatchInTag call, Component& component, SIBatch& batch);
    [[noreturn]] void ThrowCallFailure(uint32_t n, SIBatch& batch);
    // Traces the outputs from answered on: they answer no call of the batch.
    static void TraceUnansweredOutputs(uint32_t answered, const SIBatch& batch);
    // Reads the four components of an admin call answered from output first.
    void ReadComponents(uint32_t first, PLX_PLXs_Batch::BatchInTag call, Component (&components)[4],
                        SIBatch& batch);
    void StoreComponents(const CacheKeyRef& key, const Component (&components)[4]);
    void AdjustEffectiveAggMode(const CacheKeyRef& key, uint32_t& aggregation);
    bool AdjustEffectiveAggModeHelper(CacheKeyRef key, uint32_t rightId);
    void Store(const CacheKeyRef& key, const Kestrel400::CSmartRefCountPtr<CacheData>& entry);
    // Store with the map's lock already held for writing.
    void StoreWhileWriting(const CacheKeyRef& key, const Kestrel400::CSmartRefCountPtr<CacheData>& entry);
    // Under the cache lock or the map's read lock.
    const CacheData* Find(const CacheKeyRef& key) const;

    void LoadCacheRight(uint32_t rightId, const char16_t* objectId, const char16_t* objectType,
                        uint32_t callType);
    void AdmLoadCacheRight(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                           const char16_t* objectType, uint32_t callType);
    void LoadCacheExplicitRight(const char16_t* objectId, uint32_t callType);
    // Queues a preload; sends it at once when no batch is open.
    template <class AddCall>
    void QueueLoad(const AddCall& addCall);
    void ProcessQueuedLoads(bool keepCallsIfUnsent);
    void AddBatchOutputToCache(SIBatch& batch);
    void DropUnsentCommit();
    bool BatchOpenOnThisThread() const;

    CacheMap m_CacheMap;
    mutable CacheReadLock m_MapLock;
    CRightsSecurityContext* m_ClientSecurity;
    std::unique_ptr<SIBatch> m_Batch;
    std::unique_ptr<SIBatch> m_CheckBatch;
    std::atomic<bool> m_ClientSecurityDropped{false};
    std::atomic<uint32_t> m_BatchState{0};
    Kestrel400::CS_Wrapper m_BatchLock;
    // The thread that holds the batch lock for an open batch (under the cache lock).
    std::thread::id m_BatchOwner;
    // A failed commit left its unsent calls in m_Batch (under the cache lock).
    bool m_UnsentCommit = false;
    std::shared_ptr<const RightsClock> m_Clock;
};
