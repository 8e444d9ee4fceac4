// The set-rights and get-rights implementations and the string iterator on an
// in-process channel: changes sent at once or in a batch, refused changes,
// the restore of an unsent commit, the statuses of the checks and the
// iterator's moves and copies.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "mirror_security_context.h"
#include "rights/get_rights.h"
#include "rights/set_rights.h"
#include "rights/str_iterator.h"

namespace {

using namespace RightsTest;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;

// Tests IntSetRights_impl on a channel within the process, which plays queued answers or failures
// and records the requests of each call. No cache controller is attached to the security context,
// so the changes have to work without one.
class SetRightsTest : public ::testing::Test {
  protected:
    CSmartRefCountPtr<FakeBatchProcess> channel{new FakeBatchProcess};
    CSmartRefCountPtr<MirrorSecurityContext> security{new MirrorSecurityContext};
    CSmartRefCountPtr<IntSetRights_impl> rights{new IntSetRights_impl(channel, security.get())};
};

TEST_F(SetRightsTest, AChangeOutsideABatchIsSentAtOnce) {
    channel->Answer(Out::Stream({Out::NotExist()}));
    EXPECT_EQ(0, rights->SetRightBool(3, u"#12", u"#5", u"Folder", true));
    ASSERT_EQ(1u, channel->Calls());
    const Batch::BatchInStream sent = channel->Requests(0);
    ASSERT_EQ(1u, sent.length());
    // The tag must be confirmed before GrantRightBool() is read, and a mismatch has to end the
    // test.
    ASSERT_EQ(Batch::GrantRightBoolInTAG, sent[0]._d());
    EXPECT_TRUE(sent[0].GrantRightBool().Grant);
    EXPECT_STREQ(L"#12", sent[0].GrantRightBool().GroupID.in());
    // A change sent directly leaves nothing behind that a later batch could send a second time.
    EXPECT_EQ(0u, rights->GetBatch()->GetCallCount());
}

TEST_F(SetRightsTest, AChangeTheCmsRefusesRaises) {
    // Reason 10503 has a message of its own, 42005; 0x42 stands for the other reasons, which are
    // reported as 42171.
    for (uint32_t reason : {10503u, 0x42u}) {
        channel->Answer(Out::Stream({Out::Failure(reason, Batch::GrantRightStringInTAG)}));
        const auto e = Raised([&] { rights->SetRightString(3, u"#12", u"#5", u"Folder", u"v"); });
        EXPECT_EQ(reason == 10503 ? 42005u : 42171u, e.get_MessageId());
        EXPECT_EQ(0u, rights->GetBatch()->GetCallCount());
    }
    // a refused call in a committed batch raises too, after the batch ended
    rights->BeginBatch();
    rights->RemoveRight(1, u"#12", u"#5", u"t");
    rights->RemoveRight(2, u"#12", u"#5", u"t");
    // The first change is accepted and the second refused, so the commit has to look at every
    // answer and not just the first. The checks below show that the batch is closed and emptied
    // before the exception leaves.
    channel->Answer(Out::Stream({Out::NotExist(), Out::Failure(0x42, Batch::RemoveRightInTAG)}));
    EXPECT_EQ(42171u, Raised([&] { rights->CommitBatch(); }).get_MessageId());
    EXPECT_FALSE(rights->GetBatch()->IsBatching());
    EXPECT_EQ(0u, rights->GetBatch()->GetCallCount());
}

TEST_F(SetRightsTest, ABatchSendsItsChangesInOrderAtCommit) {
    EXPECT_EQ(0, rights->BeginBatch());
    EXPECT_EQ(4, rights->SetRightLong(7, u"#12", u"#5", u"t", 99));
    // Null is allowed for the group and the type and does not stop the call from being queued.
    EXPECT_EQ(4, rights->RemoveRight(8, nullptr, u"#5", nullptr));
    EXPECT_EQ(0u, channel->Calls());
    // No answer is queued here, so the fake channel's default reply has to count as acceptance.
    EXPECT_EQ(0, rights->CommitBatch());
    ASSERT_EQ(1u, channel->Calls());
    const Batch::BatchInStream sent = channel->Requests(0);
    ASSERT_EQ(2u, sent.length());
    EXPECT_EQ(99u, sent[0].GrantRightDWord().RightValue);
    EXPECT_EQ(Batch::RemoveRightInTAG, sent[1]._d());
    // 1 records that the last batch operation was a commit; a rollback is recorded as 2.
    // RestoreBatchInfo depends on this record.
    EXPECT_EQ(1, rights->GetBatchState());

    rights->BeginBatch();
    rights->SetRightBool(1, u"#12", u"#5", u"t", false);
    rights->SetRightBool(2, u"#12", u"#5", u"t", false);
    // The queued changes are dropped without a call: the channel still counts the one from the
    // commit above.
    EXPECT_EQ(0, rights->RollbackBatch());
    EXPECT_EQ(1u, channel->Calls());
    EXPECT_EQ(0u, rights->GetBatch()->GetCallCount());
}

TEST_F(SetRightsTest, BatchMisuseRaisesAndRecordsTheOperation) {
    // A commit without a batch raises, yet is recorded as the last operation all the same, so the
    // state tells what was attempted and not what succeeded.
    EXPECT_EQ(42170u, Raised([&] { rights->CommitBatch(); }).get_MessageId());
    EXPECT_EQ(1, rights->GetBatchState());
    EXPECT_EQ(42170u, Raised([&] { rights->RollbackBatch(); }).get_MessageId());
    EXPECT_EQ(2, rights->GetBatchState());
    rights->BeginBatch();
    // The refused second BeginBatch leaves the first batch open, which is why the rollback that
    // follows succeeds.
    EXPECT_EQ(42169u, Raised([&] { rights->BeginBatch(); }).get_MessageId());
    EXPECT_EQ(0, rights->RollbackBatch()) << "an empty rollback";
    EXPECT_EQ(0u, channel->Calls());
}

// Follows two changes through a failed commit: the batch closes but its calls are kept, the
// replacement takes them over and sends them, and the old object clears its own copy when it is
// next used.
TEST_F(SetRightsTest, ACommitThatCouldNotBeSentIsResentByTheReplacement) {
    rights->BeginBatch();
    rights->SetRightLong(7, u"#12", u"#5", u"t", 1);
    rights->RemoveRight(8, u"#12", u"#5", u"t");
    // TRANSIENT with COMPLETED_NO means that the request was not carried out, so sending it again
    // does not apply a change twice.
    channel->Fail([] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); });
    EXPECT_THROW(rights->CommitBatch(), Plxlibhelper400::GenericClientException);
    EXPECT_FALSE(rights->GetBatch()->IsBatching());

    CSmartRefCountPtr<IntSetRights_impl> replacement(new IntSetRights_impl(channel, security.get()));
    replacement->RestoreBatchInfo(rights.get());
    EXPECT_TRUE(replacement->GetBatch()->IsBatching());
    EXPECT_EQ(0, replacement->CommitBatch());
    // The failed attempt counts as call 0, which makes the resend call 1.
    ASSERT_EQ(2u, channel->Calls());
    EXPECT_EQ(2u, channel->Requests(1).length());

    // the old object drops them with its next change
    rights->SetRightBool(1, u"#12", u"#5", u"t", true);
    EXPECT_EQ(1u, channel->Requests(2).length());
    // a direct change that fails keeps nothing
    channel->Fail([] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); });
    EXPECT_THROW(rights->SetRightBool(1, u"#12", u"#5", u"t", true), Plxlibhelper400::GenericClientException);
    // Outside a batch there is no commit to repeat, so a failed change is dropped and its caller
    // has to issue it again.
    EXPECT_EQ(0u, rights->GetBatch()->GetCallCount());
}

// The restore takes over calls when the last operation was a commit. A batch that was begun and
// not committed is not carried over, so the replacement stays closed and the caller has to begin
// again.
TEST_F(SetRightsTest, RestoreFromAnObjectThatBeganABatchOpensNone) {
    rights->BeginBatch();
    rights->RemoveRight(8, u"#12", u"#5", u"t");
    CSmartRefCountPtr<IntSetRights_impl> replacement(new IntSetRights_impl(channel, security.get()));
    replacement->RestoreBatchInfo(rights.get());
    EXPECT_FALSE(replacement->GetBatch()->IsBatching());
    replacement->RestoreBatchInfo(nullptr);  // reported, nothing else
    EXPECT_FALSE(replacement->GetBatch()->IsBatching());
}

class GetRightsTest : public ::testing::Test {
  protected:
    // The controller has to be attached before the get-rights object is built, since its checks
    // are answered through the context's controller. The controller takes the manual clock, so the
    // age of entries stays fixed during these tests.
    void SetUp() override {
        security->Attach(new IntCacheController_impl(channel, security.get(), clock));
        rights = CSmartRefCountPtr<IntGetRights_impl>(new IntGetRights_impl(security.get()));
    }
    CSmartRefCountPtr<FakeBatchProcess> channel{new FakeBatchProcess};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    CSmartRefCountPtr<MirrorSecurityContext> security{new MirrorSecurityContext};
    CSmartRefCountPtr<IntGetRights_impl> rights;
};

TEST_F(GetRightsTest, BooleanAnswersBecomeGrantedOrDenied) {
    // Answers are played in the order they are queued, one for each call that reaches the channel,
    // so they line up with the checks below.
    channel->Answer(Out::Stream({Out::Bool(true)}));
    channel->Answer(Out::Stream({Out::Bool(false)}));
    channel->Answer(Out::Stream({Out::NotExist()}));
    channel->Answer(Out::Stream(
        {Out::AdmBool(0, true), Out::AdmBool(1, false), Out::AdmBool(2, true), Out::AdmBool(3, true)}));
    EXPECT_EQ(1, rights->CheckBool(1, u"#5", u"t"));
    EXPECT_EQ(2, rights->CheckBool(2, u"#5", u"t"));
    EXPECT_EQ(3, rights->CheckBool(3, u"#5", u"t"));
    // Mask 31 takes in components 0 to 4, and the denial of component 1 outweighs the three
    // grants, giving 2.
    EXPECT_EQ(2, rights->AdmCheckBool(4, u"#12", u"#5", u"t", 31));
    // The same question with mask 1 looks at component 0 alone, so the denial of component 1 no
    // longer matters.
    EXPECT_EQ(1, rights->AdmCheckBool(4, u"#12", u"#5", u"t", 1));
    EXPECT_EQ(u"#12", rights->GetUserId());
}

TEST_F(GetRightsTest, NumbersListsAndStringIterators) {
    channel->Answer(Out::Stream({Out::DWord(2, 9)}));
    channel->Answer(Out::Stream({Out::Strings({u"x", u"yz"})}));
    channel->Answer(Out::Stream({Out::Failure(7)}));
    int32_t value = 0;
    EXPECT_EQ(0, rights->CheckLong(1, u"#5", u"t", 0, value));
    EXPECT_EQ(2, value);
    // The second check is answered from the entry the first one stored. A further call would take
    // the strings answer queued next and upset the rest of the test.
    EXPECT_EQ(0, rights->CheckLong(1, u"#5", u"t", 1, value));
    EXPECT_EQ(9, value);
    CStrIterator* iterator = nullptr;
    EXPECT_EQ(0, rights->CheckString(2, u"#5", u"t", iterator));
    CSmartRefCountPtr<CStrIterator> strings(iterator);
    ASSERT_NE(nullptr, iterator);
    // The iterator holds two strings, so this 1 is its reference count: the smart pointer took
    // over the reference it was given without adding another.
    EXPECT_EQ(1, iterator->getCount());
    EXPECT_EQ((RightStrings{u"x", u"yz"}), static_cast<IntStrIterator*>(iterator)->m_Strings);
    // the controller's failures pass through; no iterator is handed out
    CStrIterator* none = nullptr;
    EXPECT_EQ(42171u, Raised([&] { rights->CheckString(3, u"#5", u"t", none); }).get_MessageId());
    // On failure the output pointer stays null, so the caller has nothing to release.
    EXPECT_EQ(nullptr, none);
}

TEST(StrIterator, MovesOverThreeStringsAndNone) {
    CSmartRefCountPtr<IntStrIterator> empty(new IntStrIterator);
    uint32_t length = 9;
    char16_t buffer[8] = {};
    uint32_t size = 8;
    // An empty iterator is at the first position but not at the last, so a loop that waits for
    // IsLast would not end on it; IsEmpty has to be asked first.
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->IsFirst());
    EXPECT_FALSE(empty->IsLast());
    EXPECT_FALSE(empty->GetCurrentLength(length));
    // The length is set to 0 even though the call returns false; the 9 from before is overwritten.
    EXPECT_EQ(0u, length);
    EXPECT_FALSE(empty->GetCurrent(buffer, &size));
    EXPECT_FALSE(empty->MoveNext());
    EXPECT_FALSE(empty->MovePrevious());

    CSmartRefCountPtr<IntStrIterator> three(new IntStrIterator);
    three->m_Strings = {u"a", u"bb", u"ccc"};
    // The iterator starts on the first string and not before it, so two moves reach the third. A
    // move past either end returns false and keeps the position, as the length of 3 afterwards
    // shows.
    EXPECT_TRUE(three->MoveNext());
    EXPECT_TRUE(three->MoveNext());
    EXPECT_FALSE(three->MoveNext());
    EXPECT_TRUE(three->IsLast());
    EXPECT_TRUE(three->GetCurrentLength(length));
    EXPECT_EQ(3u, length);
    EXPECT_TRUE(three->MovePrevious());
    EXPECT_TRUE(three->MovePrevious());
    EXPECT_FALSE(three->MovePrevious());
    EXPECT_TRUE(three->IsFirst());
}

TEST(StrIterator, GetCurrentNeedsRoomForTheTerminator) {
    CSmartRefCountPtr<IntStrIterator> it(new IntStrIterator);
    it->m_Strings = {u"abc"};
    char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    // The size counts characters including the terminator: "abc" needs 4, so 3 is refused.
    uint32_t size = 3;
    const auto e = Raised([&] { it->GetCurrent(buffer, &size); });
    EXPECT_EQ(RightsErrors::kBufferSmall, e.get_ErrorCode());
    EXPECT_EQ(46701u, e.get_MessageId());
    EXPECT_EQ(u"The buffer is too small", e.get_Text());
    // The size is checked before anything is copied, so the caller's buffer does not end up with a
    // partial text.
    EXPECT_EQ(u'x', buffer[0]) << "nothing copied";
    size = 4;
    EXPECT_TRUE(it->GetCurrent(buffer, &size));
    EXPECT_EQ(std::u16string_view(u"abc"), std::u16string_view(buffer));
    // The fifth character lies beyond the size passed in and must be left alone.
    EXPECT_EQ(u'x', buffer[4]);
    EXPECT_EQ(4u, size);
}

// The reference cycle of the client security and its cache controller.
class CountedController : public IntCacheController_impl {
  public:
    // No clock is passed, so the base class takes its default; ages play no part in this test.
    CountedController(const CSmartRefCountPtr<BatchProcess>& channel, CRightsSecurityContext* security,
                      int* destroyed)
        : IntCacheController_impl(channel, security), m_destroyed(destroyed) {}

  protected:
    // Protected, so the object cannot be deleted directly or put on the stack. The count then
    // shows that the last release ran the destructor, and that it ran once.
    ~CountedController() override { ++*m_destroyed; }

  private:
    int* m_destroyed;
};

// The security context and its controller refer to each other, so plain counting could keep both
// alive for good, or free one while the other is still in use. Each order checks that nothing is
// destroyed while an outside reference remains, and that the last release destroys both.
TEST(ReferenceCycle, EitherReleaseOrderDestroysBothOnce) {
    enum Order { SecurityFirst, ControllerFirst, ThroughGetRights };
    for (Order order : {SecurityFirst, ControllerFirst, ThroughGetRights}) {
        SCOPED_TRACE(order);
        int securityGone = 0;
        int controllerGone = 0;
        CSmartRefCountPtr<FakeBatchProcess> channel(new FakeBatchProcess);
        // Raw pointers on purpose: the order of the releases is what is being tested, and smart
        // pointers would release in the order of their scope.
        auto* security = new MirrorSecurityContext(&securityGone);  // the session's reference
        security->Attach(new CountedController(channel, security, &controllerGone));
        CCacheController* outside = security->GetCacheControllerForRights();  // the COM object's
        // This object holds on to the security context, so in the third order it is the last
        // outside reference.
        CGetRights* getRights = order == ThroughGetRights ? new IntGetRights_impl(security) : nullptr;
        if (order == ControllerFirst) {
            outside->release();
            EXPECT_EQ(0, securityGone + controllerGone);
            security->release();
        } else {
            security->release();
            // The controller's outside reference has to keep the security context alive too,
            // because the controller still uses it.
            EXPECT_EQ(0, securityGone + controllerGone);
            outside->release();
            if (getRights) {
                // The session's and the controller's references are gone, yet both objects must
                // survive until the get-rights object lets go.
                EXPECT_EQ(0, securityGone + controllerGone);
                getRights->release();
            }
        }
        EXPECT_EQ(1, securityGone);
        EXPECT_EQ(1, controllerGone);
    }
}

}  // namespace
