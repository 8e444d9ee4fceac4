// The cache controller's preloads and batch mode: queued calls, their one
// round trip at commit and the storing of every answer under the key of the
// call it answers.
#include <utility>

#include "kestrel/sassert.h"
#include "rights/cache_controller.h"
#include "rights/rights_errors.h"
#include "rights/rights_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;
using Batch = PLX_PLXs_Batch;

namespace {

// Gathers rights questions in m_Batch and files the server's answers in the cache before a check
// needs them. Each preload goes through QueueLoad, which sends it at once or, with a batch open,
// leaves it for CommitBatch. ProcessQueuedLoads makes the round trip, and AddBatchOutputToCache
// then walks calls and outputs side by side, rebuilding each key from the queued call. The queued
// input must therefore stay in place until the answers are stored. BeginBatch keeps the batch lock
// when it returns, and the same thread has to end the batch.
void ReportAssertion(const char* expression, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, expression);
}

// Relies on the admin load tags lying next to each other in the enumeration. These calls are
// answered by four outputs; the explicit loads are outside the range and have one.
bool IsAdmLoad(Batch::BatchInTag tag) {
    return tag >= Batch::AdmLoadCacheBoolInTAG && tag <= Batch::AdmLoadCacheStringInTAG;
}

// The key of the entry that answers call k of batch (the flags of an admin
// component are set by the caller).
CacheKey KeyOfCall(const SIBatch& batch, uint32_t k) {
    uint32_t rightId = 0;
    SWCharString groupId;
    SWCharString objectId;
    SWCharString objectType;
    const Batch::BatchInTag tag = batch.GetInputTag(k);
    // Depends on the tag order too: the plain loads come first in the enumeration and have a
    // getter of their own. The other calls share one that also delivers a group.
    if (tag <= Batch::LoadCacheStringInTAG)
        batch.GetLoadCacheInputText(k, rightId, objectId, objectType);
    else
        batch.GetCallInputText(k, rightId, groupId, objectId, objectType);
    // Each key must be built just as the matching check builds its own, or the preloaded answer is
    // stored where no check looks for it. The returned key owns its text, since the local strings
    // end with this function.
    switch (tag) {
        case Batch::LoadCacheBoolInTAG:
        case Batch::LoadCacheDWordInTAG:
        case Batch::LoadCacheStringInTAG:
            return CacheKey(CacheKeyRef::Right(rightId, objectId.c_str(), objectType.c_str()));
        case Batch::PrincipalsInTAG:
        case Batch::ProgIdsWithCustomRightsInTAG:
            return CacheKey(
                CacheKeyRef::ObjectList(objectId.c_str(), objectType.c_str(), tag == Batch::PrincipalsInTAG));
        case Batch::CheckExplicitRightDenyInTAG:
            return CacheKey(CacheKeyRef::ExplicitDeny(rightId, objectId.c_str()));
        case Batch::AdmLoadCacheExplicitBoolInTAG:
        case Batch::AdmLoadCacheExplicitDWordInTAG:
            return CacheKey(
                CacheKeyRef::ExplicitRights(objectId.c_str(), tag == Batch::AdmLoadCacheExplicitBoolInTAG));
        // Whatever has no case above gets an admin component key, so a new kind of call with
        // another key needs its own case.
        default:
            return CacheKey(CacheKeyRef::AdmComponent(rightId, groupId.c_str(), objectId.c_str(),
                                                      objectType.c_str(), false, false));
    }
}

}  // namespace

// The caller holds the cache lock. Calls kept from a failed commit are dropped first, as they
// would otherwise be sent along with this one. With a batch open the call is only queued,
// whichever thread makes it, and shares the fate of that batch.
template <class AddCall>
void IntCacheController_impl::QueueLoad(const AddCall& addCall) {
    if (!m_Batch->IsBatching()) DropUnsentCommit();
    addCall();
    if (!m_Batch->IsBatching()) ProcessQueuedLoads(false);
}

void IntCacheController_impl::LoadCacheRight(uint32_t rightId, const char16_t* objectId,
                                             const char16_t* objectType, uint32_t callType) {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCacheRight in %1, %2, %3", static_cast<int32_t>(rightId),
                 objectId, objectType);
    // The option outlives its batch, so it also governs preloads sent at once. The limit for
    // recent is lower than the one for valid: an entry 40 s old is skipped, while one 55 s old
    // still answers checks but is fetched again before it runs out. The lookup needs no read lock,
    // because the cache lock is held.
    if (m_Batch->GetBatchOption() &&
        IsCacheEntryRecent(Find(CacheKeyRef::Right(rightId, objectId, objectType)), m_Clock->NowMs())) {
        RIGHTS_TRACE(u"IntCacheController_impl::LoadCacheRight out1");
        return;
    }
    QueueLoad([&] { m_Batch->AddLoadCache(rightId, objectId, objectType, callType); });
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCacheRight out2");
}

void IntCacheController_impl::LoadCacheBool(int32_t rightId, const char16_t* objectId,
                                            const char16_t* objectType) {
    LoadCacheRight(static_cast<uint32_t>(rightId), objectId, objectType, Batch::LoadCacheBoolInTAG);
}

void IntCacheController_impl::LoadCacheDWord(int32_t rightId, const char16_t* objectId,
                                             const char16_t* objectType) {
    LoadCacheRight(static_cast<uint32_t>(rightId), objectId, objectType, Batch::LoadCacheDWordInTAG);
}

void IntCacheController_impl::LoadCacheString(int32_t rightId, const char16_t* objectId,
                                              const char16_t* objectType) {
    LoadCacheRight(static_cast<uint32_t>(rightId), objectId, objectType, Batch::LoadCacheStringInTAG);
}

// Has no test for recent entries: an admin preload is sent or queued even when all four components
// are fresh.
void IntCacheController_impl::AdmLoadCacheRight(uint32_t rightId, const char16_t* groupId,
                                                const char16_t* objectId, const char16_t* objectType,
                                                uint32_t callType) {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::AdmLoadCacheRight in");
    QueueLoad([&] { m_Batch->AddAdmLoadCache(rightId, groupId, objectId, objectType, callType); });
    RIGHTS_TRACE(u"IntCacheController_impl::AdmLoadCacheRight out");
}

void IntCacheController_impl::AdmLoadCacheBool(int32_t rightId, const char16_t* groupId,
                                               const char16_t* objectId, const char16_t* objectType) {
    AdmLoadCacheRight(static_cast<uint32_t>(rightId), groupId, objectId, objectType,
                      Batch::AdmLoadCacheBoolInTAG);
}

void IntCacheController_impl::AdmLoadCacheDWord(int32_t rightId, const char16_t* groupId,
                                                const char16_t* objectId, const char16_t* objectType) {
    AdmLoadCacheRight(static_cast<uint32_t>(rightId), groupId, objectId, objectType,
                      Batch::AdmLoadCacheDWordInTAG);
}

void IntCacheController_impl::AdmLoadCacheString(int32_t rightId, const char16_t* groupId,
                                                 const char16_t* objectId, const char16_t* objectType) {
    AdmLoadCacheRight(static_cast<uint32_t>(rightId), groupId, objectId, objectType,
                      Batch::AdmLoadCacheStringInTAG);
}

// GetPrincipals accepts a stored list of any age, so this preload is the way to renew one object's
// list without emptying the cache.
void IntCacheController_impl::LoadCachePrincipals(const char16_t* objectId, const char16_t* objectType) {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCachePrincipals in");
    QueueLoad([&] { m_Batch->AddGetPrincipals(objectId, objectType); });
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCachePrincipals out");
}

void IntCacheController_impl::LoadCacheProgIds(const char16_t* objectId, const char16_t* objectType) {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCacheProgIds in");
    QueueLoad([&] { m_Batch->AddGetProgIdsWithCustomRights(objectId, objectType); });
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCacheProgIds out");
}

// Stores under the deny key that CheckExplicitDeny uses; like the lists, such an entry is not
// tested for age there, and this call replaces it.
void IntCacheController_impl::LoadCheckExplicitRightDeny(int32_t rightId, const char16_t* objectId) {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCheckExplicitRightDeny in");
    QueueLoad([&] { m_Batch->AddCheckExplicitRightDeny(static_cast<uint32_t>(rightId), objectId); });
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCheckExplicitRightDeny out");
}

// The call type is all that tells boolean from numeric here; KeyOfCall reads it back from the
// queued call to choose the key.
void IntCacheController_impl::LoadCacheExplicitRight(const char16_t* objectId, uint32_t callType) {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCacheExplicitRight in");
    QueueLoad([&] { m_Batch->AddAdmLoadCacheExplicit(objectId, callType); });
    RIGHTS_TRACE(u"IntCacheController_impl::LoadCacheExplicitRight out");
}

void IntCacheController_impl::LoadCacheExplicitBool(const char16_t* objectId) {
    LoadCacheExplicitRight(objectId, Batch::AdmLoadCacheExplicitBoolInTAG);
}

void IntCacheController_impl::LoadCacheExplicitDWord(const char16_t* objectId) {
    LoadCacheExplicitRight(objectId, Batch::AdmLoadCacheExplicitDWordInTAG);
}

// Called only while no batch is open, so it cannot discard calls of a batch still being filled.
// The flag is reset with the input, since the two describe one state.
void IntCacheController_impl::DropUnsentCommit() {
    if (!m_UnsentCommit) return;
    m_Batch->ClearInput();
    m_UnsentCommit = false;
}

// Each way out turns batching off; otherwise later preloads would go on queueing and the next
// BeginBatch would raise. With nothing queued there is no round trip and the batch just ends. The
// argument is true for a commit and false for a single preload.
void IntCacheController_impl::ProcessQueuedLoads(bool keepCallsIfUnsent) {
    if (m_Batch->GetCallCount() != 0) {
        try {
            m_Batch->Process();
        } catch (...) {
            // the calls were not sent: a commit keeps them for the
            // controller that replaces this one after a reconnect
            m_UnsentCommit = keepCallsIfUnsent;
            // A single preload has no one to restore it, and its call would otherwise stay queued
            // and go out with the next one.
            if (!keepCallsIfUnsent) m_Batch->ClearInput();
            m_Batch->SetBatching(false);
            throw;
        }
        try {
            AddBatchOutputToCache(*m_Batch);
        } catch (...) {
            // Here the round trip is over, so the calls are not kept even for a commit; only calls
            // that failed to go out are left for RestoreBatchInfo.
            m_Batch->ClearInput();
            m_Batch->SetBatching(false);
            throw;
        }
        // Comes after the storing because the keys are read from this input.
        m_Batch->ClearInput();
    }
    m_Batch->SetBatching(false);
}

void IntCacheController_impl::AddBatchOutputToCache(SIBatch& batch) {
    RIGHTS_TRACE(u"IntCacheController_impl::AddBatchOutputToCache in");
    try {
        const uint32_t calls = batch.GetCallCount();
        // The index j runs over outputs and k over calls, and they drift apart. For a plain, an
        // admin and a plain call the outputs are 0, 1 to 4, and 5. If the admin call fails, its
        // failure is output 1 and the last answer is output 2.
        uint32_t j = 0;
        for (uint32_t k = 0; k < calls; ++k) {
            const Batch::BatchInTag call = batch.GetInputTag(k);
            Batch::BatchOutTag first;
            batch.GetOutputTag(j, first);
            // One failed question does not stop the others from being cached. Nothing is stored
            // for it, so a later check asks the server itself.
            if (first == Batch::CallFailureOutTAG) {
                // a failed call is skipped: one output stands for it
                ++j;
                continue;
            }
            const CacheKey key = KeyOfCall(batch, k);
            if (IsAdmLoad(call)) {
                Component components[4];
                // All four components are read before the first is stored, so an exception here
                // leaves the earlier set of this question complete.
                ReadComponents(j, call, components, batch);
                StoreComponents(key.Ref(), components);
                j += 4;
            } else {
                Component component;
                if (!GetNthOutput(j, call, component, batch)) ThrowCallFailure(j, batch);
                Store(key.Ref(), component.entry);
                ++j;
            }
        }
        TraceUnansweredOutputs(j, batch);
    } catch (...) {
        RIGHTS_TRACE(u"IntCacheController_impl::AddBatchOutputToCache out1");
        RIGHTS_RAISE(RightsErrors::kSessionSdkFailure, 42256,
                     u"IntCacheController_impl::AddBatchOutputToCache: Not enough memory for caching");
    }
    RIGHTS_TRACE(u"IntCacheController_impl::AddBatchOutputToCache out2");
}

// Compares threads because ending a batch unlocks the batch lock, which only the thread that
// locked it may do. The owner is read under the cache lock, which both callers hold.
bool IntCacheController_impl::BatchOpenOnThisThread() const {
    return m_Batch->IsBatching() && m_BatchOwner == std::this_thread::get_id();
}

int32_t IntCacheController_impl::BeginBatch(bool batchOption) {
    // Taken before the cache lock, so a second thread waits here for the open batch to end while
    // holding nothing that CommitBatch needs. In the other order it would sit on the cache lock,
    // the owner could not commit, and both would wait forever.
    m_BatchLock.Lock();
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::BeginBatch in");
    m_BatchState = 0;
    // With the batch lock in hand, an open batch can only be this thread's own, entered again
    // through the re-entrant lock. The unlock below undoes just this second entry.
    if (m_Batch->IsBatching()) {
        // the open batch of this thread keeps its hold on the batch lock
        m_BatchLock.Unlock();
        ReportAssertion("!m_Batch->IsBatching()", __LINE__);
        RightsErrors::RaiseBatchActive(__FILE__, __LINE__);
    }
    // Has to come before new calls are queued, or the leftovers of a failed commit would be sent
    // with them.
    DropUnsentCommit();
    m_Batch->SetBatching(true);
    m_Batch->SetBatchOption(batchOption ? 1 : 0);
    m_BatchOwner = std::this_thread::get_id();
    RIGHTS_TRACE(u"IntCacheController_impl::BeginBatch out");
    return 0;
}

// Must run on the thread that called BeginBatch. When sending fails, the batch is over all the
// same: the error goes on to the caller, and this thread no longer owns a batch.
int32_t IntCacheController_impl::CommitBatch() {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"IntCacheController_impl::CommitBatch in");
    // Set before anything can fail, so that after a failed commit RestoreBatchInfo of the next
    // controller finds state 1 here.
    m_BatchState = 1;
    // the batch of another thread is not this caller's to end
    if (!BatchOpenOnThisThread()) RightsErrors::RaiseBatchNotActive(__FILE__, __LINE__);
    m_BatchOwner = std::thread::id();
    try {
        ProcessQueuedLoads(true);
    } catch (...) {
        // The lock is given back on the failing path as well; otherwise BeginBatch on other
        // threads would wait forever.
        m_BatchLock.Unlock();
        throw;
    }
    m_BatchLock.Unlock();
    RIGHTS_TRACE(u"IntCacheController_impl::CommitBatch out");
    return 0;
}

// Sends nothing and leaves the cache as it was. The batch option stays set, so later plain
// preloads still skip recent answers if it was on.
int32_t IntCacheController_impl::RollbackBatch() {
    CS_Lock lock(*this);
    m_BatchState = 2;
    RIGHTS_TRACE(u"IntCacheController_impl::RollbackBatch in");
    if (!BatchOpenOnThisThread()) RightsErrors::RaiseBatchNotActive(__FILE__, __LINE__);
    m_BatchOwner = std::thread::id();
    m_Batch->ClearInput();
    m_Batch->SetBatching(false);
    m_BatchLock.Unlock();
    RIGHTS_TRACE(u"IntCacheController_impl::RollbackBatch out");
    return 0;
}

// Takes over the calls that a failed commit left in the previous controller. Exceptions end here
// and are reported only as an assertion, so the caller does not learn of them from a result.
void IntCacheController_impl::RestoreBatchInfo(CCacheController* previous) {
    RIGHTS_TRACE(u"IntCacheController_impl::RestoreBatchInfo in");
    try {
        SIBatch* old = previous ? previous->GetBatch() : nullptr;
        if (!old) {
            ReportAssertion("pBatch", __LINE__);
        } else {
            const int state = previous->GetBatchState();
            // State 0 means that the previous controller's batch was not ended or that it never
            // had one; nothing is taken over then. After a successful commit or a rollback its
            // input is empty, so the batch opened here starts without calls.
            if (state == 1 || state == 2) {
                // the batch lock before the cache lock, as BeginBatch takes them
                BeginBatch(old->GetBatchOption() != 0);
                CS_Lock lock(*this);
                // The batch stays open afterwards and the calling thread holds its lock. The calls
                // go out only when that thread commits on this controller.
                m_Batch->SetInput(old->GetInputCopy());
            }
        }
    } catch (...) {
        ReportAssertion("Unknown exception!", __LINE__);
    }
    RIGHTS_TRACE(u"IntCacheController_impl::RestoreBatchInfo out");
}

// The batch stays owned by this controller, so the pointer is good only as long as the controller
// lives.
SIBatch* IntCacheController_impl::GetBatch() { return m_Batch.get(); }

// The state is atomic and is read without a lock. It is 0 from the start and after BeginBatch, 1
// once a commit was tried and 2 once a rollback was.
int IntCacheController_impl::GetBatchState() { return static_cast<int>(m_BatchState.load()); }
