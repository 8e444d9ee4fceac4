// IntRights2_impl: the session library's rights-2 administration. Every
// operation becomes one request record of the rights-2 stream. Outside a
// batch the record is sent at once and a query reads the reply; between
// BeginBatch and CommitBatch changes are queued (status 4) and CommitBatch
// sends them all in one request.
//
// Failures are GenericClientException:
// - batch misuse: 0x80042A07, message 42169 "Batch is already active." or
//   42170 "Batch is not active.";
// - a query while a batch is open: 0x80042A07 (its reply could never be
//   read), nothing queued;
// - a reply a query cannot read (cut short, counts beyond its bytes, a record
//   of another kind, text that is not UTF-8): PLX_E_MARSHALLING naming the
//   byte position, the outputs untouched;
// - a channel without serialised batches: PLX_E_NOT_IMPLEMENTED;
// - broker and server failures, mapped.
// A failed send outside a batch drops its record. A failed CommitBatch ends
// the batch (the next change is sent at once) and keeps its records aside:
// RestoreBatchInfo on this same object, after a reconnect, opens the batch
// again with them, so that committing again sends them; any other operation
// drops them.
//
// One implementation is used by one thread at a time.
#pragma once

#include "kestrel/refcount.h"
#include "rights/batch_process.h"
#include "rights/rights2_batch.h"
#include "rights/rights2_records.h"
#include "session/rights_interfaces.h"

class IntRights2_impl : public CRights2 {
  public:
    // Holds a reference to channel (through its batch) and one to
    // clientSecurity for its whole life.
    IntRights2_impl(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel,
                    CRightsSecurityContext* clientSecurity);

    int32_t BeginBatch() override;
    int32_t CommitBatch() override;
    int32_t RollbackBatch() override;
    // After a reconnect: opens a batch when previous's last batch operation
    // was a commit or a rollback (about to be retried) and none is open here;
    // when previous is this object, the batch holds the records of its failed
    // commit. Never raises.
    void RestoreBatchInfo(CRights2* previous) override;
    SIBatch2* GetBatch() override { return &m_batch; }
    int GetBatchState() override { return m_batchState; }

    int32_t GetExplicitRights(int32_t objectId, Entries& rights) override;
    int32_t GetExplicitLimits(int32_t objectId, Entries& limits) override;
    int32_t GetExplicitRoles(int32_t objectId, Entries& roles) override;
    int32_t SetRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                     const char16_t* objectType, bool value) override;
    int32_t SetLimit(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                     const char16_t* objectType, int32_t value) override;
    int32_t SetRole(int32_t roleId, int32_t principalId, int32_t objectId) override;
    int32_t RemoveRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                        const char16_t* objectType) override;
    int32_t RemoveLimit(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                        const char16_t* objectType) override;
    int32_t RemoveRole(int32_t roleId, int32_t principalId, int32_t objectId) override;
    int32_t RemoveRights(int32_t principalId, int32_t objectId) override;
    int32_t RemoveLimits(int32_t principalId, int32_t objectId) override;
    int32_t RemoveRoles(int32_t principalId, int32_t objectId) override;
    int32_t GetKnownRightsAndLimits(int32_t objectId, Ids& rights, Ids& limits) override;
    int32_t GetKnownRoles(Kestrel400::SIArray<SecurityRoleItem>& roles) override;
    int32_t GetSecurityInfoForPrincipal(int32_t objectId, int32_t principalId, Entries& rights, Entries& limits,
                                        Entries& roles) override;
    void DoNothing() override {}

    // Sends whatever is queued and ends batching; on a failure the queued
    // records are dropped and batching ends too.
    void ProcessNow();

  protected:
    ~IntRights2_impl() override;

  private:
    // Forgets the records a failed commit left for its retry.
    void DropUnsentCommit();
    template <class Append>
    int32_t Change(Append append);
    template <class Append, class Parse>
    int32_t Query(Append append, Parse parse);

    int m_batchState = 0;
    // A failed CommitBatch left its records in the request for a retry.
    bool m_unsentCommit = false;
    SIBatch2 m_batch;
    Kestrel400::CSmartRefCountPtr<CRightsSecurityContext> m_clientSecurity;
};
