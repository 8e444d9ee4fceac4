/*
 * Turns each rights change into one call of the embedded batch and decides when the calls go out.
 * The setters hand Change a small function that adds the call; with no batch open Change sends it
 * through ProcessNow, otherwise the call waits for CommitBatch. A commit that fails to send leaves
 * its calls in the input and sets m_UnsentCommit, so that RestoreBatchInfo of a successor can copy
 * them.
 */
#include "rights/set_rights.h"

#include "kestrel/sassert.h"
#include "rights/rights_errors.h"
#include "rights/rights_trace.h"

using Batch = PLX_PLXs_Batch;

// The batch is told not to clear its input itself, because ProcessNow decides whether unsent calls
// are kept, and to map CORBA system exceptions.
IntSetRights_impl::IntSetRights_impl(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel,
                                     CRightsSecurityContext* clientSecurity)
    : m_Batch(channel, false, true),
      m_ClientSecurity(Kestrel400::CSmartRefCountPtr<CRightsSecurityContext>::AddRef(clientSecurity)) {}

void IntSetRights_impl::DropUnsentCommit() {
    // The exchange reads and resets the flag in one step, so the kept calls are dropped once and a
    // normal queue is not touched.
    if (m_UnsentCommit.exchange(false)) m_Batch.ClearInput();
}

template <class AddCall>
int32_t IntSetRights_impl::Change(const AddCall& addCall) {
    // Without this the calls kept from a failed commit would go out together with the new change.
    if (!m_Batch.IsBatching()) DropUnsentCommit();
    addCall();
    if (m_Batch.IsBatching()) return static_cast<int32_t>(SI_S_BATCHED);
    ProcessNow(false);
    return static_cast<int32_t>(SI_S_OK);
}

// With nothing queued no call is made and the batch is just closed.
void IntSetRights_impl::ProcessNow(bool keepCallsIfUnsent) {
    if (m_Batch.GetCallCount() != 0) {
        try {
            m_Batch.Process();
        } catch (...) {
            m_UnsentCommit = keepCallsIfUnsent;
            if (!keepCallsIfUnsent) m_Batch.ClearInput();
            // A failed commit closes the batch too, so a second CommitBatch on this object raises
            // "not active".
            m_Batch.SetBatching(false);
            throw;
        }
        // the calls were sent: they are done whatever the answers say
        m_Batch.ClearInput();
        // Done before the answers are read, since a refused call leaves the loop by an exception.
        // The first failure found is the one raised.
        m_Batch.SetBatching(false);
        const uint32_t outputs = m_Batch.GetOutputCount();
        for (uint32_t i = 0; i < outputs; ++i) {
            Batch::BatchOutTag tag;
            m_Batch.GetOutputTag(i, tag);
            if (tag != Batch::CallFailureOutTAG) continue;
            Batch::BatchInTag callType;
            uint32_t index = 0;
            uint32_t reason = 0;
            m_Batch.GetCallFailureOutput(i, callType, index, reason);
            RightsErrors::RaiseCallFailure(reason, __FILE__, __LINE__);
        }
    }
    m_Batch.SetBatching(false);
}

int32_t IntSetRights_impl::SetRightBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                        const char16_t* objectType, bool value) {
    return Change([&] {
        m_Batch.AddGrantRightBool(static_cast<uint32_t>(rightId), groupId, objectId, objectType, value);
    });
}

int32_t IntSetRights_impl::SetRightLong(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                        const char16_t* objectType, int32_t value) {
    return Change([&] {
        m_Batch.AddGrantRightDWord(static_cast<uint32_t>(rightId), groupId, objectId, objectType,
                                   static_cast<uint32_t>(value));
    });
}

int32_t IntSetRights_impl::SetRightString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                          const char16_t* objectType, const char16_t* value) {
    return Change([&] {
        m_Batch.AddGrantRightString(static_cast<uint32_t>(rightId), groupId, objectId, objectType, value);
    });
}

int32_t IntSetRights_impl::RemoveRight(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                       const char16_t* objectType) {
    return Change(
        [&] { m_Batch.AddRemoveRight(static_cast<uint32_t>(rightId), groupId, objectId, objectType); });
}

int32_t IntSetRights_impl::BeginBatch() {
    // Set before the check, so the state names the last operation asked for even when it raises: 0
    // begin, 1 commit, 2 rollback.
    m_BatchState = 0;
    if (m_Batch.IsBatching()) RightsErrors::RaiseBatchActive(__FILE__, __LINE__);
    DropUnsentCommit();
    m_Batch.SetBatching(true);
    return 0;
}

int32_t IntSetRights_impl::CommitBatch() {
    m_BatchState = 1;
    if (!m_Batch.IsBatching()) RightsErrors::RaiseBatchNotActive(__FILE__, __LINE__);
    ProcessNow(true);
    return 0;
}

int32_t IntSetRights_impl::RollbackBatch() {
    m_BatchState = 2;
    if (!m_Batch.IsBatching()) RightsErrors::RaiseBatchNotActive(__FILE__, __LINE__);
    m_Batch.ClearInput();
    m_Batch.SetBatching(false);
    return 0;
}

void IntSetRights_impl::RestoreBatchInfo(CSetRights* previous) {
    try {
        SIBatch* old = previous ? previous->GetBatch() : nullptr;
        if (!old) {
            if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "pBatch");
            return;
        }
        const int state = previous->GetBatchState();
        // After a commit or rollback on the old object the same operation can be repeated here,
        // which needs an open batch. A failed commit of 3 calls thus becomes an open batch of 3.
        if (state == 1 || state == 2) {
            // Must come before SetInput, as BeginBatch may clear the input.
            BeginBatch();
            m_Batch.SetInput(old->GetInputCopy());
        }
    } catch (...) {
        if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "Unknown exception!");
    }
}

SIBatch* IntSetRights_impl::GetBatch() { return &m_Batch; }

int IntSetRights_impl::GetBatchState() { return m_BatchState; }
