// IntSetRights_impl: the rights changes of one COM rights object. Each change
// is one call of an embedded client batch, sent at once, or queued while a
// batch is open and sent by CommitBatch. A change that the CMS refuses in its
// answer raises as a failed rights call does.
//
// A commit that cannot be sent keeps its calls, so that the implementation
// that replaces this one after a reconnect takes them over (RestoreBatchInfo)
// and its repeated commit sends them; the next change or batch here drops
// them.
#pragma once

#include <atomic>

#include "kestrel/refcount.h"
#include "rights/batch_process.h"
#include "rights/si_batch.h"
#include "session/rights_interfaces.h"

class IntSetRights_impl : public CSetRights {
  public:
    // Takes a reference to channel and to clientSecurity.
    IntSetRights_impl(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel,
                      CRightsSecurityContext* clientSecurity);

    int32_t BeginBatch() override;
    int32_t CommitBatch() override;
    int32_t RollbackBatch() override;
    void RestoreBatchInfo(CSetRights* previous) override;
    SIBatch* GetBatch() override;
    int GetBatchState() override;
    int32_t SetRightBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                         const char16_t* objectType, bool value) override;
    int32_t SetRightLong(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                         const char16_t* objectType, int32_t value) override;
    int32_t SetRightString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                           const char16_t* objectType, const char16_t* value) override;
    int32_t RemoveRight(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                        const char16_t* objectType) override;

  private:
    template <class AddCall>
    int32_t Change(const AddCall& addCall);
    void ProcessNow(bool keepCallsIfUnsent);
    void DropUnsentCommit();

    std::atomic<int> m_BatchState{0};
    SIBatch m_Batch;
    std::atomic<bool> m_UnsentCommit{false};
    // released before the batch is destroyed
    Kestrel400::CSmartRefCountPtr<CRightsSecurityContext> m_ClientSecurity;
};
