// Preloading and batch mode of the cache controller on an in-process channel:
// round trips, the pairing of answers with queued calls, the batch option,
// batch misuse, the restore after a reconnect and the locks under threads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "controller_fixture.h"

namespace {

using namespace RightsTest;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;

// Picks an answer by the kind of call, so tests can send calls in any number or order without
// listing outputs. Kinds without a case get a plain NotExist, which also serves the string preload
// below. An admin call needs four outputs, so this function does not suit one that is really sent.
Batch::BatchOutChunk AnswerOf(const Batch::BatchInChunk& in) {
    switch (in._d()) {
        case Batch::LoadCacheBoolInTAG:
            return Out::Bool(true);
        case Batch::LoadCacheDWordInTAG:
            return Out::DWord(1, 2);
        case Batch::PrincipalsInTAG:
            return Out::Principals({{u"p", u"v"}});
        default:
            return Out::NotExist();
    }
}

// Without an open batch a preload is sent at once as a batch of one. The result goes into the same
// entry a check looks up, so the check that follows costs no call.
TEST_F(ControllerTest, APreloadOutsideABatchIsOneRoundTripThatTheNextCheckFinds) {
    channel->Answer(Out::Stream({Out::Bool(true)}));
    controller->LoadCacheBool(3, u"#1", u"t");
    EXPECT_EQ(1u, channel->Calls());
    bool value = false;
    EXPECT_EQ(SI_S_OK, controller->Check(3, u"#1", u"t", value));
    EXPECT_TRUE(value);
    EXPECT_EQ(1u, channel->Calls());
    // The batch of one has to be emptied after use, or its call would be sent again with the next
    // one.
    EXPECT_EQ(0u, controller->GetBatch()->GetCallCount());
}

// Inside a batch a preload is only queued, and the commit sends the whole queue in a single
// request. The ten objects #0 to #9 differ, so ten entries are expected.
TEST_F(ControllerTest, TenPreloadsInABatchAreOneRoundTripAtCommit) {
    channel->AnswerEach(AnswerOf);
    EXPECT_EQ(0, controller->BeginBatch(false));
    for (int i = 0; i < 10; ++i) {
        // This string dies at the end of each round, long before the commit sends the call. A
        // queued call therefore cannot rely on the pointer it was given.
        const std::u16string object = u"#" + std::u16string(1, char16_t(u'0' + i));
        controller->LoadCacheBool(3, object.c_str(), u"t");
    }
    EXPECT_EQ(0u, channel->Calls());
    EXPECT_EQ(0, controller->CommitBatch());
    ASSERT_EQ(1u, channel->Calls());
    EXPECT_EQ(10u, channel->Requests(0).length());
    EXPECT_EQ(10u, controller->CacheSize());
    // State 1 marks a commit as the last batch operation. RestoreBatchInfo reads this value from
    // the old controller.
    EXPECT_EQ(1, controller->GetBatchState());
    // an empty batch makes no round trip and ends all the same
    controller->BeginBatch(false);
    EXPECT_EQ(0, controller->CommitBatch());
    EXPECT_EQ(1u, channel->Calls());
    EXPECT_EQ(RightsErrors::kBatchMode, Raised([&] { controller->CommitBatch(); }).get_ErrorCode());
}

// With the batch option set, a preload is dropped when its right was stored a short while ago. At
// 55 s right 1 still answers checks but is old enough to be loaded again, while right 2 at 10 s is
// not.
TEST_F(ControllerTest, TheBatchOptionSkipsRecentRightsOnly) {
    channel->AnswerEach(AnswerOf);
    controller->LoadCacheBool(1, u"#1", u"t");  // stored at 0 s
    clock->Advance(45000);
    controller->LoadCacheBool(2, u"#1", u"t");  // stored at 45 s
    clock->Advance(10000);
    const size_t before = channel->Calls();
    controller->BeginBatch(true);
    controller->LoadCacheBool(1, u"#1", u"t");            // 55 s old: queued
    controller->LoadCacheDWord(2, u"#1", u"t");           // 10 s old: skipped
    controller->AdmLoadCacheBool(2, u"#9", u"#1", u"t");  // admin preloads always go
    // Of the three preloads two are queued. Right 2 is skipped although it was stored as a boolean
    // and is now asked for as a number, so the type plays no part in the skip. The admin preload
    // counts as one call, though it would bring four outputs.
    EXPECT_EQ(2u, controller->GetBatch()->GetCallCount());
    controller->RollbackBatch();
    EXPECT_EQ(before, channel->Calls());
    // the option outlives the batch
    controller->LoadCacheString(2, u"#1", u"t");
    // No batch is open here, yet the option still applies, so the preload of right 2 is skipped
    // and not sent on its own.
    EXPECT_EQ(before, channel->Calls());
    // Opening a batch with false and rolling it back sends nothing. It serves to reset the option,
    // and then the same preload goes out.
    controller->BeginBatch(false);
    controller->RollbackBatch();
    controller->LoadCacheString(2, u"#1", u"t");
    EXPECT_EQ(before + 1, channel->Calls());
}

// A commit or rollback without an open batch raises, and so does a second BeginBatch. The state is
// set all the same: 1 after the refused commit, 2 after the refused rollback and 0 after the
// refused BeginBatch.
TEST_F(ControllerTest, BatchMisuseRaisesAndRecordsTheOperation) {
    const auto commit = Raised([&] { controller->CommitBatch(); });
    EXPECT_EQ(RightsErrors::kBatchMode, commit.get_ErrorCode());
    EXPECT_EQ(42170u, commit.get_MessageId());
    EXPECT_EQ(u"Batch is not active.", commit.get_Text());
    EXPECT_EQ(1, controller->GetBatchState());
    EXPECT_EQ(42170u, Raised([&] { controller->RollbackBatch(); }).get_MessageId());
    EXPECT_EQ(2, controller->GetBatchState());

    channel->AnswerEach(AnswerOf);
    controller->BeginBatch(false);
    controller->LoadCacheBool(1, u"#1", u"t");
    // The thread that opened the batch gets an exception here instead of waiting. Another thread
    // would wait, as the test with several threads below shows.
    const auto twice = Raised([&] { controller->BeginBatch(false); });
    EXPECT_EQ(42169u, twice.get_MessageId());
    EXPECT_EQ(u"Batch is already active.", twice.get_Text());
    EXPECT_EQ(0, controller->GetBatchState());
    // the first batch is still open and ends with its commit
    EXPECT_EQ(0, controller->CommitBatch());
    EXPECT_EQ(1u, channel->Calls());
    // another thread can open a batch now: the batch lock was given up in full
    std::thread other([&] {
        controller->BeginBatch(false);
        controller->RollbackBatch();
    });
    // If the refused BeginBatch had kept a level of the batch lock, the other thread would never
    // get it and this join would hang.
    other.join();
}

// A foreign thread gets the same message as if no batch were open, and gets it at once. Waiting
// for the lock would block forever here, because the owner is itself waiting in join.
TEST_F(ControllerTest, ABatchIsEndedOnlyByTheThreadThatOpenedIt) {
    controller->BeginBatch(false);
    std::thread other([&] {
        EXPECT_EQ(42170u, Raised([&] { controller->CommitBatch(); }).get_MessageId());
        EXPECT_EQ(42170u, Raised([&] { controller->RollbackBatch(); }).get_MessageId());
    });
    other.join();
    // The owner's rollback still returns 0, so the two refused attempts did not end the batch or
    // change who owns it.
    EXPECT_EQ(0, controller->RollbackBatch());
}

// A call takes as many outputs as its kind has: four for an admin call and one for each other.
// Outputs 0 to 3 go to the admin call, 4 is the failure, 5 the principals, 6 the denial and 7 the
// explicit numbers. Counting one output per call would shift everything after the first.
TEST_F(ControllerTest, AnswersArePairedWithTheirCallsAcrossAdminCallsAndFailures) {
    controller->BeginBatch(false);
    controller->AdmLoadCacheDWord(9, u"#12", u"#5", u"t");
    controller->LoadCacheBool(3, u"#6", u"t");  // fails
    controller->LoadCachePrincipals(u"#7", u"Folder");
    controller->LoadCheckExplicitRightDeny(4, u"#8");
    controller->LoadCacheExplicitDWord(u"#8");
    channel->Answer(Out::Stream({Out::AdmDWord(0, 1, 2), Out::AdmDWord(1, 3, 4), Out::AdmDWord(2, 5, 6),
                                 Out::AdmDWord(3, 7, 8), Out::Failure(0x55), Out::Principals({{u"n", u"v"}}),
                                 Out::Denied(true), Out::ExplicitDWord(u"P", 4, 9)}));
    EXPECT_EQ(0, controller->CommitBatch());
    // Seven entries are the four admin components and one each for principals, denial and explicit
    // rights. The failed boolean adds none, and the commit still returns 0.
    EXPECT_EQ(7u, controller->CacheSize());
    const size_t calls = channel->Calls();
    uint32_t n = 0;
    EXPECT_EQ(SI_S_OK, controller->AdmCheck_(9, u"#12", u"#5", u"t", 15, true, n));
    EXPECT_EQ(8u, n);
    SIArray<PrincipalItem> principals;
    EXPECT_EQ(SI_S_OK, controller->GetPrincipals(u"#7", u"Folder", principals));
    EXPECT_EQ(1u, principals.size());
    bool denied = false;
    EXPECT_EQ(SI_S_OK, controller->CheckExplicitDeny(4, u"#8", denied));
    EXPECT_TRUE(denied);
    SIArray<ExplicitRightItem> rights;
    // The flag false asks for the numeric explicit rights, the ones LoadCacheExplicitDWord has
    // loaded. With true the controller asks for the boolean ones.
    EXPECT_EQ(SI_S_OK, controller->AdmGetExplicitRights(u"#8", false, rights));
    EXPECT_EQ(calls, channel->Calls());
}

// In a batch a failed call is passed over without an exception, while the same reason in a direct
// check would raise. Its output still uses up a place, so the third call gets false and not the
// failure.
TEST_F(ControllerTest, TheSecondOfThreeFailingStoresTheFirstAndThird) {
    controller->BeginBatch(false);
    controller->LoadCacheBool(1, u"#1", u"t");
    controller->LoadCacheBool(2, u"#1", u"t");
    controller->LoadCacheBool(3, u"#1", u"t");
    channel->Answer(Out::Stream({Out::Bool(true), Out::Failure(10503), Out::Bool(false)}));
    EXPECT_EQ(0, controller->CommitBatch());
    EXPECT_EQ(2u, controller->CacheSize());
    bool value = false;
    EXPECT_EQ(SI_S_OK, controller->Check(1, u"#1", u"t", value));
    EXPECT_TRUE(value);
    EXPECT_EQ(SI_S_OK, controller->Check(3, u"#1", u"t", value));
    EXPECT_FALSE(value);
    EXPECT_EQ(1u, channel->Calls());
}

// A refused right is passed over, but an output that does not fit its call makes the rest of the
// stream unreliable, so the commit raises. What was stored before that point stays, and the batch
// is emptied and closed.
TEST_F(ControllerTest, AMalformedBatchAnswerEndsTheBatchAndKeepsWhatWasStoredBefore) {
    const struct {
        const char* name;
        Batch::BatchOutStream answer;
        size_t stored;
    } cases[] = {
        {"a numeric answer to a boolean call", Out::Stream({Out::Bool(true), Out::DWord(1, 2)}), 1},
        {"one answer short", Out::Stream({Out::Bool(true)}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases load the same rights, so without Clean the count would include the entry of
        // the case before.
        controller->Clean();
        controller->BeginBatch(false);
        controller->LoadCacheBool(1, u"#1", u"t");
        controller->LoadCacheBool(2, u"#1", u"t");
        channel->Answer(c.answer);
        const auto e = Raised([&] { controller->CommitBatch(); });
        // A commit reports one code for both kinds of bad answer, unlike a direct check, which
        // tells a wrong type from a missing output.
        EXPECT_EQ(RightsErrors::kSessionSdkFailure, e.get_ErrorCode());
        EXPECT_EQ(42256u, e.get_MessageId());
        EXPECT_EQ(c.stored, controller->CacheSize());
        EXPECT_EQ(0u, controller->GetBatch()->GetCallCount());
        EXPECT_FALSE(controller->GetBatch()->IsBatching());
    }
}

// Four calls take 1 + 4 + 1 + 1 = 7 of the nine outputs, and the last two are left unread without
// an error. The failure stores nothing, so 1 + 4 + 1 = 6 entries remain.
TEST_F(ControllerTest, OutputsAfterTheLastCallsAnswerAreLeftAndEveryCallKeepsItsOwn) {
    controller->BeginBatch(false);
    controller->LoadCacheBool(1, u"#1", u"t");
    controller->AdmLoadCacheBool(9, u"#12", u"#5", u"t");
    controller->LoadCacheDWord(2, u"#1", u"t");  // fails
    controller->LoadCachePrincipals(u"#7", u"Folder");
    channel->Answer(Out::Stream({Out::Bool(false), Out::AdmBool(0, true), Out::AdmBool(1, true),
                                 Out::AdmBool(2, false), Out::AdmBool(3, true), Out::Failure(0x55),
                                 Out::Principals({{u"n", u"v"}}), Out::Bool(true), Out::DWord(1, 2)}));
    EXPECT_EQ(0, controller->CommitBatch());
    EXPECT_FALSE(controller->GetBatch()->IsBatching());
    EXPECT_EQ(6u, controller->CacheSize());
    const size_t calls = channel->Calls();
    bool value = true;
    EXPECT_EQ(SI_S_OK, controller->Check(1, u"#1", u"t", value));
    EXPECT_FALSE(value);
    // Mask 3 counts components 0 and 1, both granted. Mask 4 below counts component 2 alone, the
    // denied one, which shows that each output went to its own index.
    EXPECT_EQ(SI_S_OK, controller->AdmCheck(9, u"#12", u"#5", u"t", 3, value));
    EXPECT_TRUE(value);
    EXPECT_EQ(SI_S_OK, controller->AdmCheck(9, u"#12", u"#5", u"t", 4, value));
    EXPECT_FALSE(value);
    SIArray<PrincipalItem> principals;
    EXPECT_EQ(SI_S_OK, controller->GetPrincipals(u"#7", u"Folder", principals));
    EXPECT_EQ((SIArray<PrincipalItem>{PrincipalItem(u"n", u"v")}), principals);
    EXPECT_EQ(calls, channel->Calls());
}

// Only what was stored before the batch survives: one call and one entry, both from the first
// preload. The two queued calls are gone, so a later batch cannot send them.
TEST_F(ControllerTest, RollbackSendsNothingAndLeavesTheCache) {
    channel->AnswerEach(AnswerOf);
    controller->LoadCacheBool(1, u"#1", u"t");
    controller->BeginBatch(false);
    controller->LoadCacheDWord(1, u"#2", u"t");
    controller->LoadCachePrincipals(u"#2", u"t");
    EXPECT_EQ(0, controller->RollbackBatch());
    EXPECT_EQ(1u, channel->Calls());
    EXPECT_EQ(1u, controller->CacheSize());
    EXPECT_EQ(0u, controller->GetBatch()->GetCallCount());
}

class RestoreTest : public ControllerTest {
  protected:
    // The replacement shares the channel and the clock with the first controller, so Calls and
    // Requests count both of them. Its cache and batch are its own.
    CSmartRefCountPtr<IntCacheController_impl> replacement{
        new IntCacheController_impl(channel, nullptr, clock)};
};

// A controller that has never run a batch operation has state 0, and restoring from it opens
// nothing. After a commit or a rollback the replacement gets an open batch with the old batch
// option, and with no calls when none were left unsent.
TEST_F(RestoreTest, RestoreOpensABatchOnlyAfterACommitOrRollback) {
    replacement->RestoreBatchInfo(controller.get());  // state 0
    EXPECT_FALSE(replacement->GetBatch()->IsBatching());

    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        controller->BeginBatch(state == 2);
        controller->LoadCachePrincipals(u"#1", u"t");
        if (state == 1) {
            channel->Answer(Out::Stream({Out::Principals({})}));
            controller->CommitBatch();
        } else {
            controller->RollbackBatch();
        }
        replacement->RestoreBatchInfo(controller.get());
        EXPECT_TRUE(replacement->GetBatch()->IsBatching());
        EXPECT_EQ(state == 2 ? 1 : 0, replacement->GetBatch()->GetBatchOption());
        EXPECT_EQ(0u, replacement->GetBatch()->GetCallCount());
        // The restore left a batch open on the replacement. It has to end here, or the restore of
        // the next round would meet an active batch.
        EXPECT_EQ(0, replacement->RollbackBatch());
    }
}

// When the request cannot be sent, the old controller closes its batch but keeps the queued calls.
// The restore takes them over, so the caller can repeat the commit on the replacement without
// queuing them again.
TEST_F(RestoreTest, ACommitThatCouldNotBeSentIsResentByTheReplacement) {
    controller->BeginBatch(false);
    controller->LoadCacheBool(1, u"#1", u"t");
    controller->AdmLoadCacheBool(2, u"#9", u"#1", u"t");
    channel->Fail([] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); });
    EXPECT_THROW(controller->CommitBatch(), Plxlibhelper400::GenericClientException);
    EXPECT_FALSE(controller->GetBatch()->IsBatching());

    replacement->RestoreBatchInfo(controller.get());
    channel->Answer(Out::Stream({Out::Bool(true), Out::AdmBool(0, true), Out::AdmBool(1, true),
                                 Out::AdmBool(2, true), Out::AdmBool(3, true)}));
    EXPECT_EQ(0, replacement->CommitBatch());
    ASSERT_EQ(2u, channel->Calls());
    EXPECT_EQ(2u, channel->Requests(1).length()) << "the retried commit sends the queued calls";
    // Five entries are one for the plain call and four for the components of the admin call.
    EXPECT_EQ(5u, replacement->CacheSize());

    // the old controller drops the unsent calls with its next preload
    channel->AnswerEach(AnswerOf);
    controller->LoadCacheBool(3, u"#1", u"t");
    EXPECT_EQ(1u, channel->Requests(2).length());
}

// A controller that, when asked for its batch state, finds out whether the
// restoring controller holds its cache lock at that moment (from another
// thread, since the lock is re-entrant).
class ProbingController : public IntCacheController_impl {
  public:
    // The probed controller is held as a plain pointer and is not kept alive by this class. In the
    // test the fixture owns it for longer than the probe runs.
    ProbingController(const CSmartRefCountPtr<BatchProcess>& channel, IntCacheController_impl* probed)
        : IntCacheController_impl(channel, nullptr), m_probed(probed) {}
    // RestoreBatchInfo asks the old controller for its state, which puts this code in the middle
    // of the restore. Returning 1 stands for a finished commit, so the restore goes on to open a
    // batch.
    int GetBatchState() override {
        std::thread probe([this] {
            cacheLockWasFree = m_probed->TryLock();
            // The lock is released by the thread that took it. The join below ends the thread
            // before the flag is read, so the flag needs no lock of its own.
            if (cacheLockWasFree) m_probed->Unlock();
        });
        probe.join();
        return 1;
    }
    // Starts as false, so the test also fails if the restore never asks for the state.
    bool cacheLockWasFree = false;

  private:
    IntCacheController_impl* m_probed;
};

// A thread with an open batch needs the cache to store its answers. A restore that waited for the
// batch lock while holding the cache lock could leave both threads waiting for each other.
TEST_F(RestoreTest, RestoreHoldsNoCacheLockWhileItGoesForTheBatchLock) {
    CSmartRefCountPtr<ProbingController> old(new ProbingController(channel, replacement.get()));
    replacement->RestoreBatchInfo(old.get());
    EXPECT_TRUE(old->cacheLockWasFree);
    EXPECT_TRUE(replacement->GetBatch()->IsBatching());
    replacement->RollbackBatch();
}

// This thread opens its batch before the second one starts, so the second has to wait. The
// checkers run and finish while that batch is open, which shows that plain checks do not wait for
// it.
TEST_F(ControllerTest, ThreadsShareTheCacheAndWaitForAnOpenBatch) {
    channel->AnswerEach(AnswerOf);
    std::atomic<bool> firstCommitted{false};
    controller->BeginBatch(false);
    controller->LoadCacheBool(1, u"#1", u"t");

    std::thread second([&] {
        controller->BeginBatch(false);  // waits for the first batch
        EXPECT_TRUE(firstCommitted.load());
        controller->LoadCacheBool(2, u"#1", u"t");
        controller->CommitBatch();
    });
    std::vector<std::thread> checkers;
    for (int t = 0; t < 4; ++t)
        checkers.emplace_back([&, t] {
            const std::u16string object = u"#" + std::u16string(1, char16_t(u'a' + t));
            bool value = false;
            uint32_t n = 0;
            for (int i = 0; i < 50; ++i) {
                controller->Check(5, object.c_str(), u"t", value);
                controller->Check(6, object.c_str(), u"t", false, n);
                // Clean runs at rounds 0, 10, 20, 30 and 40 of each checker, so entries vanish
                // while other threads read them.
                if (i % 10 == 0) controller->Clean();
            }
        });
    // The checkers must be done before the commit. A late Clean could otherwise drop rights 1 and
    // 2 and make the final count fail.
    for (auto& c : checkers) c.join();
    // Set before the commit, because the second thread may run as soon as the commit gives up the
    // batch lock. Set afterwards, the flag could still be false when that thread looks at it.
    firstCommitted = true;
    controller->CommitBatch();
    second.join();
    bool value = false;
    const size_t calls = channel->Calls();
    // Rights 1 and 2 come from the two batches. An unchanged call count means both commits stored
    // their answers.
    controller->Check(1, u"#1", u"t", value);
    controller->Check(2, u"#1", u"t", value);
    EXPECT_EQ(calls, channel->Calls());
}

TEST_F(ControllerTest, AHitIsAnsweredWhileAnotherCheckWaitsForTheServer) {
    channel->Answer(Out::Stream({Out::Bool(true)}));
    bool value = false;
    controller->Check(1, u"#1", u"t", value);
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    // The channel reports that the call has arrived and then holds it until the test lets go, so
    // the miss is in progress for certain. The shared future can be copied into the lambda, which
    // a plain future cannot.
    channel->Fail([&, released] {
        entered.set_value();
        released.wait();
        throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO);
    });
    std::thread miss([&] {
        bool other = false;
        EXPECT_THROW(controller->Check(2, u"#1", u"t", other), Plxlibhelper400::GenericClientException);
    });
    // Without this wait the hit could run before the miss reaches the server, and the test would
    // prove nothing.
    entered.get_future().wait();
    // the server holds the miss, and with it the cache lock: hits still answer
    value = false;
    // If a hit needed the lock held by the miss, this line would never return, because the release
    // comes after it. Such a fault shows as a hang, not as a failed comparison.
    EXPECT_EQ(SI_S_OK, controller->Check(1, u"#1", u"t", value));
    EXPECT_TRUE(value);
    release.set_value();
    miss.join();
    // The two calls are the first load and the miss that failed. The hit in between added none.
    EXPECT_EQ(2u, channel->Calls());
}

}  // namespace
