// The client batch on an in-process channel: what each adder queues, reading
// inputs and outputs back, the wrong-type and index failures, the clearing of
// the input after Process and the mapping of what the channel throws.
#include "rights/si_batch.h"

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "rights/rights_errors.h"

namespace {

using namespace RightsTest;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;

// Runs SIBatch against a fake channel that records requests and answers or throws as the test
// tells it. A test queues calls through the adders, scripts the channel with Answer or Fail, calls
// Process and then reads back by index. Queued inputs and received outputs are two separate
// sequences, each with its own count and index range. The channel belongs to the fixture, which
// gtest builds anew for each test, so recorded requests and scripted answers do not carry over
// from one test to the next.
class SIBatchTest : public ::testing::Test {
  protected:
    CSmartRefCountPtr<FakeBatchProcess> channel{new FakeBatchProcess};
};

// The last argument picks the call type, and each adder has its own range. AddLoadCache takes 0 to
// 2 in the other tests and refuses 3 here. AddAdmLoadCache takes 4 but refuses 2 and 6, and
// AddAdmLoadCacheExplicit takes 14 but refuses 12 and 15.
TEST_F(SIBatchTest, AddersRefuseACallTypeOutsideTheirRange) {
    SIBatch batch(channel, false, true);
    const std::function<void()> adds[] = {
        [&] { batch.AddLoadCache(1, u"#1", u"t", 3); },
        [&] { batch.AddAdmLoadCache(1, u"#2", u"#1", u"t", 2); },
        [&] { batch.AddAdmLoadCache(1, u"#2", u"#1", u"t", 6); },
        [&] { batch.AddAdmLoadCacheExplicit(u"#1", 12); },
        [&] { batch.AddAdmLoadCacheExplicit(u"#1", 15); },
    };
    for (const auto& add : adds) {
        const GenericClientException e = Raised(add);
        EXPECT_EQ(RightsErrors::kBatchWrongType, e.get_ErrorCode());
        EXPECT_EQ(42252u, e.get_MessageId());
        EXPECT_EQ(u"Wrong call-type specified.", e.get_Text());
        // The detail names the source file and an opening parenthesis. Nothing after that is
        // compared, so code may move within si_batch.cpp without breaking the test.
        EXPECT_NE(SWCharString::npos, e.get_Detail().find(u"si_batch.cpp("));
    }
    // A refused call must not be queued in part; after five refusals the count is still zero.
    EXPECT_EQ(0u, batch.GetCallCount());
}

TEST_F(SIBatchTest, InputsReadBackWithTheirValuesAndNumbers) {
    SIBatch batch(channel, false, true);
    batch.AddLoadCache(5, u"#42", u"Folder", 1);
    // The number is the first run of digits in the text: "#42" gives 42, and "x4y2" gives 4
    // because reading stops at the y. The null type reads back as an empty string.
    batch.AddLoadCache(6, u"x4y2", nullptr, 0);
    // Text without a digit is queued all the same and reads back as object 0.
    batch.AddLoadCache(7, u"x", u"t", 2);
    batch.AddAdmLoadCache(8, u"#12", u"#43", u"Report", 4);
    batch.AddGrantRightString(9, nullptr, u"#44", u"Doc", nullptr);
    batch.AddGetPrincipals(u"#45", u"Folder");
    batch.AddCheckExplicitRightDeny(10, u"#46");
    batch.AddAdmLoadCacheExplicit(u"#47", 14);
    ASSERT_EQ(8u, batch.GetCallCount());

    uint32_t right = 0;
    int32_t object = 0;
    int32_t group = 0;
    SWCharString type;
    batch.GetLoadCacheInput(0, right, object, type);
    EXPECT_EQ(5u, right);
    EXPECT_EQ(42, object);
    EXPECT_EQ(u"Folder", type);
    batch.GetLoadCacheInput(1, right, object, type);
    EXPECT_EQ(4, object);
    EXPECT_EQ(u"", type);
    batch.GetLoadCacheInput(2, right, object, type);
    EXPECT_EQ(0, object);

    // The adder took the group text before the object text, so "#12" must come back as the group
    // and "#43" as the object.
    batch.GetCallInput(3, right, group, object, type);
    EXPECT_EQ(8u, right);
    EXPECT_EQ(12, group);
    EXPECT_EQ(43, object);
    EXPECT_EQ(u"Report", type);
    // The group text starts non-empty, so reading it back empty proves that the reader wrote the
    // null group and did not just leave the variable alone.
    SWCharString groupText = u"untouched", objectText;
    batch.GetCallInputText(4, right, groupText, objectText, type);
    EXPECT_EQ(9u, right);
    EXPECT_EQ(u"", groupText);
    EXPECT_EQ(u"#44", objectText);
    EXPECT_EQ(Batch::GrantRightStringInTAG, batch.GetInputTag(4));

    // No queued call carries 99, so finding it afterwards shows that the reader leaves outputs
    // alone for which the call has no field.
    right = 99;
    group = 99;
    batch.GetCallInput(5, right, group, object, type);  // principals carry no right, no group
    EXPECT_EQ(99u, right);
    EXPECT_EQ(99, group);
    EXPECT_EQ(45, object);
    batch.GetCallInput(6, right, group, object, type);
    EXPECT_EQ(10u, right);
    EXPECT_EQ(46, object);
    // This adder takes no type argument, so the caller's string must survive the read.
    type = u"kept";
    batch.GetCallInput(7, right, group, object, type);
    EXPECT_EQ(47, object);
    EXPECT_EQ(u"kept", type);

    // the grant string's value travels as given: null as empty
    batch.Process();
    // The fifth call keeps index 4 in the request that was sent. Its null right string and null
    // group must be turned into empty strings, as a CORBA string cannot travel as a null pointer.
    EXPECT_STREQ(L"", channel->Requests(0)[4].GrantRightString().RightString.in());
    EXPECT_STREQ(L"", channel->Requests(0)[4].GrantRightString().GroupID.in());
}

TEST_F(SIBatchTest, ReadersRefuseAnotherTagAndAnIndexPastTheEnd) {
    SIBatch batch(channel, false, true);
    batch.AddLoadCache(1, u"#1", u"t", 0);
    batch.AddGetPrincipals(u"#1", u"t");
    // One output per queued call: a bool at index 0 and principals at index 1. The output readers
    // below need these to have something to refuse.
    channel->Answer(Out::Stream({Out::Bool(true), Out::Principals({})}));
    batch.Process();
    uint32_t right = 0;
    int32_t number = 0;
    SWCharString text;
    const struct {
        std::function<void()> read;
        // A wrong type in the input and one in the output share the same code, so only the text
        // tells the two apart.
        HRESULT code;
        const char16_t* text;
    } cases[] = {
        {[&] { batch.GetLoadCacheInput(1, right, number, text); }, RightsErrors::kBatchWrongType,
         u"Attempt to extract wrong type from input sequence."},
        {[&] { batch.GetCallInput(0, right, number, number, text); }, RightsErrors::kBatchWrongType,
         u"Attempt to extract wrong type from input sequence."},
        {[&] { batch.GetLoadCacheInput(2, right, number, text); }, RightsErrors::kBatchInvalidIndex,
         u"The index passed to the batcher was out of range"},
        {[&] {
             Batch::BatchOutTag tag;
             // The count is the smallest index out of range: with two outputs it asks for index 2.
             batch.GetOutputTag(batch.GetOutputCount(), tag);
         },
         RightsErrors::kBatchInvalidIndex, u"The index passed to the batcher was out of range"},
        {[&] {
             Batch::BatchInTag callType;
             uint32_t index, reason;
             batch.GetCallFailureOutput(0, callType, index, reason);
         },
         RightsErrors::kBatchWrongType, u"Attempt to extract wrong type from output sequence."},
    };
    for (const auto& c : cases) {
        const GenericClientException e = Raised(c.read);
        EXPECT_EQ(c.code, e.get_ErrorCode());
        EXPECT_EQ(SWCharString(c.text), e.get_Text());
    }
}

TEST_F(SIBatchTest, OutputsReadBackArmByArm) {
    SIBatch batch(channel, false, true);
    // The number of outputs follows the channel's answer and not the queue: no call was added, yet
    // six outputs can be read.
    channel->Answer(
        Out::Stream({Out::Failure(10503, Batch::AdmLoadCacheBoolInTAG), Out::Strings({u"a", u"b"}),
                     Out::AdmDWord(3, 2, 5), Out::Principals({{u"n1", u"v1"}, {u"n2", u"v2"}}),
                     Out::ExplicitBool(u"P1", 4, true), Out::ExplicitDWord(u"P2", 5, 77)}));
    batch.Process();  // an empty input still goes out
    EXPECT_EQ(1u, channel->Calls());
    ASSERT_EQ(6u, batch.GetOutputCount());

    Batch::BatchInTag callType;
    // The index starts at 9 so that the expected 0 can only come from the reader.
    uint32_t index = 9, reason = 0;
    batch.GetCallFailureOutput(0, callType, index, reason);
    EXPECT_EQ(Batch::AdmLoadCacheBoolInTAG, callType);
    EXPECT_EQ(0u, index);
    EXPECT_EQ(10503u, reason);

    // The string reader appends: the earlier entry stays in front of the two new ones. The
    // principal and explicit-right readers below replace the array instead.
    RightStrings strings{u"earlier"};
    batch.GetLoadCacheStringOutput(1, strings);
    EXPECT_EQ((RightStrings{u"earlier", u"a", u"b"}), strings);

    bool parentObject = false, parentGroup = false;
    uint32_t minRight = 0, maxRight = 0;
    // The leading 3 of the answer has both low bits set, and both parent flags come back true; 2
    // and 5 are the lowest and highest right.
    batch.GetAdmLoadCacheDWordOutput(2, parentObject, parentGroup, minRight, maxRight);
    EXPECT_TRUE(parentObject);
    EXPECT_TRUE(parentGroup);
    EXPECT_EQ(2u, minRight);
    EXPECT_EQ(5u, maxRight);

    // The array starts with five default items and must end with exactly the two received.
    SIArray<PrincipalItem> principals(5);
    batch.GetPrincipalsOutput(3, principals);
    EXPECT_EQ((SIArray<PrincipalItem>{PrincipalItem(u"n1", u"v1"), PrincipalItem(u"n2", u"v2")}), principals);

    SIArray<ExplicitRightItem> rights(3);
    batch.GetExplicitBoolOutput(4, rights);
    EXPECT_EQ((SIArray<ExplicitRightItem>{ExplicitRightItem(u"P1", u"Folder", 4, 1)}), rights);
    // The item left by the bool read above must be gone. Both readers fill the same item type,
    // where a bool true is stored as 1 and a number as it is, here 77.
    batch.GetExplicitDWordOutput(5, rights);
    EXPECT_EQ((SIArray<ExplicitRightItem>{ExplicitRightItem(u"P2", u"Folder", 5, 77)}), rights);
}

TEST_F(SIBatchTest, ClearInputFlagEmptiesTheInputAfterSuccessAndFailure) {
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        SIBatch batch(channel, clear, true);
        batch.AddLoadCache(1, u"#1", u"t", 0);
        batch.Process();
        EXPECT_EQ(clear ? 0u : 1u, batch.GetCallCount());
        batch.AddLoadCache(2, u"#1", u"t", 0);
        channel->Fail([] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); });
        EXPECT_THROW(batch.Process(), GenericClientException);
        // Without the flag the first call is still queued and the second joins it, 1 + 1 = 2, so a
        // failed batch can be sent again. With the flag even a failed Process drops the calls, and
        // the caller has to add them anew.
        EXPECT_EQ(clear ? 0u : 2u, batch.GetCallCount());
        EXPECT_EQ(0u, batch.GetOutputCount()) << "a failed Process keeps no output";
    }
}

TEST_F(SIBatchTest, ProcessMapsWhatTheChannelThrows) {
    // The expected code comes from the same mapping function, so the test checks that the mapping
    // is applied and not which value it yields for 123.
    PLX_plx_abuse abuse;
    abuse.errCode = 123;
    const struct {
        const char* name;
        bool map;
        std::function<void()> raise;
        HRESULT code;  // 0: not a GenericClientException
    } cases[] = {
        {"system exception, mapped", true, [] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); }, 0},
        {"system exception, unmapped", false, [] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); }, 0},
        {"server abuse", true, [abuse] { throw abuse; }, Plxlibhelper400::Map_Server_ErrorCode(123)},
        {"other user exception", true, [] { throw CORBA::ORB::InvalidName(); },
         RightsErrors::kSessionUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SIBatch batch(channel, true, c.map);
        channel->Fail(c.raise);
        // The exception type depends on the case, so both handlers are needed: each one checks
        // that the map flag allows the type it caught.
        try {
            batch.Process();
            ADD_FAILURE() << "no failure";
        } catch (const GenericClientException& e) {
            EXPECT_TRUE(c.map);
            if (c.code) {
                EXPECT_EQ(c.code, e.get_ErrorCode());
            }
        } catch (const CORBA::TRANSIENT&) {
            EXPECT_FALSE(c.map);
        }
    }
}

TEST_F(SIBatchTest, InputCopyIsIndependentOfItsSource) {
    SIBatch source(channel, false, true);
    source.AddLoadCache(1, u"#1", u"a", 0);
    source.AddRemoveRight(2, u"#9", u"#2", u"b");
    SIBatch target(channel, false, true);
    // The settings and a principals call are put in before SetInput. The call must vanish, leaving
    // two calls and not three, while the settings must stay.
    target.SetBatching(true);
    target.SetBatchOption(1);
    target.AddGetPrincipals(u"#3", u"c");
    target.SetInput(source.GetInputCopy());
    // Clearing and refilling the source after the copy would show up in the target if the two
    // shared one sequence.
    source.ClearInput();
    source.AddGetPrincipals(u"#4", u"d");
    ASSERT_EQ(2u, target.GetCallCount());
    EXPECT_EQ(Batch::LoadCacheBoolInTAG, target.GetInputTag(0));
    EXPECT_EQ(Batch::RemoveRightInTAG, target.GetInputTag(1));
    EXPECT_TRUE(target.IsBatching());
    EXPECT_EQ(1, target.GetBatchOption());
}

}  // namespace
