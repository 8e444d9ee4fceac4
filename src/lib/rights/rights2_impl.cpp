/*
 * Turns rights changes and queries into request records in m_batch and sends them. A change goes
 * through Change, which sends it at once or, in an open batch, leaves it queued for CommitBatch; a
 * query goes through Query, which sends at once and parses the reply into the caller's lists.
 * m_unsentCommit marks records left over from a failed commit: RestoreBatchInfo can reopen the
 * batch around them, while a new change, query or BeginBatch drops them first.
 */
#include "rights/rights2_impl.h"

#include <string>

#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "rights/rights2_reply_parser.h"

using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::SIMessageParams;

namespace {

// Shared by the calls that do not fit the batch's present state: a second begin, a commit or
// rollback without a batch, and a query inside one.
constexpr HRESULT kBatchMode = static_cast<HRESULT>(0x80042A07u);

[[noreturn]] void ThrowBatchMode(unsigned int messageId, const char16_t* text, int line) {
    Plxlibhelper400::ThrowGenericClientException(kBatchMode, messageId, SIMessageParams(), text, __FILE__, line);
}

// A failure whose whole text is given (the pass-through message).
[[noreturn]] void ThrowWithText(HRESULT code, const SWCharString& text, int line) {
    SIMessageParams params;
    params.Add(text);
    Plxlibhelper400::ThrowGenericClientException(code, Plxlibhelper400::PLX_MSG_PASSTHROUGH, params, text,
                                                 __FILE__, line);
}

[[noreturn]] void ThrowUnreadableReply(const Rights2ParseResult& result, int line) {
    const std::string text = "The server's reply to a rights query cannot be read at byte " +
                             std::to_string(result.position) + ": " + result.reason + ".";
    ThrowWithText(Plxlibhelper400::PLX_E_MARSHALLING, SWCharString(text), line);
}

}  // namespace

IntRights2_impl::IntRights2_impl(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel,
                                 CRightsSecurityContext* clientSecurity)
    : m_batch(channel),
      m_clientSecurity(Kestrel400::CSmartRefCountPtr<CRightsSecurityContext>::AddRef(clientSecurity)) {}

IntRights2_impl::~IntRights2_impl() = default;

// Sends what is queued outside a batch. On a failure the records are dropped, unlike in
// CommitBatch, because Process keeps them and the next change would otherwise send them again
// along with its own.
void IntRights2_impl::ProcessNow() {
    try {
        if (m_batch.GetRequestSize() != 0) m_batch.Process();
    } catch (...) {
        m_batch.ClearRequest();
        m_batch.SetBatching(false);
        throw;
    }
    m_batch.SetBatching(false);
}

// The flag guards the clearing: without it set, the request is left alone, so records that do not
// come from a failed commit are not lost here.
void IntRights2_impl::DropUnsentCommit() {
    if (!m_unsentCommit) return;
    m_unsentCommit = false;
    m_batch.ClearRequest();
}

template <class Append>
int32_t IntRights2_impl::Change(Append append) {
    // Outside a batch, records of a failed commit may still lie in the request; without this they
    // would go to the server together with the new change.
    if (!m_batch.IsBatching()) DropUnsentCommit();
    m_batch.AppendRequest(append);
    // 4 tells the caller that the change is queued and not yet sent; 0 below means that the send
    // went through without an exception.
    if (m_batch.IsBatching()) return 4;
    ProcessNow();
    return 0;
}

template <class Append, class Parse>
int32_t IntRights2_impl::Query(Append append, Parse parse) {
    // Checked before anything is appended, so a refused query leaves the open batch and its
    // records as they were.
    if (m_batch.IsBatching())
        ThrowWithText(kBatchMode, u"A rights query cannot be part of a batch: its answer would never be read.",
                      __LINE__);
    DropUnsentCommit();
    m_batch.AppendRequest(append);
    ProcessNow();
    // The parser reads the reply in place under the batch's lock and fills the caller's lists. A
    // result that tests false becomes an exception naming the byte where reading stopped.
    const Rights2ParseResult result = m_batch.ReadReply(parse);
    if (!result) ThrowUnreadableReply(result, __LINE__);
    return 0;
}

int32_t IntRights2_impl::BeginBatch() {
    // The state records the last batch call: 0 for begin, 1 for commit, 2 for rollback. It is set
    // before the check, so a refused call changes it too.
    m_batchState = 0;
    if (m_batch.IsBatching()) ThrowBatchMode(42169, u"Batch is already active.", __LINE__);
    DropUnsentCommit();
    m_batch.SetBatching(true);
    return 0;
}

int32_t IntRights2_impl::CommitBatch() {
    // Set before the send, because RestoreBatchInfo reopens a batch only for state 1 or 2 and a
    // failed commit must be found in state 1.
    m_batchState = 1;
    if (!m_batch.IsBatching()) ThrowBatchMode(42170, u"Batch is not active.", __LINE__);
    // A failed send ends the batch, as every batch object's commit does, and
    // keeps its records aside: a retry after a reconnect (RestoreBatchInfo)
    // sends them, anything else drops them.
    if (m_batch.GetRequestSize() != 0) {
        // An empty batch skips this and ends without a call to the server.
        try {
            m_batch.Process();
        } catch (...) {
            // Say three SetRight calls each returned 4 and this send fails: the three records
            // stay. RestoreBatchInfo on this object followed by CommitBatch sends the same three,
            // whereas a further SetRight drops them and sends itself alone.
            m_unsentCommit = true;
            m_batch.SetBatching(false);
            throw;
        }
    }
    m_batch.SetBatching(false);
    return 0;
}

// Works locally, since queued changes have not been sent. After a failed commit the batch is
// already closed, so a rollback then raises "Batch is not active."
int32_t IntRights2_impl::RollbackBatch() {
    m_batchState = 2;
    if (!m_batch.IsBatching()) ThrowBatchMode(42170, u"Batch is not active.", __LINE__);
    m_batch.ClearRequest();
    m_batch.SetBatching(false);
    return 0;
}

// Reopens a batch here when previous had reached a commit or rollback. Records are not copied from
// previous: given another object, this one starts with an empty batch. Exceptions are swallowed,
// so the caller gets no sign of a failure beyond the assertion.
void IntRights2_impl::RestoreBatchInfo(CRights2* previous) {
    try {
        const bool known = previous && previous->GetBatch();
        if (!known && Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "pBatch");
        if (!known) return;
        const int state = previous->GetBatchState();
        // State 0 means that previous has no commit or rollback to repeat, and a batch already
        // open here must not be disturbed.
        if ((state != 1 && state != 2) || m_batch.IsBatching()) return;
        // the records of this object's own failed commit are what its retry sends
        if (previous != this) DropUnsentCommit();
        // The kept records now belong to the reopened batch; with the flag still set, a later
        // DropUnsentCommit could clear them.
        m_unsentCommit = false;
        m_batchState = 0;
        m_batch.SetBatching(true);
    } catch (...) {
        if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "Unknown exception!");
    }
}

// Like the other changes below, answers 4 when queued in a batch and 0 when sent, and raises if an
// immediate send fails.
int32_t IntRights2_impl::SetRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                                  const char16_t* objectType, bool value) {
    return Change([&](Rights2RequestWriter& w) {
        w.AppendSetRight(rightId, principalId, objectId, scope, objectType, value);
    });
}

int32_t IntRights2_impl::SetLimit(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                                  const char16_t* objectType, int32_t value) {
    return Change([&](Rights2RequestWriter& w) {
        w.AppendSetLimit(rightId, principalId, objectId, scope, objectType, value);
    });
}

int32_t IntRights2_impl::SetRole(int32_t roleId, int32_t principalId, int32_t objectId) {
    return Change([&](Rights2RequestWriter& w) { w.AppendSetRole(roleId, principalId, objectId); });
}

int32_t IntRights2_impl::RemoveRight(int32_t rightId, int32_t principalId, int32_t objectId,
                                     const char16_t* scope, const char16_t* objectType) {
    return Change([&](Rights2RequestWriter& w) {
        w.AppendRemoveRight(rightId, principalId, objectId, scope, objectType);
    });
}

int32_t IntRights2_impl::RemoveLimit(int32_t rightId, int32_t principalId, int32_t objectId,
                                     const char16_t* scope, const char16_t* objectType) {
    return Change([&](Rights2RequestWriter& w) {
        w.AppendRemoveLimit(rightId, principalId, objectId, scope, objectType);
    });
}

int32_t IntRights2_impl::RemoveRole(int32_t roleId, int32_t principalId, int32_t objectId) {
    return Change([&](Rights2RequestWriter& w) { w.AppendRemoveRole(roleId, principalId, objectId); });
}

// Takes no right id, scope or type: one record names just the principal and the object.
// RemoveLimits and RemoveRoles do the same for their kind.
int32_t IntRights2_impl::RemoveRights(int32_t principalId, int32_t objectId) {
    return Change([&](Rights2RequestWriter& w) { w.AppendRemoveRights(principalId, objectId); });
}

int32_t IntRights2_impl::RemoveLimits(int32_t principalId, int32_t objectId) {
    return Change([&](Rights2RequestWriter& w) { w.AppendRemoveLimits(principalId, objectId); });
}

int32_t IntRights2_impl::RemoveRoles(int32_t principalId, int32_t objectId) {
    return Change([&](Rights2RequestWriter& w) { w.AppendRemoveRoles(principalId, objectId); });
}

// Rights, limits and roles share one reply parser, so the request record alone decides which kind
// comes back in the entries.
int32_t IntRights2_impl::GetExplicitRights(int32_t objectId, Entries& rights) {
    return Query([&](Rights2RequestWriter& w) { w.AppendGetExplicitRights(objectId); },
                 [&](const uint8_t* reply, size_t length) { return ParseExplicitInfo(reply, length, rights); });
}

int32_t IntRights2_impl::GetExplicitLimits(int32_t objectId, Entries& limits) {
    return Query([&](Rights2RequestWriter& w) { w.AppendGetExplicitLimits(objectId); },
                 [&](const uint8_t* reply, size_t length) { return ParseExplicitInfo(reply, length, limits); });
}

int32_t IntRights2_impl::GetExplicitRoles(int32_t objectId, Entries& roles) {
    return Query([&](Rights2RequestWriter& w) { w.AppendGetExplicitRoles(objectId); },
                 [&](const uint8_t* reply, size_t length) { return ParseExplicitInfo(reply, length, roles); });
}

// One reply fills both lists, which saves a second call to the server.
int32_t IntRights2_impl::GetKnownRightsAndLimits(int32_t objectId, Ids& rights, Ids& limits) {
    return Query([&](Rights2RequestWriter& w) { w.AppendGetKnownRightsAndLimits(objectId); },
                 [&](const uint8_t* reply, size_t length) {
                     return ParseKnownRightsAndLimits(reply, length, rights, limits);
                 });
}

int32_t IntRights2_impl::GetKnownRoles(SIArray<SecurityRoleItem>& roles) {
    return Query([&](Rights2RequestWriter& w) { w.AppendGetKnownRoles(); },
                 [&](const uint8_t* reply, size_t length) { return ParseKnownRoles(reply, length, roles); });
}

// Fetches all three lists in one call. The object comes before the principal here, the reverse of
// SetRight and the removals; both are int32_t, so the compiler does not notice a swap.
int32_t IntRights2_impl::GetSecurityInfoForPrincipal(int32_t objectId, int32_t principalId, Entries& rights,
                                                     Entries& limits, Entries& roles) {
    return Query([&](Rights2RequestWriter& w) { w.AppendGetSecurityInfoForPrincipal(objectId, principalId); },
                 [&](const uint8_t* reply, size_t length) {
                     return ParseSecurityInfoForPrincipal(reply, length, rights, limits, roles);
                 });
}
