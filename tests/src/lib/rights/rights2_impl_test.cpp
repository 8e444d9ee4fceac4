// IntRights2_impl over an in-process channel that records every serialised
// batch it is given: one send per direct operation, one per committed batch,
// the batch operations and their misuse, queries and their replies, and the
// failures of the channel and of the server.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "rights/rights2_impl.h"
#include "rights/rights2_stream_writer.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Plxlibhelper400::GenericClientException;
typedef std::vector<uint8_t> Bytes;

// Records every serialised batch; answers each with the next scripted reply
// (no bytes when none is left), raises what a test asks for, or, as the
// older channel forms do, brings no reply back at all.
class RecordingChannel : public BatchProcess {
  public:
    std::vector<Bytes> sent;
    std::deque<Bytes> replies;
    // Stays in force for every send until a test sets it to null, unlike a reply, which is used
    // once.
    std::function<void()> raise;  // run before answering
    bool carriesSerialisedBatches = true;

    void Process(const PLX_PLXs_Batch::BatchInStream&, PLX_PLXs_Batch::BatchOutStream*&) override {
        // Marks the test failed without stopping it, so a request sent by the wrong route shows up
        // even when the rest of the test passes.
        ADD_FAILURE() << "rights-2 requests go as serialised batches";
    }
    void processSerializedBatch(const PLX_PLXs_Buffer& request, PLX_PLXs_Buffer*& reply) override {
        // Returns before anything is recorded and leaves reply untouched. The missing reply is
        // what the implementation has to report as PLX_E_NOT_IMPLEMENTED.
        if (!carriesSerialisedBatches) return;
        // Recorded before raise runs, so a send that fails still appears in sent; the tests of
        // failed commits count on it.
        sent.emplace_back(request.get_buffer(), request.get_buffer() + request.length());
        if (raise) raise();
        // Without a scripted reply the caller gets a buffer of length 0. That is a valid answer
        // with no records and differs from bringing no reply back.
        Bytes answer;
        if (!replies.empty()) {
            answer = replies.front();
            replies.pop_front();
        }
        reply = new PLX_PLXs_Buffer(static_cast<CORBA::ULong>(answer.size()));
        // The constructor argument only reserves room; the length must be set before the bytes are
        // written.
        reply->length(static_cast<CORBA::ULong>(answer.size()));
        for (size_t i = 0; i < answer.size(); ++i) (*reply)[static_cast<CORBA::ULong>(i)] = answer[i];
    }
    void free() override {}
};

// The tests read the reference count that the base class keeps. The overrides are stubs, and there
// is no cache controller behind this security.
class CountingSecurity : public CRightsSecurityContext {
  public:
    Kestrel400::SWCharString GetUserId() override { return u"12"; }
    CCacheController* GetCacheControllerForRights() override { return nullptr; }
    void ReleaseCacheControllerIfLast() override {}
};

// Builds expected bytes with the production writer. Such comparisons prove which records are sent
// and in what order, not their encoding; the tests that spell out bytes pin that down.
Bytes Record(const std::function<void(Rights2RequestWriter&)>& write) {
    Bytes bytes;
    Rights2RequestWriter writer(bytes);
    write(writer);
    return bytes;
}

// A batch is its records laid end to end with nothing before, between or after them, so plain
// concatenation gives the expected send.
Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Uses the same arguments as the fixture's SetRight(); change the two together or the comparisons
// with this record fail.
const Bytes kSetRight = Record([](Rights2RequestWriter& w) { w.AppendSetRight(3, 7, 9, u"this", u"Folder", true); });
// GetKnownRoles reads this as a single role, id 5 named "CU". Other queries must reject it.
const Bytes kKnownRolesReply = {67, 0, 0, 0, 1, 7, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'C', 'U'};

class Rights2ImplTest : public ::testing::Test {
  protected:
    void SetUp() override {
        channel = CSmartRefCountPtr<RecordingChannel>(new RecordingChannel);
        security = CSmartRefCountPtr<CountingSecurity>(new CountingSecurity);
        // The implementation takes references of its own to the channel and the security; the
        // fixture keeps its own so that tests can inspect both afterwards.
        rights2 = CSmartRefCountPtr<IntRights2_impl>(new IntRights2_impl(channel, security.get()));
    }

    int32_t SetRight() { return rights2->SetRight(3, 7, 9, u"this", u"Folder", true); }

    static GenericClientException Caught(const std::function<void()>& call) {
        try {
            call();
        } catch (const GenericClientException& e) {
            return e;
        }
        // A call that doesn't throw marks the test failed, and the default exception returned lets
        // the remaining checks run.
        ADD_FAILURE() << "no GenericClientException";
        return GenericClientException();
    }

    CSmartRefCountPtr<RecordingChannel> channel;
    CSmartRefCountPtr<CountingSecurity> security;
    CSmartRefCountPtr<IntRights2_impl> rights2;
};

TEST_F(Rights2ImplTest, AChangeOutsideABatchIsOneSendOfItsRecord) {
    // A change doesn't parse its reply, so even bytes that no query would accept must not turn it
    // into a failure.
    channel->replies.push_back({99, 1, 2});  // whatever the reply holds
    EXPECT_EQ(0, SetRight());
    ASSERT_EQ(1u, channel->sent.size());
    EXPECT_EQ(kSetRight, channel->sent[0]);
    // The record leaves the request buffer once it is sent; otherwise it would go out again with
    // the next change.
    EXPECT_EQ(0u, rights2->GetBatch()->GetRequestSize());
}

TEST_F(Rights2ImplTest, ABatchOfThreeSetRoleIsOneSend) {
    EXPECT_EQ(0, rights2->BeginBatch());
    EXPECT_EQ(4, rights2->SetRole(1, 7, 9));
    EXPECT_EQ(4, rights2->SetRole(2, 7, 9));
    EXPECT_EQ(4, rights2->SetRole(3, 8, 9));
    // Queuing alone must not touch the channel; the single send checked below comes from the
    // commit.
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_EQ(0, rights2->CommitBatch());
    ASSERT_EQ(1u, channel->sent.size());
    EXPECT_EQ(Joined({Record([](Rights2RequestWriter& w) { w.AppendSetRole(1, 7, 9); }),
                      Record([](Rights2RequestWriter& w) { w.AppendSetRole(2, 7, 9); }),
                      Record([](Rights2RequestWriter& w) { w.AppendSetRole(3, 8, 9); })}),
              channel->sent[0]);
    // The batch state is 0 after BeginBatch, 1 after CommitBatch and 2 after RollbackBatch. It
    // tells the last batch operation, not whether a batch is open.
    EXPECT_EQ(1, rights2->GetBatchState());
    // the batch is closed: the next change goes at once
    EXPECT_EQ(0, SetRight());
    EXPECT_EQ(2u, channel->sent.size());
}

TEST_F(Rights2ImplTest, RollbackAndAnEmptyCommitSendNothing) {
    rights2->BeginBatch();
    EXPECT_EQ(4, SetRight());
    EXPECT_EQ(0, rights2->RollbackBatch());
    EXPECT_EQ(2, rights2->GetBatchState());
    rights2->BeginBatch();
    // The batch opened after the rollback starts empty: the SetRight queued before it was dropped,
    // so this commit has nothing to send and still returns 0.
    EXPECT_EQ(0, rights2->CommitBatch());
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_EQ(0, rights2->RemoveRoles(7, 9));
    ASSERT_EQ(1u, channel->sent.size());
    // One byte for the operation, then 7 and 9 in four bytes each with the high byte first: 1 + 4
    // + 4 = 9 bytes.
    EXPECT_EQ((Bytes{72, 0, 0, 0, 7, 0, 0, 0, 9}), channel->sent[0]);
}

TEST_F(Rights2ImplTest, BatchMisuseIsRefusedAndChangesOnlyTheBatchState) {
    rights2->BeginBatch();
    rights2->SetRole(1, 7, 9);
    GenericClientException e = Caught([&] { rights2->BeginBatch(); });
    EXPECT_EQ(static_cast<HRESULT>(0x80042A07u), e.get_ErrorCode());
    EXPECT_EQ(42169u, e.get_MessageId());
    EXPECT_EQ(u"Batch is already active.", e.get_Text());
    EXPECT_EQ(0, rights2->GetBatchState());
    // One SetRole record is 13 bytes: the operation byte and three ids of four bytes. The size
    // shows that the refused BeginBatch neither dropped the queued record nor added to it.
    EXPECT_EQ(13u, rights2->GetBatch()->GetRequestSize());
    EXPECT_EQ(0, rights2->CommitBatch());
    EXPECT_EQ(1u, channel->sent.size());

    // The batch was closed by the commit above, so both calls must be refused with the same code,
    // message id and text.
    for (auto call : {&IntRights2_impl::CommitBatch, &IntRights2_impl::RollbackBatch}) {
        e = Caught([&] { (rights2.get()->*call)(); });
        EXPECT_EQ(static_cast<HRESULT>(0x80042A07u), e.get_ErrorCode());
        EXPECT_EQ(42170u, e.get_MessageId());
        EXPECT_EQ(u"Batch is not active.", e.get_Text());
    }
    // The refused rollback still moved the state from 1 to 2. The loop order matters here, since
    // the last call decides the value.
    EXPECT_EQ(2, rights2->GetBatchState());
}

TEST_F(Rights2ImplTest, AQueryReadsTheReplyOfItsOwnSend) {
    channel->replies.push_back(kKnownRolesReply);
    SIArray<SecurityRoleItem> roles;
    EXPECT_EQ(0, rights2->GetKnownRoles(roles));
    EXPECT_EQ((SIArray<SecurityRoleItem>{{5, u"CU"}}), roles);
    ASSERT_EQ(1u, channel->sent.size());
    // The query has no arguments, so its request is the operation byte alone.
    EXPECT_EQ(Bytes{65}, channel->sent[0]);

    // a reply of no records still replaces the principal's security
    CRights2::Entries rights{{1, 1, u"", u"", 1}}, limits = rights, principalRoles = rights;
    // No scripted reply is left, so the channel answers with zero bytes. The three lists start
    // with one entry each to show that they are cleared and not merely left alone.
    EXPECT_EQ(0, rights2->GetSecurityInfoForPrincipal(9, 7, rights, limits, principalRoles));
    EXPECT_TRUE(rights.empty() && limits.empty() && principalRoles.empty());
    // The ids follow the argument order of the call, object 9 before principal 7, while
    // RemoveRoles takes the principal first.
    EXPECT_EQ((Bytes{45, 0, 0, 0, 9, 0, 0, 0, 7}), channel->sent[1]);
}

TEST_F(Rights2ImplTest, ARejectedReplyIsAFailureNamingItsPosition) {
    channel->replies.push_back(kKnownRolesReply);  // the answer of another query
    CRights2::Entries entries;
    const GenericClientException e = Caught([&] { rights2->GetExplicitRights(9, entries); });
    EXPECT_EQ(Plxlibhelper400::PLX_E_MARSHALLING, e.get_ErrorCode());
    // The reply belongs to another query, so its very first byte is already wrong and the position
    // reported is 0.
    EXPECT_NE(Kestrel400::SWCharString::npos, e.get_Text().find(u"at byte 0"));
    EXPECT_TRUE(entries.empty());
}

TEST_F(Rights2ImplTest, AQueryInsideABatchIsRefusedAndNotQueued) {
    rights2->BeginBatch();
    rights2->SetRole(1, 7, 9);
    SIArray<SecurityRoleItem> roles;
    CRights2::Ids ids, limitIds;
    CRights2::Entries entries;
    // The same list can stand for all three outputs of the last query because the call is refused
    // before any reply is read.
    const std::function<void()> queries[] = {
        [&] { rights2->GetKnownRoles(roles); },
        [&] { rights2->GetKnownRightsAndLimits(9, ids, limitIds); },
        [&] { rights2->GetExplicitLimits(9, entries); },
        [&] { rights2->GetSecurityInfoForPrincipal(9, 7, entries, entries, entries); },
    };
    for (const auto& query : queries)
        EXPECT_EQ(static_cast<HRESULT>(0x80042A07u), Caught(query).get_ErrorCode());
    EXPECT_EQ(0, rights2->CommitBatch());
    ASSERT_EQ(1u, channel->sent.size());
    // The committed send holds the SetRole record alone, so the refused queries left no bytes in
    // the batch.
    EXPECT_EQ(Record([](Rights2RequestWriter& w) { w.AppendSetRole(1, 7, 9); }), channel->sent[0]);
}

TEST_F(Rights2ImplTest, AChannelWithoutSerialisedBatchesIsRefused) {
    channel->carriesSerialisedBatches = false;
    EXPECT_EQ(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED, Caught([&] { SetRight(); }).get_ErrorCode());
    SIArray<SecurityRoleItem> roles;
    EXPECT_EQ(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED, Caught([&] { rights2->GetKnownRoles(roles); }).get_ErrorCode());
    rights2->BeginBatch();
    rights2->SetRole(1, 7, 9);
    // Inside a batch the refusal appears only at the commit: BeginBatch and SetRole just queue and
    // never reach the channel.
    EXPECT_EQ(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED, Caught([&] { rights2->CommitBatch(); }).get_ErrorCode());

    // A null channel is accepted by the constructor and must be refused on use with the same code
    // as a channel that brings no reply.
    CSmartRefCountPtr<IntRights2_impl> noChannel(new IntRights2_impl(nullptr, security.get()));
    EXPECT_EQ(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED,
              Caught([&] { noChannel->RemoveRights(1, 2); }).get_ErrorCode());
}

TEST_F(Rights2ImplTest, BrokerAndServerFailuresAreMapped) {
    // The cases cover a CORBA system exception, a server exception that carries an error code, and
    // a user exception of another type. A server code is added to PLX_SERVER_ERROR_BASE, while the
    // other two map to fixed codes.
    const struct {
        const char* name;
        std::function<void()> raise;
        HRESULT code;
    } cases[] = {
        {"communication", [] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); },
         Plxlibhelper400::PLX_E_COMMUNICATION_FAILURE},
        {"server", [] {
             PLX_plx_abuse abuse;
             abuse.errCode = 0x1234;
             throw abuse;
         },
         static_cast<HRESULT>(Plxlibhelper400::PLX_SERVER_ERROR_BASE + 0x1234)},
        {"other user exception", [] { throw ImplServ_TRVNFactory::connection_failure(); },
         Plxlibhelper400::PLX_E_SESSION_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel->raise = c.raise;
        EXPECT_EQ(c.code, Caught([&] { SetRight(); }).get_ErrorCode());
        // the failed record is not sent again with the next change
        channel->raise = nullptr;
        channel->sent.clear();
        EXPECT_EQ(0, rights2->SetRole(1, 7, 9));
        ASSERT_EQ(1u, channel->sent.size());
        // 13 bytes is one SetRole record. Had the failed SetRight stayed in the buffer, this send
        // would be longer.
        EXPECT_EQ(13u, channel->sent[0].size());
        channel->sent.clear();
    }
}

TEST_F(Rights2ImplTest, AFailedCommitKeepsTheBatchForItsRetry) {
    // Collects assertion reports, so that the end of the test can show that neither the failed
    // commit nor the restore raised one.
    std::vector<Kestrel400::SAssertReport> asserts;
    Kestrel400::SAssertObserver previous =
        Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport& r) { asserts.push_back(r); });
    rights2->BeginBatch();
    rights2->SetRole(1, 7, 9);
    rights2->SetRole(2, 7, 9);
    channel->raise = [] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); };
    EXPECT_EQ(Plxlibhelper400::PLX_E_COMMUNICATION_FAILURE, Caught([&] { rights2->CommitBatch(); }).get_ErrorCode());
    // A failed commit still counts as the last batch operation and closes the batch. State 1 is
    // what lets RestoreBatchInfo open it again below.
    EXPECT_EQ(1, rights2->GetBatchState());
    EXPECT_FALSE(rights2->GetBatch()->IsBatching());

    // the retry after a reconnect opens the batch again with the failed commit's records
    channel->raise = nullptr;
    // The implementation restores from itself: its own state 1 reopens the batch, and the records
    // kept from the failed commit are queued again.
    rights2->RestoreBatchInfo(rights2.get());
    EXPECT_EQ(0, rights2->CommitBatch());
    ASSERT_EQ(2u, channel->sent.size());
    EXPECT_EQ(channel->sent[0], channel->sent[1]);
    // Two SetRole records of 13 bytes each. Both sends are in the list because the channel records
    // a request before it raises.
    EXPECT_EQ(26u, channel->sent[1].size());
    EXPECT_TRUE(asserts.empty());
    Kestrel400::SetAssertObserver(previous);
}

// The counterpart of the retry: when the next operation is not RestoreBatchInfo, the records kept
// from the failed commit must be dropped. Each case runs a different next operation and expects
// its bytes alone in the second send.
TEST_F(Rights2ImplTest, AfterARefusedCommitChangesAreSentAtOnceAndQueriesAnswer) {
    const Bytes kSetRole1 = Record([](Rights2RequestWriter& w) { w.AppendSetRole(1, 7, 9); });
    const Bytes kSetRole2 = Record([](Rights2RequestWriter& w) { w.AppendSetRole(2, 7, 9); });
    const struct {
        const char* name;
        std::function<void()> next;
        Bytes sent;
    } cases[] = {
        {"a change", [&] { EXPECT_EQ(0, rights2->SetRole(2, 7, 9)); }, kSetRole2},
        {"a query",
         [&] {
             SIArray<SecurityRoleItem> roles;
             EXPECT_EQ(0, rights2->GetKnownRoles(roles));
             EXPECT_EQ(1u, roles.size());
         },
         Bytes{65}},
        {"a new batch",
         [&] {
             rights2->BeginBatch();
             EXPECT_EQ(4, rights2->SetRole(2, 7, 9));
             EXPECT_EQ(0, rights2->CommitBatch());
         },
         kSetRole2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel->sent.clear();
        // Each round opens a fresh batch. It must not carry records over from the round before, or
        // the first send would differ from kSetRole1.
        rights2->BeginBatch();
        EXPECT_EQ(4, rights2->SetRole(1, 7, 9));
        channel->raise = [] {
            PLX_plx_abuse abuse;
            abuse.errCode = 0x2907;  // access denied
            throw abuse;
        };
        // The server code 0x2907 added to PLX_SERVER_ERROR_BASE gives 0x80042907, the same mapping
        // as for a change sent at once.
        EXPECT_EQ(static_cast<HRESULT>(0x80042907u), Caught([&] { rights2->CommitBatch(); }).get_ErrorCode());
        EXPECT_FALSE(rights2->GetBatch()->IsBatching());
        // Committing again is not a retry: it is refused as "not active" and sends nothing, so the
        // count of two sends below still holds.
        EXPECT_EQ(42170u, Caught([&] { rights2->CommitBatch(); }).get_MessageId());
        channel->raise = nullptr;
        // The query case needs this reply; the two cases that send a change consume it without
        // reading it.
        channel->replies.push_back(kKnownRolesReply);
        c.next();
        ASSERT_EQ(2u, channel->sent.size());
        EXPECT_EQ(kSetRole1, channel->sent[0]);
        EXPECT_EQ(c.sent, channel->sent[1]) << "the refused records are not sent again";
        channel->replies.clear();
    }
}

TEST_F(Rights2ImplTest, RestoreBatchInfoOpensABatchOnlyAfterACommitOrRollback) {
    CSmartRefCountPtr<IntRights2_impl> other(new IntRights2_impl(channel, security.get()));
    // Restoring looks at the last batch operation of the other implementation; with none there is
    // nothing to reopen.
    rights2->RestoreBatchInfo(other.get());  // never had a batch operation
    EXPECT_FALSE(rights2->GetBatch()->IsBatching());
    other->BeginBatch();
    // The other batch is still open, at state 0, and that doesn't open one here either.
    rights2->RestoreBatchInfo(other.get());
    EXPECT_FALSE(rights2->GetBatch()->IsBatching());
    other->RollbackBatch();
    // After the rollback the other state is 2, so a batch opens here, and this implementation's
    // own state becomes 0 as after BeginBatch.
    rights2->RestoreBatchInfo(other.get());
    EXPECT_TRUE(rights2->GetBatch()->IsBatching());
    EXPECT_EQ(0, rights2->GetBatchState());
}

TEST_F(Rights2ImplTest, TheSecurityIsHeldForTheImplementationsLife) {
    // One reference belongs to the fixture and one to the implementation.
    EXPECT_EQ(2, security->getCount());
    // The channel's count is compared with its earlier value instead of a fixed number; what
    // matters is that exactly one reference goes away.
    const long channelRefs = channel->getCount();
    // Drops the fixture's reference, the last one, which destroys the implementation and with it
    // the references it held.
    rights2 = nullptr;
    EXPECT_EQ(1, security->getCount());
    EXPECT_EQ(channelRefs - 1, channel->getCount());
}

}  // namespace
