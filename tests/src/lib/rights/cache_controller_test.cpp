// The cache controller's checks on an in-process channel: when the cache
// answers and when the server is asked, what is stored, the admin checks'
// aggregation and effective mode, and the failures of a refused or malformed
// answer.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "rights/str_iterator.h"

namespace {

using namespace RightsTest;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;

// The two answers differ so the test can tell which one a check returned. True comes from the
// first round trip, and false can come only from the second, once the entry is too old.
TEST_F(ControllerTest, ABooleanCheckIsAnsweredFromTheCacheFor60Seconds) {
    channel->Answer(Out::Stream({Out::Bool(true)}));
    channel->Answer(Out::Stream({Out::Bool(false)}));
    bool value = false;
    EXPECT_EQ(SI_S_OK, controller->Check(3, u"#42", u"Folder", value));
    EXPECT_TRUE(value);
    // The clock counts milliseconds. At an age of 59999 the entry still answers, and one step
    // later, at exactly 60000, it counts as expired and the server is asked again.
    clock->Advance(59999);
    EXPECT_EQ(SI_S_OK, controller->Check(3, u"#42", u"Folder", value));
    EXPECT_EQ(1u, channel->Calls());
    clock->Advance(1);
    EXPECT_EQ(SI_S_OK, controller->Check(3, u"#42", u"Folder", value));
    EXPECT_FALSE(value) << "the stale entry was replaced";
    EXPECT_EQ(2u, channel->Calls());
    EXPECT_EQ(1u, controller->CacheSize());

    // Requests(0) is what the first round trip sent. A single check goes out as a stream of one
    // call that carries the right and the object unchanged.
    const Batch::BatchInStream sent = channel->Requests(0);
    ASSERT_EQ(1u, sent.length());
    ASSERT_EQ(Batch::LoadCacheBoolInTAG, sent[0]._d());
    EXPECT_EQ(3u, sent[0].LoadCacheBool().RightID);
    EXPECT_STREQ(L"#42", sent[0].LoadCacheBool().ObjectID.in());
}

// Six checks on three rights cost three round trips, because a repeated question finds the entry
// its first asking stored. That holds for a right that does not exist as well as for one with a
// value.
TEST_F(ControllerTest, OneEntryAnswersMinimumMaximumAndNotExist) {
    // One numeric answer carries both ends, minimum 2 and maximum 9. The flag before the output
    // picks the end, so asking for the other one needs no new call.
    channel->Answer(Out::Stream({Out::DWord(2, 9)}));
    channel->Answer(Out::Stream({Out::NotExist()}));
    channel->Answer(Out::Stream({Out::Strings({u"a", u"b"})}));
    uint32_t n = 0;
    EXPECT_EQ(SI_S_OK, controller->Check(1, u"#1", u"t", false, n));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(SI_S_OK, controller->Check(1, u"#1", u"t", true, n));
    EXPECT_EQ(9u, n);
    bool b = true;
    EXPECT_EQ(SI_S_NOTEXIST, controller->Check(2, u"#1", u"t", b));
    EXPECT_EQ(SI_S_NOTEXIST, controller->Check(2, u"#1", u"t", b));
    EXPECT_TRUE(b) << "a missing right leaves the output alone";
    RightStrings strings;
    EXPECT_EQ(SI_S_OK, controller->Check(3, u"#1", u"t", strings));
    EXPECT_EQ(SI_S_OK, controller->Check(3, u"#1", u"t", strings));
    EXPECT_EQ((RightStrings{u"a", u"b"}), strings);
    EXPECT_EQ(3u, channel->Calls());
    // a boolean question about the numeric right's entry
    const auto e = Raised([&] { controller->Check(1, u"#1", u"t", b); });
    // The entry keeps the type of the answer it came from. A boolean question that meets a number
    // raises instead of converting it.
    EXPECT_EQ(u"Wrong type for Right.", e.get_Text());
}

// Lists, explicit denials and explicit rights do not follow the 60 second limit of plain checks.
// Their four answers serve both rounds, and the principals are still served a day later, until
// Clean.
TEST_F(ControllerTest, ObjectListsAndDenialsAreUsedHoweverOldUntilClean) {
    channel->Answer(Out::Stream({Out::Principals({{u"p", u"v"}})}));
    channel->Answer(Out::Stream({Out::ProgIds({u"Prog.A"})}));
    channel->Answer(Out::Stream({Out::Denied(true)}));
    channel->Answer(Out::Stream({Out::ExplicitBool(u"P1", 4, true)}));
    // This fifth answer stays queued until Clean forces a new call. An empty list is a valid
    // answer and raises nothing.
    channel->Answer(Out::Stream({Out::Principals({})}));
    SIArray<PrincipalItem> principals;
    SIArray<ProgIdItem> progIds;
    SIArray<ExplicitRightItem> rights;
    bool denied = false;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(SI_S_OK, controller->GetPrincipals(u"#5", u"Folder", principals));
        EXPECT_EQ(SI_S_OK, controller->GetProgIds(u"#5", u"Folder", progIds));
        EXPECT_EQ(SI_S_OK, controller->CheckExplicitDeny(7, u"#5", denied));
        EXPECT_EQ(SI_S_OK, controller->AdmGetExplicitRights(u"#5", true, rights));
        clock->Advance(30000);
    }
    EXPECT_EQ(4u, channel->Calls());
    EXPECT_EQ((SIArray<PrincipalItem>{PrincipalItem(u"p", u"v")}), principals);
    EXPECT_EQ((SIArray<ProgIdItem>{ProgIdItem(u"Prog.A")}), progIds);
    EXPECT_TRUE(denied);
    EXPECT_EQ(1u, rights.size());

    // This adds 86,400,000 ms to the 60,000 already passed, far beyond the age at which a boolean
    // entry expires.
    clock->Advance(24 * 3600 * 1000ull);
    EXPECT_EQ(SI_S_OK, controller->GetPrincipals(u"#5", u"Folder", principals));
    EXPECT_EQ(4u, channel->Calls());
    // Clean is what makes the next GetPrincipals go to the server, which raises the call count
    // from 4 to 5.
    controller->Clean();
    EXPECT_EQ(0u, controller->CacheSize());
    EXPECT_EQ(SI_S_OK, controller->GetPrincipals(u"#5", u"Folder", principals));
    EXPECT_EQ(5u, channel->Calls());
}

// The object text has to enter the cache key whole. A key that dropped the first character would
// merge #42 with x42, and one that read the digits as a number would merge #42 with #042.
TEST_F(ControllerTest, ObjectsThatDifferOnlyInTheFirstCharacterOrInLeadingZerosAreAskedApart) {
    channel->AnswerEach([](const Batch::BatchInChunk&) { return Out::Bool(true); });
    bool value = false;
    // The values are all true and say nothing here. The proof is the call count, since two objects
    // sharing an entry would leave it below 4.
    for (const char16_t* object : {u"#42", u"x42", u"#042", u"A"}) controller->Check(1, object, u"t", value);
    EXPECT_EQ(4u, channel->Calls());
}

// A denial is asked without a type, so right 7 on #5 could easily end up under the same key as a
// plain check. The two answers are opposites, so a shared entry would show as a wrong value or a
// missing second call.
TEST_F(ControllerTest, AnExplicitDenialIsNotAPlainCheckWithAnEmptyType) {
    channel->Answer(Out::Stream({Out::Denied(true)}));
    channel->Answer(Out::Stream({Out::Bool(false)}));
    bool denied = false;
    EXPECT_EQ(SI_S_OK, controller->CheckExplicitDeny(7, u"#5", denied));
    EXPECT_TRUE(denied);
    bool granted = true;
    // If this check found the denial's entry, granted would not come back false from a second
    // round trip.
    EXPECT_EQ(SI_S_OK, controller->Check(7, u"#5", u"", granted));
    EXPECT_FALSE(granted);
    EXPECT_EQ(2u, channel->Calls());
}

// The reason of a failed call decides the message, and its low 16 bits go into the error code.
// Reason 10503 has a message of its own, and the other two share the general one.
TEST_F(ControllerTest, AFailedCallRaisesByItsReason) {
    const struct {
        uint32_t reason;
        unsigned int messageId;
        const char16_t* text;
    } cases[] = {
        {10503, 42005, u"Don't have the right to perform the operation"},
        {0x1234, 42171, u"Failed to get Right from server."},
        {0x12345678, 42171, u"Failed to get Right from server."},
    };
    for (const auto& c : cases) {
        channel->Answer(Out::Stream({Out::Failure(c.reason)}));
        bool value = false;
        const auto e = Raised([&] { controller->Check(1, u"#1", u"t", value); });
        EXPECT_EQ(c.messageId, e.get_MessageId());
        EXPECT_EQ(SWCharString(c.text), e.get_Text());
        // Only the low half of the reason survives: 10503 is 0x2907 and gives 0x80042907, while
        // 0x12345678 loses its upper half and gives 0x80045678.
        EXPECT_EQ(static_cast<HRESULT>(0x80040000u + (c.reason & 0xFFFFu)), e.get_ErrorCode());
        EXPECT_TRUE(e.get_MessageParams().empty());
    }
    // A failure leaves no entry behind, so a later check asks the server again instead of
    // repeating the old failure.
    EXPECT_EQ(0u, controller->CacheSize());
}

// The answer's type is checked before anything is stored. An admin answer is refused for a plain
// question even though both carry a boolean, and an empty stream raises the index error, not the
// type error.
TEST_F(ControllerTest, AnAnswerOfTheWrongTypeOrCountIsRefusedAndNotStored) {
    const struct {
        const char* name;
        Batch::BatchOutStream answer;
        HRESULT code;
    } cases[] = {
        {"numeric answer to a boolean question", Out::Stream({Out::DWord(1, 2)}),
         RightsErrors::kBatchWrongType},
        {"admin answer to a plain question", Out::Stream({Out::AdmBool(0, true)}),
         RightsErrors::kBatchWrongType},
        {"no answer", Out::Stream({}), RightsErrors::kBatchInvalidIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel->Answer(c.answer);
        bool value = false;
        EXPECT_EQ(c.code, Raised([&] { controller->Check(1, u"#1", u"t", value); }).get_ErrorCode());
        // The cases share one key and no Clean runs between them, so an entry left by one case
        // would answer the next and hide its error.
        EXPECT_EQ(0u, controller->CacheSize());
    }
}

// A plain check reads the first output and ignores what follows, even a failure: in the second
// case reason 0x55 is never raised. An answer that is too long is accepted, while one that is too
// short is refused.
TEST_F(ControllerTest, AnAnswerWithMoreOutputsThanTheCheckReadsIsAnsweredFromTheOnesItReads) {
    const struct {
        const char* name;
        Batch::BatchOutStream answer;
        uint32_t status;
        bool value;
    } cases[] = {
        {"granted", Out::Stream({Out::Bool(true), Out::Bool(false)}), SI_S_OK, true},
        {"denied", Out::Stream({Out::Bool(false), Out::Failure(0x55)}), SI_S_OK, false},
        {"not existing", Out::Stream({Out::NotExist(), Out::Bool(true), Out::DWord(1, 2)}), SI_S_NOTEXIST,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case asks about the same right and object, so the entry of the case before has to
        // go or it would answer in place of the new stream.
        controller->Clean();
        channel->Answer(c.answer);
        bool value = false;
        EXPECT_EQ(c.status, controller->Check(1, u"#1", u"t", value));
        EXPECT_EQ(c.value, value);
        // stored: asked again without a round trip
        const size_t calls = channel->Calls();
        // The output starts as the opposite of the expected value, so a cached check that forgot
        // to write it would be noticed.
        value = !c.value;
        EXPECT_EQ(c.status, controller->Check(1, u"#1", u"t", value));
        // For a right that does not exist the check leaves the output as it was, so the value is
        // compared only when the status is SI_S_OK.
        if (c.status == SI_S_OK) {
            EXPECT_EQ(c.value, value);
        }
        EXPECT_EQ(calls, channel->Calls());
        EXPECT_EQ(1u, controller->CacheSize());
    }

    // The maximum has to be 9 from the first output. Reading the second would give 5.
    channel->Answer(Out::Stream({Out::DWord(2, 9), Out::DWord(5, 5)}));
    uint32_t n = 0;
    EXPECT_EQ(SI_S_OK, controller->Check(2, u"#1", u"t", true, n));
    EXPECT_EQ(9u, n);

    // an admin check reads its four components and leaves a fifth
    channel->Answer(Out::Stream({Out::AdmBool(0, true), Out::AdmBool(1, true), Out::AdmBool(2, true),
                                 Out::AdmBool(3, true), Out::AdmBool(0, false)}));
    // The fifth output repeats component 0 with a denial. If it were read, it would overwrite the
    // own component and turn the result to false.
    bool granted = false;
    EXPECT_EQ(SI_S_OK, controller->AdmCheck(9, u"#12", u"#5", u"t", 31, granted));
    EXPECT_TRUE(granted);
    // Six entries are one from the last case of the loop, one for numeric right 2 and four for the
    // components of the admin check.
    EXPECT_EQ(6u, controller->CacheSize());
}

// A transport exception from the channel reaches the caller as a GenericClientException, so
// callers need not catch CORBA types. The failed check must leave neither an entry nor a queued
// call.
TEST_F(ControllerTest, AServerFailurePassesThroughMapped) {
    channel->Fail([] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); });
    bool value = false;
    EXPECT_THROW(controller->Check(1, u"#1", u"t", value), Plxlibhelper400::GenericClientException);
    EXPECT_EQ(0u, controller->CacheSize());
    // the one-call batch is empty again for the next check
    channel->Answer(Out::Stream({Out::Bool(true)}));
    EXPECT_EQ(SI_S_OK, controller->Check(1, u"#1", u"t", value));
    // The failed attempt counts as request 0, so this looks at the second one. A length of 2 would
    // mean the failed call had stayed queued and was sent again.
    EXPECT_EQ(1u, channel->Requests(1).length());
}

// Admin checks

Batch::BatchOutStream FourBools(bool own, bool parents, bool groups, bool groupParents) {
    // The first argument of AdmBool is the component's index, and the index matches a mask bit: 1
    // counts component 0, 2 counts component 1, 4 counts component 2 and 8 counts component 3.
    return Out::Stream({Out::AdmBool(0, own), Out::AdmBool(1, parents), Out::AdmBool(2, groups),
                        Out::AdmBool(3, groupParents)});
}

// The result is granted when the counted components that exist are all granted. Mask 5 counts
// components 0 and 2, both missing, so the status is SI_S_NOTEXIST. Mask 15 skips those two and
// grants by components 1 and 3.
TEST_F(ControllerTest, AdminChecksAggregateTheComponentsTheMaskCounts) {
    const struct {
        const char* name;
        Batch::BatchOutStream answer;
        uint32_t mask;
        uint32_t status;
        bool value;
    } cases[] = {
        {"own component only", FourBools(true, false, false, false), 1, SI_S_OK, true},
        {"all four, one denied", FourBools(true, false, true, true), 31, SI_S_OK, false},
        {"no component bit", FourBools(true, true, true, true), 0, SI_S_NOTEXIST, false},
        {"counted components missing",
         Out::Stream(
             {Out::AdmNotExist(0), Out::AdmBool(1, false), Out::AdmNotExist(2), Out::AdmBool(3, false)}),
         5, SI_S_NOTEXIST, false},
        {"missing ones skipped",
         Out::Stream(
             {Out::AdmNotExist(0), Out::AdmBool(1, true), Out::AdmNotExist(2), Out::AdmBool(3, true)}),
         15, SI_S_OK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->Clean();
        channel->Answer(c.answer);
        // Unlike a plain check, an admin check writes its output even when it returns
        // SI_S_NOTEXIST: value starts as true in those cases and has to come back false.
        bool value = !c.value;
        EXPECT_EQ(c.status, controller->AdmCheck(9, u"#12", u"#5", u"Folder", c.mask, value));
        EXPECT_EQ(c.value, value);
        // Storing does not depend on the mask. Mask 1 counts one component and mask 0 none, yet
        // four entries are kept, missing ones included, so a later check with another mask can use
        // them.
        EXPECT_EQ(4u, controller->CacheSize()) << "all four components are stored";
        // and answer the same question from the cache
        const size_t calls = channel->Calls();
        value = !c.value;
        EXPECT_EQ(c.status, controller->AdmCheck(9, u"#12", u"#5", u"Folder", c.mask, value));
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(calls, channel->Calls());
    }
}

// Numbers are combined across the counted components: the minimum of 2 and 3 is 2, and the maximum
// of 5 and 9 is 9. One answer serves all four numeric checks, whatever their mask or end.
TEST_F(ControllerTest, NumericAndStringAdminChecks) {
    channel->Answer(Out::Stream(
        {Out::AdmDWord(0, 2, 5), Out::AdmDWord(1, 3, 9), Out::AdmNotExist(2), Out::AdmNotExist(3)}));
    uint32_t n = 0;
    EXPECT_EQ(SI_S_OK, controller->AdmCheck_(9, u"#12", u"#5", u"t", 31, true, n));
    EXPECT_EQ(9u, n);
    EXPECT_EQ(SI_S_OK, controller->AdmCheck_(9, u"#12", u"#5", u"t", 31, false, n));
    EXPECT_EQ(2u, n);
    // Mask 12 counts components 2 and 3, which do not exist. The output then holds the value the
    // comparison starts from, 0xFFFFFFFF for a minimum and 0 for a maximum, so callers must look
    // at the status before using it.
    EXPECT_EQ(SI_S_NOTEXIST, controller->AdmCheck_(9, u"#12", u"#5", u"t", 12, false, n));
    EXPECT_EQ(0xFFFFFFFFu, n);
    EXPECT_EQ(SI_S_NOTEXIST, controller->AdmCheck_(9, u"#12", u"#5", u"t", 12, true, n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(1u, channel->Calls());

    // Mask 11 counts components 0, 1 and 3. Their strings are joined in component order with
    // duplicates kept, and the old content of the output is dropped.
    channel->Answer(Out::Stream({Out::AdmStrings(0, {u"a"}), Out::AdmStrings(1, {u"b", u"a"}),
                                 Out::AdmNotExist(2), Out::AdmStrings(3, {u"c"})}));
    RightStrings strings{u"old"};
    EXPECT_EQ(SI_S_OK, controller->AdmCheckx(10, u"#12", u"#5", u"t", 11, strings));
    EXPECT_EQ((RightStrings{u"a", u"b", u"a", u"c"}), strings);
}

// Cached entries for rights 63 and 64 change which components a boolean check with mask 31 counts.
// What matters is that the entry is known, not its value: right 63 is stored here as denied and
// still narrows the check.
TEST_F(ControllerTest, TheEffectiveModeNarrowsByCachedRights63And64) {
    // right 63 known for the principal: its own components only
    channel->Answer(FourBools(false, false, false, false));
    bool value = true;
    controller->AdmCheck(63, u"#12", u"#5", u"t", 1, value);
    // With components 0 and 1 counted the result is true. Counting all four would give false
    // because of the two denials for the groups.
    channel->Answer(FourBools(true, true, false, false));
    EXPECT_EQ(SI_S_OK, controller->AdmCheck(9, u"#12", u"#5", u"t", 31, value));
    EXPECT_TRUE(value) << "the groups' denials are not counted";
    // from the cache as well
    EXPECT_EQ(SI_S_OK, controller->AdmCheck(9, u"#12", u"#5", u"t", 31, value));
    EXPECT_TRUE(value);

    // right 64 known without a principal: the components on the object only
    channel->Answer(FourBools(true, true, true, true));
    controller->AdmCheck(64, u"", u"#6", u"t", 1, value);
    // Here components 0 and 2 are granted and 1 and 3 denied, so true shows that the parents'
    // components were left out.
    channel->Answer(FourBools(true, false, true, false));
    EXPECT_EQ(SI_S_OK, controller->AdmCheck(9, u"#12", u"#6", u"t", 31, value));
    EXPECT_TRUE(value);
    // the numeric check never narrows
    channel->Answer(Out::Stream(
        {Out::AdmDWord(0, 1, 1), Out::AdmDWord(1, 8, 8), Out::AdmDWord(2, 1, 1), Out::AdmDWord(3, 1, 1)}));
    uint32_t n = 0;
    EXPECT_EQ(SI_S_OK, controller->AdmCheck_(10, u"#12", u"#6", u"t", 31, true, n));
    // The 8 comes from component 1, which the narrowing by right 64 would skip. A narrowed maximum
    // would be 1.
    EXPECT_EQ(8u, n);
}

// The four components expire separately, but an admin check takes them from the cache together or
// not at all. One fresh component does not save the round trip when the other three are too old.
TEST_F(ControllerTest, AnAdminCheckUsesTheCacheOnlyWithAllFourComponentsValid) {
    channel->Answer(FourBools(true, true, true, true));
    bool value = false;
    controller->AdmCheck(9, u"#12", u"#5", u"t", 31, value);
    // a preload 50 s later whose answer renews the own component alone
    clock->Advance(50000);
    // The index inside each output decides which entry it renews, not its place in the stream. All
    // four name component 0, so components 1 to 3 keep their first time stamp.
    channel->Answer(Out::Stream(
        {Out::AdmBool(0, true), Out::AdmBool(0, true), Out::AdmBool(0, true), Out::AdmBool(0, true)}));
    controller->AdmLoadCacheBool(9, u"#12", u"#5", u"t");
    EXPECT_EQ(2u, channel->Calls());
    // 61 s after the first answer three components have expired
    clock->Advance(11000);
    // At 61 s the own component is 11 s old and the others 61 s. The new answer denies component
    // 1, so false proves that the server was asked.
    channel->Answer(FourBools(true, false, true, true));
    EXPECT_EQ(SI_S_OK, controller->AdmCheck(9, u"#12", u"#5", u"t", 31, value));
    EXPECT_FALSE(value) << "answered from expired components";
    EXPECT_EQ(3u, channel->Calls());
}

// An admin check needs four good outputs before it stores the first. A failure, a short stream or
// a plain answer among them raises, and the components that were fine are not kept either.
TEST_F(ControllerTest, AnAdminCheckWithAPartlyFailedAnswerStoresNothing) {
    const struct {
        const char* name;
        Batch::BatchOutStream answer;
        HRESULT code;
    } cases[] = {
        {"third component failed",
         Out::Stream(
             {Out::AdmBool(0, true), Out::AdmBool(1, true), Out::Failure(0x77), Out::AdmBool(3, true)}),
         static_cast<HRESULT>(0x80040077u)},
        {"three components",
         Out::Stream({Out::AdmBool(0, true), Out::AdmBool(1, true), Out::AdmBool(2, true)}),
         RightsErrors::kBatchInvalidIndex},
        {"a plain answer among them",
         Out::Stream({Out::AdmBool(0, true), Out::Bool(true), Out::AdmBool(2, true), Out::AdmBool(3, true)}),
         RightsErrors::kBatchWrongType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel->Answer(c.answer);
        bool value = false;
        EXPECT_EQ(c.code,
                  Raised([&] { controller->AdmCheck(9, u"#12", u"#5", u"t", 31, value); }).get_ErrorCode());
        // A partial set would be of no use to a later check, which needs all four. The count of 0
        // also shows that each case starts from an empty cache without a Clean.
        EXPECT_EQ(0u, controller->CacheSize());
    }
}

}  // namespace
