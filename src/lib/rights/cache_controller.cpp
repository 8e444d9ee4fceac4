// The cache controller's life, its checks and the conversion of the server's
// answers into cache entries.
#include "rights/cache_controller.h"

#include <algorithm>
#include <utility>

#include "kestrel/sassert.h"
#include "rights/rights_errors.h"
#include "rights/rights_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Batch = PLX_PLXs_Batch;

namespace {

// Answers rights questions from a map of time-stamped entries and turns to the server only on a
// miss. A question passes through one of two paths: PlainCheck for a single answer, AdmCheckCommon
// for an answer folded from four components. Both look under the map's read lock, take the cache
// lock, look again, then make one round trip through m_CheckBatch and store what came back.
// GetNthOutput turns each server output into a CacheData, so a hit and a fresh answer are read in
// the same way. An answer that a right does not exist is stored like any other.
constexpr uint32_t kProtocolNotExist = 4;  // the reason of a RightInfo answer
constexpr uint32_t kEffectiveMode = 16;
// The presence of these two rights among the cached admin entries narrows the mask in
// AdjustEffectiveAggMode.
constexpr uint32_t kRightOwnComponentsOnly = 63;
constexpr uint32_t kRightObjectComponentsOnly = 64;

// The bit of an admin component in the aggregation mask.
uint32_t ComponentBit(bool parentObject, bool parentGroup) {
    // Own object and own group give 1, parent object alone 1 << 1 = 2, parent group alone 1 << 2 =
    // 4, both 1 << 3 = 8. AdmAnswerFromCache numbers its components 0 to 3 by the same rule, so
    // the two must change together.
    return 1u << ((parentGroup ? 2 : 0) + (parentObject ? 1 : 0));
}

// Only reports an unexpected reason, and only when assertions are on. The caller goes on and
// stores the right as not existing whatever the reason was.
void CheckNotExistReason(uint32_t reason) {
    if (reason != kProtocolNotExist && Kestrel400::ShouldAssert())
        Kestrel400::SAssert(__FILE__, __LINE__, "reason == S_NOTEXIST",
                            "unexpected reason of a missing right");
}

// Folds one component into an admin check's status and output.
struct FoldBool {
    // The folds use status as their memory: SI_S_NOTEXIST means that no component has counted yet,
    // so the first existing one overwrites value and later ones combine with it. With true,
    // missing, false the value goes true, stays true, then becomes false, and status ends as
    // SI_S_OK.
    bool& value;
    void operator()(const CacheData& entry, uint32_t& status) const {
        bool v = false;
        if (entry.GetBool(v) == SI_S_NOTEXIST) return;
        value = status == SI_S_NOTEXIST ? v : (value && v);
        status = SI_S_OK;
    }
};

// An entry holds both a minimum and a maximum, and the flag picks which one is folded. For the
// minimum, components 5, missing and 3 give 5, 5, then 3. The caller's start value never enters
// the comparison, because the first existing component replaces it.
struct FoldDWord {
    bool maximum;
    uint32_t& value;
    void operator()(const CacheData& entry, uint32_t& status) const {
        uint32_t v = 0;
        if (entry.GetDWord(maximum, v) == SI_S_NOTEXIST) return;
        value = status == SI_S_NOTEXIST ? v : maximum ? std::max(value, v) : std::min(value, v);
        status = SI_S_OK;
    }
};

// The first existing component replaces the caller's list and later ones are appended in the order
// they are folded. Duplicates between components are kept.
struct FoldStrings {
    RightStrings& value;
    void operator()(const CacheData& entry, uint32_t& status) const {
        RightStrings v;
        if (entry.GetStrings(v) == SI_S_NOTEXIST) return;
        if (status == SI_S_NOTEXIST)
            value = std::move(v);
        else
            value.insert(value.end(), v.begin(), v.end());
        status = SI_S_OK;
    }
};

}  // namespace

// Checks have a batch of their own, so a check made while a preload batch is open sends its single
// call without disturbing the calls queued in m_Batch.
IntCacheController_impl::IntCacheController_impl(const CSmartRefCountPtr<BatchProcess>& channel,
                                                 CRightsSecurityContext* clientSecurity,
                                                 std::shared_ptr<const RightsClock> clock)
    : m_ClientSecurity(clientSecurity),
      m_Batch(std::make_unique<SIBatch>(channel, false, true)),
      m_CheckBatch(std::make_unique<SIBatch>(channel, true, true)),
      m_Clock(clock ? std::move(clock) : SteadyRightsClock()) {
    // This reference is given back exactly once, either by the destructor or by
    // ReleaseClientSecurityIfLast; m_ClientSecurityDropped records which of them has to do it.
    if (m_ClientSecurity) m_ClientSecurity->addRef();
}

IntCacheController_impl::~IntCacheController_impl() {
    m_CacheMap.clear();
    m_Batch.reset();
    m_CheckBatch.reset();
    // A set flag means that ReleaseClientSecurityIfLast has already given the reference up, and a
    // second release would take one that belongs to somebody else.
    if (m_ClientSecurity && !m_ClientSecurityDropped.load()) m_ClientSecurity->release();
}

long IntCacheController_impl::release() {
    // read before the release: once it is done only the count's holders may
    // still touch this object
    CRightsSecurityContext* security = m_ClientSecurityDropped.load() ? nullptr : m_ClientSecurity;
    const long left = CCacheController::release();
    // A count of 1 can mean that only the client security still holds this controller. It is then
    // asked to let go, which may destroy this object, so only the local copies are used from here
    // on.
    if (left == 1 && security) security->ReleaseCacheControllerIfLast();
    return left;
}

void IntCacheController_impl::ReleaseClientSecurityIfLast() {
    // The exchange stands last on purpose: the flag is set only when the other two conditions
    // allow the release, and of several callers that get this far just one finds it still false
    // and goes on.
    if (getCount() != 1 || !m_ClientSecurity || m_ClientSecurityDropped.exchange(true)) return;
    // may destroy this controller too (the client security's destructor
    // releases it): nothing is touched afterwards
    m_ClientSecurity->release();
}

// The cache lock makes this wait for a check in the middle of its round trip, and the write lock
// keeps out the hits that hold only the read lock.
void IntCacheController_impl::Clean() {
    CS_Lock lock(*this);
    std::lock_guard<CacheReadLock> write(m_MapLock);
    m_CacheMap.clear();
}

size_t IntCacheController_impl::CacheSize() const {
    // The cache lock is enough for reading here, because the map changes only under it.
    CS_Lock lock(*this);
    return m_CacheMap.size();
}

// Returns null when there is no entry. The pointer is borrowed from the map and may be used only
// while the caller's lock is held, since a later store or Clean can drop the map's reference to
// the entry.
const CacheData* IntCacheController_impl::Find(const CacheKeyRef& key) const {
    const auto it = m_CacheMap.find(key);
    return it == m_CacheMap.end() ? nullptr : it->second.get();
}

// For a single entry, with the cache lock already held by the caller. Code that has to change
// several entries in one step takes the write lock itself and calls StoreWhileWriting.
void IntCacheController_impl::Store(const CacheKeyRef& key, const CSmartRefCountPtr<CacheData>& entry) {
    std::lock_guard<CacheReadLock> write(m_MapLock);
    StoreWhileWriting(key, entry);
}

// The lookup works on the borrowed key, and an owning CacheKey is built only when the entry is
// new. An existing entry is replaced as a whole and not edited, so a holder of the old one keeps
// an unchanged object.
void IntCacheController_impl::StoreWhileWriting(const CacheKeyRef& key, const CSmartRefCountPtr<CacheData>& entry) {
    const auto it = m_CacheMap.find(key);
    if (it != m_CacheMap.end())
        it->second = entry;
    else
        m_CacheMap.emplace(CacheKey(key), entry);
}

bool IntCacheController_impl::GetNthOutput(uint32_t n, Batch::BatchInTag call, Component& component,
                                           SIBatch& batch) {
    RIGHTS_TRACE(u"IntCacheController_impl::GetNthOutput in");
    Batch::BatchOutTag tag;
    batch.GetOutputTag(n, tag);
    // A failed call is no answer: component stays untouched, and the caller decides whether to
    // raise the failure through ThrowCallFailure.
    if (tag == Batch::CallFailureOutTAG) return false;
    if (!SIBatch::Answers(call, tag))
        RIGHTS_RAISE(RightsErrors::kBatchWrongType, 42252,
                     u"Attempt to extract wrong type from output sequence.");
    // The entry's age counts from the moment its output is read, not from when the call was queued
    // or sent.
    const uint64_t now = m_Clock->NowMs();
    CSmartRefCountPtr<CacheData> entry;
    try {
        entry = CSmartRefCountPtr<CacheData>(new CacheData(now));
    } catch (const std::bad_alloc&) {
        RIGHTS_RAISE(RightsErrors::kSessionSdkFailure, 42256,
                     u"IntCacheController_impl::GetNthOutput: out of memory");
    }
    uint32_t reason = 0;
    bool b = false;
    uint32_t minRight = 0;
    uint32_t maxRight = 0;
    RightStrings strings;
    switch (tag) {
        case Batch::RightInfoOutTAG:
            batch.GetRightInfoOutput(n, reason);
            CheckNotExistReason(reason);
            // A missing right becomes an entry too. Without it each check of a right that does not
            // exist would cost a round trip.
            entry->SetNotExist(now);
            break;
        case Batch::LoadCacheBoolOutTAG:
            batch.GetLoadCacheBoolOutput(n, b);
            entry->SetBool(b, now);
            break;
        case Batch::LoadCacheDWordOutTAG:
            batch.GetLoadCacheDWordOutput(n, minRight, maxRight);
            entry->SetDWord(minRight, maxRight, now);
            break;
        case Batch::LoadCacheStringOutTAG:
            batch.GetLoadCacheStringOutput(n, strings);
            entry->SetStrings(std::move(strings), now);
            break;
        case Batch::AdmRightInfoOutTAG:
            // Admin outputs name their own component through the two flags. StoreComponents and
            // the masks go by these flags, so the four outputs may come in any order.
            batch.GetAdmRightInfoOutput(n, component.parentObject, component.parentGroup, reason);
            CheckNotExistReason(reason);
            entry->SetNotExist(now);
            break;
        case Batch::AdmLoadCacheBoolOutTAG:
            batch.GetAdmLoadCacheBoolOutput(n, component.parentObject, component.parentGroup, b);
            entry->SetBool(b, now);
            break;
        case Batch::AdmLoadCacheDWordOutTAG:
            batch.GetAdmLoadCacheDWordOutput(n, component.parentObject, component.parentGroup, minRight,
                                             maxRight);
            entry->SetDWord(minRight, maxRight, now);
            break;
        case Batch::AdmLoadCacheStringOutTAG:
            batch.GetAdmLoadCacheStringOutput(n, component.parentObject, component.parentGroup, strings);
            entry->SetStrings(std::move(strings), now);
            break;
        case Batch::PrincipalsOutTAG: {
            SIArray<PrincipalItem> principals;
            batch.GetPrincipalsOutput(n, principals);
            entry->SetPrincipals(std::move(principals), now);
            break;
        }
        case Batch::ProgIdsWithCustomRightsOutTAG: {
            SIArray<ProgIdItem> progIds;
            batch.GetProgIdsOutput(n, progIds);
            entry->SetProgIds(std::move(progIds), now);
            break;
        }
        case Batch::CheckExplicitRightDenyOutTAG:
            batch.GetDeniedOutput(n, b);
            entry->SetBool(b, now);
            break;
        case Batch::AdmLoadCacheExplicitBoolOutTAG:
        case Batch::AdmLoadCacheExplicitDWordOutTAG: {
            SIArray<ExplicitRightItem> rights;
            if (tag == Batch::AdmLoadCacheExplicitBoolOutTAG)
                batch.GetExplicitBoolOutput(n, rights);
            else
                batch.GetExplicitDWordOutput(n, rights);
            entry->SetExplicitRights(std::move(rights), now);
            break;
        }
        default:
            return false;
    }
    // The entry is handed over only after it was filled, so an exception in a getter never leaves
    // a half-filled one with the caller.
    component.entry = std::move(entry);
    return true;
}

// The argument answered is the number of outputs already used, which is also the index of the
// first one left: 1 after a plain check, 4 after an admin check. With 4 used and 6 present,
// outputs 4 and 5 are traced.
void IntCacheController_impl::TraceUnansweredOutputs(uint32_t answered, const SIBatch& batch) {
    // a server may add outputs of its own after the answers: they answer no
    // call and are left unread
    const uint32_t outputs = batch.GetOutputCount();
    for (uint32_t n = answered; n < outputs; ++n) {
        Batch::BatchOutTag tag;
        batch.GetOutputTag(n, tag);
        RIGHTS_TRACE(u"IntCacheController_impl: output %1 (tag %2) answers no call and is not read",
                     static_cast<int32_t>(n), static_cast<int32_t>(tag));
    }
}

// Output n must be a CallFailure. Its reason alone decides what is raised; the call type and index
// are read because the getter delivers all three together.
void IntCacheController_impl::ThrowCallFailure(uint32_t n, SIBatch& batch) {
    RIGHTS_TRACE(u"IntCacheController_impl::ThrowCallFailure in");
    Batch::BatchInTag callType;
    uint32_t index = 0;
    uint32_t reason = 0;
    batch.GetCallFailureOutput(n, callType, index, reason);
    RightsErrors::RaiseCallFailure(reason, __FILE__, __LINE__);
}

// A return of false leaves status and the caller's output untouched, so the caller can try again
// or ask the server. Without validityTest an entry of any age counts as a hit.
template <class Answer>
bool IntCacheController_impl::AnswerFromCache(const CacheKeyRef& key, bool validityTest, const Answer& answer,
                                              uint32_t& status) const {
    CacheReadGuard read(m_MapLock);
    const CacheData* cached = Find(key);
    if (!cached || (validityTest && !IsCacheEntryValid(cached, m_Clock->NowMs()))) return false;
    // The answer is copied out while the read guard is still held, because a writer could
    // otherwise replace the entry during the copy. A stored "does not exist" is a hit as well and
    // gives SI_S_NOTEXIST.
    status = answer(*cached);
    return true;
}

// The callers supply the two parts that differ: addCall queues the question in m_CheckBatch, and
// answer reads an entry into the caller's output. The key, the call tag and addCall must describe
// the same question, or the answer is stored where later checks of another question find it.
template <class AddCall, class Answer>
uint32_t IntCacheController_impl::PlainCheck(const CacheKeyRef& key, bool validityTest,
                                             Batch::BatchInTag call, const AddCall& addCall,
                                             const Answer& answer) {
    uint32_t status = SI_S_OK;
    if (AnswerFromCache(key, validityTest, answer, status)) return status;
    // Held until the return, so m_CheckBatch serves one check at a time and its outputs cannot be
    // mixed with those of another thread.
    CS_Lock lock(*this);
    // another check may have stored the answer while this one waited
    if (AnswerFromCache(key, validityTest, answer, status)) return status;
    addCall();
    m_CheckBatch->Process();
    Component component;
    // A failure is raised before Store and is therefore not cached; the next check asks the server
    // again.
    if (!GetNthOutput(0, call, component, *m_CheckBatch)) ThrowCallFailure(0, *m_CheckBatch);
    TraceUnansweredOutputs(1, *m_CheckBatch);
    Store(key, component.entry);
    return answer(*component.entry);
}

// The three overloads build the same key for a right on an object. There is one entry per right
// and object, and a newer answer replaces it whichever overload fetched it.
uint32_t IntCacheController_impl::Check(uint32_t rightId, const char16_t* objectId,
                                        const char16_t* objectType, bool& value) {
    RIGHTS_TRACE(u"IntCacheController_impl::Check in %1, %2, %3", static_cast<int32_t>(rightId), objectId,
                 objectType);
    return PlainCheck(
        CacheKeyRef::Right(rightId, objectId, objectType), true, Batch::LoadCacheBoolInTAG,
        [&] { m_CheckBatch->AddLoadCache(rightId, objectId, objectType, Batch::LoadCacheBoolInTAG); },
        [&](const CacheData& entry) { return entry.GetBool(value); });
}

// The entry keeps both bounds and maximum is not part of the key, so after asking for the maximum
// a caller gets the minimum from the cache without another round trip.
uint32_t IntCacheController_impl::Check(uint32_t rightId, const char16_t* objectId,
                                        const char16_t* objectType, bool maximum, uint32_t& value) {
    RIGHTS_TRACE(u"IntCacheController_impl::Check in: %1, %2, %3, %4", static_cast<int32_t>(rightId),
                 objectId, objectType, static_cast<int32_t>(maximum));
    return PlainCheck(
        CacheKeyRef::Right(rightId, objectId, objectType), true, Batch::LoadCacheDWordInTAG,
        [&] { m_CheckBatch->AddLoadCache(rightId, objectId, objectType, Batch::LoadCacheDWordInTAG); },
        [&](const CacheData& entry) { return entry.GetDWord(maximum, value); });
}

uint32_t IntCacheController_impl::Check(uint32_t rightId, const char16_t* objectId,
                                        const char16_t* objectType, RightStrings& value) {
    RIGHTS_TRACE(u"IntCacheController_impl::Check in:: %1, %2, %3", static_cast<int32_t>(rightId), objectId,
                 objectType);
    return PlainCheck(
        CacheKeyRef::Right(rightId, objectId, objectType), true, Batch::LoadCacheStringInTAG,
        [&] { m_CheckBatch->AddLoadCache(rightId, objectId, objectType, Batch::LoadCacheStringInTAG); },
        [&](const CacheData& entry) { return entry.GetStrings(value); });
}

// The last key argument keeps this list apart from the prog ids of the same object, which
// GetProgIds looks up with false. The list is not tested for age.
uint32_t IntCacheController_impl::GetPrincipals(const char16_t* objectId, const char16_t* objectType,
                                                SIArray<PrincipalItem>& principals) {
    RIGHTS_TRACE(u"IntCacheController_impl::GetPrincipals in ");
    return PlainCheck(
        CacheKeyRef::ObjectList(objectId, objectType, true), false, Batch::PrincipalsInTAG,
        [&] { m_CheckBatch->AddGetPrincipals(objectId, objectType); },
        [&](const CacheData& entry) { return entry.GetPrincipals(principals); });
}

uint32_t IntCacheController_impl::GetProgIds(const char16_t* objectId, const char16_t* objectType,
                                             SIArray<ProgIdItem>& progIds) {
    RIGHTS_TRACE(u"IntCacheController_impl::GetProgIds in ");
    return PlainCheck(
        CacheKeyRef::ObjectList(objectId, objectType, false), false, Batch::ProgIdsWithCustomRightsInTAG,
        [&] { m_CheckBatch->AddGetProgIdsWithCustomRights(objectId, objectType); },
        [&](const CacheData& entry) { return entry.GetProgIds(progIds); });
}

// Deny answers have a kind of key of their own, without an object type, so they do not collide
// with the boolean that Check stores for the same right and object.
uint32_t IntCacheController_impl::CheckExplicitDeny(uint32_t rightId, const char16_t* objectId,
                                                    bool& denied) {
    RIGHTS_TRACE(u"IntCacheController_impl::CheckExplicitDeny in");
    return PlainCheck(
        CacheKeyRef::ExplicitDeny(rightId, objectId), false, Batch::CheckExplicitRightDenyInTAG,
        [&] { m_CheckBatch->AddCheckExplicitRightDeny(rightId, objectId); },
        [&](const CacheData& entry) { return entry.GetBool(denied); });
}

uint32_t IntCacheController_impl::AdmGetExplicitRights(const char16_t* objectId, bool booleans,
                                                       SIArray<ExplicitRightItem>& rights) {
    RIGHTS_TRACE(u"IntCacheController_impl::AdmGetExplicitRights in");
    // The flag chooses the call here and the key below. Both must follow the same value, so that
    // boolean and numeric lists stay in separate entries.
    const Batch::BatchInTag call =
        booleans ? Batch::AdmLoadCacheExplicitBoolInTAG : Batch::AdmLoadCacheExplicitDWordInTAG;
    return PlainCheck(
        CacheKeyRef::ExplicitRights(objectId, booleans), true, call,
        [&] { m_CheckBatch->AddAdmLoadCacheExplicit(objectId, call); },
        [&](const CacheData& entry) { return entry.GetExplicitRights(rights); });
}

// The outputs first to first + 3 must belong to one admin call. The first failure among them
// raises, so the caller never reaches StoreComponents with an incomplete set.
void IntCacheController_impl::ReadComponents(uint32_t first, Batch::BatchInTag call,
                                             Component (&components)[4], SIBatch& batch) {
    for (uint32_t i = 0; i < 4; ++i)
        if (!GetNthOutput(first + i, call, components[i], batch)) ThrowCallFailure(first + i, batch);
}

void IntCacheController_impl::StoreComponents(const CacheKeyRef& key, const Component (&components)[4]) {
    // all four at once: a hit never meets two answers of one question
    std::lock_guard<CacheReadLock> write(m_MapLock);
    for (const Component& c : components) {
        CacheKeyRef componentKey = key;
        // The flags of the key passed in are overwritten, so callers may give any component's key;
        // both of them pass false, false.
        componentKey.m_AggregateParentObject = c.parentObject;
        componentKey.m_AggregateParentGroup = c.parentGroup;
        StoreWhileWriting(componentKey, c.entry);
    }
}

// Looks for all four components even when the mask counts fewer, then folds the counted ones. The
// mask is taken by value: narrowing it here does not change the caller's, which may need it for a
// second look or the server path.
template <class Fold>
bool IntCacheController_impl::AdmAnswerFromCache(const CacheKeyRef& key, bool effective, uint32_t aggregation,
                                                 const Fold& fold, uint32_t& status) {
    CacheReadGuard read(m_MapLock);
    // the cache answers only with all four components there and valid
    const uint64_t now = m_Clock->NowMs();
    const CacheData* cached[4] = {};
    for (int i = 0; i < 4; ++i) {
        CacheKeyRef componentKey = key;
        componentKey.m_AggregateParentObject = (i & 1) != 0;
        componentKey.m_AggregateParentGroup = (i & 2) != 0;
        cached[i] = Find(componentKey);
        // Leaving before the first fold keeps status and the output as they were, which the caller
        // relies on when it tries again.
        if (!IsCacheEntryValid(cached[i], now)) return false;
    }
    if (effective) AdjustEffectiveAggMode(key, aggregation);
    for (int i = 0; i < 4; ++i)
        if (aggregation & (1u << i)) fold(*cached[i], status);
    return true;
}

// Asks for all four components in one call and applies the mask only afterwards, so later checks
// with other masks are answered from the same entries. A mask without any of the bits 1, 2, 4 and
// 8 folds nothing and gives SI_S_NOTEXIST.
template <class Fold>
uint32_t IntCacheController_impl::AdmCheckCommon(uint32_t rightId, const char16_t* groupId,
                                                 const char16_t* objectId, const char16_t* objectType,
                                                 uint32_t aggregation, Batch::BatchInTag call,
                                                 const Fold& fold) {
    // Bit 16 matters for boolean checks alone. With 19 = 16 + 2 + 1 a boolean check may have its
    // mask narrowed first, while the other two kinds simply fold components 1 and 2.
    const bool effective = call == Batch::AdmLoadCacheBoolInTAG && (aggregation & kEffectiveMode) != 0;
    // The folds need this start value: with SI_S_OK they would combine the first component with
    // the caller's start value.
    uint32_t status = SI_S_NOTEXIST;
    const CacheKeyRef key = CacheKeyRef::AdmComponent(rightId, groupId, objectId, objectType, false, false);
    if (AdmAnswerFromCache(key, effective, aggregation, fold, status)) return status;
    CS_Lock lock(*this);
    // another check may have stored the components while this one waited
    if (AdmAnswerFromCache(key, effective, aggregation, fold, status)) return status;

    m_CheckBatch->AddAdmLoadCache(rightId, groupId, objectId, objectType, call);
    m_CheckBatch->Process();
    // Reads the map without its read lock, which the cache lock held here allows.
    if (effective) AdjustEffectiveAggMode(key, aggregation);
    Component components[4];
    ReadComponents(0, call, components, *m_CheckBatch);
    TraceUnansweredOutputs(4, *m_CheckBatch);
    StoreComponents(key, components);
    for (const Component& c : components)
        if (aggregation & ComponentBit(c.parentObject, c.parentGroup)) fold(*c.entry, status);
    return status;
}

uint32_t IntCacheController_impl::AdmCheck(uint32_t rightId, const char16_t* groupId,
                                           const char16_t* objectId, const char16_t* objectType,
                                           uint32_t aggregation, bool& value) {
    RIGHTS_TRACE(u"IntCacheController_impl::AdmCheck in ");
    // This is the result when no counted component exists. It does not force the AND to false,
    // because FoldBool overwrites it with the first existing component.
    value = false;
    return AdmCheckCommon(rightId, groupId, objectId, objectType, aggregation, Batch::AdmLoadCacheBoolInTAG,
                          FoldBool{value});
}

uint32_t IntCacheController_impl::AdmCheck_(uint32_t rightId, const char16_t* groupId,
                                            const char16_t* objectId, const char16_t* objectType,
                                            uint32_t aggregation, bool maximum, uint32_t& value) {
    RIGHTS_TRACE(u"IntCacheController_impl::AdmCheck_ in ");
    // The start values are the neutral ends of the range, 0 for a maximum and the largest number
    // for a minimum, and remain only when nothing was folded.
    value = maximum ? 0 : 0xFFFFFFFFu;
    return AdmCheckCommon(rightId, groupId, objectId, objectType, aggregation, Batch::AdmLoadCacheDWordInTAG,
                          FoldDWord{maximum, value});
}

uint32_t IntCacheController_impl::AdmCheckx(uint32_t rightId, const char16_t* groupId,
                                            const char16_t* objectId, const char16_t* objectType,
                                            uint32_t aggregation, RightStrings& value) {
    RIGHTS_TRACE(u"IntCacheController_impl::AdmCheckx in ");
    return AdmCheckCommon(rightId, groupId, objectId, objectType, aggregation, Batch::AdmLoadCacheStringInTAG,
                          FoldStrings{value});
}

// Looks in the map only and never asks the server, so a right that was not loaded before has no
// effect. What counts is that a boolean answer is stored; its value and age are not considered.
// The caller must hold the cache lock or the map's read lock.
bool IntCacheController_impl::AdjustEffectiveAggModeHelper(CacheKeyRef key, uint32_t rightId) {
    RIGHTS_TRACE(u"IntCacheController_impl::AdjustEffectiveAggModeHelper in ");
    key.m_RightId = rightId;
    const CacheData* entry = Find(key);
    bool value = false;
    return entry && entry->GetBool(value) == SI_S_OK;
}

void IntCacheController_impl::AdjustEffectiveAggMode(const CacheKeyRef& key, uint32_t& aggregation) {
    RIGHTS_TRACE(u"IntCacheController_impl::AdjustEffectiveAggMode in ");
    // Bits 1 and 2 survive, the components without a parent group. A mask of 31 becomes 3, and the
    // mode bit 16 goes as well.
    if (AdjustEffectiveAggModeHelper(key, kRightOwnComponentsOnly)) aggregation &= 3;
    CacheKeyRef noGroup = key;
    // Right 64 also counts when it is stored without a group; right 63 is looked up for the given
    // group alone. The copy leaves the caller's key as it was.
    noGroup.m_GroupId = std::u16string_view();
    // Bits 1 and 4 survive here, the components without a parent object: 31 becomes 5. When both
    // rights are found, 31 & 3 & 5 leaves 1, the object's and group's own component.
    if (AdjustEffectiveAggModeHelper(key, kRightObjectComponentsOnly) ||
        AdjustEffectiveAggModeHelper(noGroup, kRightObjectComponentsOnly))
        aggregation &= 5;
}
