// Batch chunk unions over real GIOP: every request arm reaches the server with
// its discriminator and members, every answer arm comes back; a discriminator
// beyond the enumeration is refused with MARSHAL.
#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;
using WireTest::U;
using WireTest::W;
using Batch = PLX_PLXs_Batch;

class BatchChunks : public FakeCmsSuite {};

// Builds one request for each arm. The order matters: CheckAnswers expects the answer to request i
// at index i, and for 6 to 9 it also takes the index as the tag's number.
Batch::BatchInStream AllRequests() {
  Batch::BatchInStream in;
  in.length(15);
  Batch::LoadCacheInStruct load;
  load.ObjectID = W(u"obj");
  load.ObjectType = W(u"LedgerReport");
  load.RightID = 3;
  // Calling an arm with a value stores a copy and sets the discriminator in one step, so load can
  // be used again for the next two chunks.
  in[0].LoadCacheBool(load);
  in[1].LoadCacheDWord(load);
  in[2].LoadCacheString(load);
  Batch::AdmLoadCacheInStruct adm;
  // Right 5 differs from the 3 used above, so answers of the administrative arms cannot pass for
  // those of the plain ones.
  adm.RightID = 5;
  adm.GroupID = W(u"grp \u00e9");
  adm.ObjectID = W(u"obj");
  adm.ObjectType = W(u"Folder");
  in[3].AdmLoadCacheBool(adm);
  in[4].AdmLoadCacheDWord(adm);
  in[5].AdmLoadCacheString(adm);
  Batch::GrantRightBoolInStruct gb;
  gb.RightID = 1;
  gb.GroupID = W(u"g");
  gb.ObjectID = W(u"o");
  gb.ObjectType = W(u"t");
  gb.Grant = true;
  // The four requests from here to index 9 change rights, and the fake answers them with failure
  // chunks.
  in[6].GrantRightBool(gb);
  Batch::GrantRightDWordInStruct gd;
  gd.RightID = 1;
  gd.GroupID = W(u"g");
  gd.ObjectID = W(u"o");
  gd.ObjectType = W(u"t");
  gd.RightValue = 9;
  in[7].GrantRightDWord(gd);
  Batch::GrantRightStringInStruct gs;
  gs.RightID = 1;
  gs.GroupID = W(u"g");
  gs.ObjectID = W(u"o");
  gs.ObjectType = W(u"t");
  gs.RightString = W(u"s");
  in[8].GrantRightString(gs);
  Batch::RemoveRightInStruct rr;
  rr.RightID = 1;
  rr.GroupID = W(u"g");
  rr.ObjectID = W(u"o");
  rr.ObjectType = W(u"t");
  in[9].RemoveRight(rr);
  Batch::PrincipalsInStruct pr;
  pr.ObjectID = W(u"p-obj");
  pr.ObjectType = W(u"p-type");
  in[10].GetPrincipals(pr);
  Batch::ProgIdsWithCustomRightsInStruct pi;
  pi.ObjectID = W(u"x");
  pi.ObjectType = W(u"prog.id");
  in[11].GetProgIdsWithCustomRights(pi);
  Batch::CheckExplicitRightDenyInStruct cd;
  cd.RightID = 7;
  cd.ObjectID = W(u"o");
  in[12].CheckExplicitRightDeny(cd);
  Batch::AdmLoadCacheExplicitInStruct ex;
  ex.ObjectID = W(u"explicit");
  // Both explicit arms take the same struct, so only the discriminator tells the server which
  // answer is wanted, a list of flags or one of numbers.
  in[13].AdmLoadCacheExplicitBool(ex);
  in[14].AdmLoadCacheExplicitDWord(ex);
  return in;
}

// ASSERT macros need a function that returns void, and a failed one leaves only this function, not
// the test that called it. Each tag is asserted before its arm is read, because reading an arm
// that the discriminator does not select is not valid.
void CheckAnswers(const Batch::BatchOutStream& out) {
  ASSERT_EQ(15u, out.length());
  ASSERT_EQ(Batch::LoadCacheBoolOutTAG, out[0]._d());
  EXPECT_TRUE(out[0].LoadCacheBool().Right);  // right 3 is odd
  ASSERT_EQ(Batch::LoadCacheDWordOutTAG, out[1]._d());
  // Right 3 is answered with the range 3 to 4, and the administrative right 5 further down with 5
  // to 10, so swapped answers would be noticed.
  EXPECT_EQ(3u, out[1].LoadCacheDWord().MinRight);
  EXPECT_EQ(4u, out[1].LoadCacheDWord().MaxRight);
  ASSERT_EQ(Batch::LoadCacheStringOutTAG, out[2]._d());
  ASSERT_EQ(2u, out[2].LoadCacheString().Right.length());
  // The fake sends back the request's own strings, which proves that the members of the request
  // arrived as well as its tag.
  EXPECT_EQ(u"obj", U(out[2].LoadCacheString().Right[0].in()));
  EXPECT_EQ(u"LedgerReport", U(out[2].LoadCacheString().Right[1].in()));
  ASSERT_EQ(Batch::AdmLoadCacheBoolOutTAG, out[3]._d());
  EXPECT_TRUE(out[3].AdmLoadCacheBool().AggregateParentObject);
  EXPECT_FALSE(out[3].AdmLoadCacheBool().AggregateParentGroup);
  EXPECT_TRUE(out[3].AdmLoadCacheBool().Right);
  ASSERT_EQ(Batch::AdmLoadCacheDWordOutTAG, out[4]._d());
  EXPECT_FALSE(out[4].AdmLoadCacheDWord().AggregateParentObject);
  EXPECT_TRUE(out[4].AdmLoadCacheDWord().AggregateParentGroup);
  EXPECT_EQ(5u, out[4].AdmLoadCacheDWord().MinRight);
  EXPECT_EQ(10u, out[4].AdmLoadCacheDWord().MaxRight);
  ASSERT_EQ(Batch::AdmLoadCacheStringOutTAG, out[5]._d());
  ASSERT_EQ(1u, out[5].AdmLoadCacheString().Right.length());
  EXPECT_EQ(u"grp \u00e9", U(out[5].AdmLoadCacheString().Right[0].in()));
  for (CORBA::ULong i = 6; i <= 9; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Batch::CallFailureOutTAG, out[i]._d());
    // CallType repeats the tag of the refused request. The cast from the index works because chunk
    // 6 was filled with the arm whose tag is 6, and so on up to 9.
    EXPECT_EQ(static_cast<Batch::BatchInTag>(i), out[i].CallFailure().CallType);
    EXPECT_EQ(i, out[i].CallFailure().Index);
    EXPECT_EQ(0x2907u, out[i].CallFailure().Reason);
  }
  ASSERT_EQ(Batch::PrincipalsOutTAG, out[10]._d());
  ASSERT_EQ(1u, out[10].Principals().Principals.length());
  EXPECT_EQ(u"p-obj", U(out[10].Principals().Principals[0].name.in()));
  EXPECT_EQ(u"p-type", U(out[10].Principals().Principals[0].value.in()));
  ASSERT_EQ(Batch::ProgIdsWithCustomRightsOutTAG, out[11]._d());
  EXPECT_EQ(u"prog.id", U(out[11].Progids().Progids[0].in()));
  ASSERT_EQ(Batch::CheckExplicitRightDenyOutTAG, out[12]._d());
  EXPECT_TRUE(out[12].Denied().Denied);
  ASSERT_EQ(Batch::AdmLoadCacheExplicitBoolOutTAG, out[13]._d());
  // The reference points into out, so no elements are copied and it must not outlive the stream.
  const auto& bools = out[13].ExplicitBool().Elements;
  ASSERT_EQ(2u, bools.length());
  EXPECT_EQ(1u, bools[0].Right);
  EXPECT_EQ(u"explicit", U(bools[0].ObjectType.in()));
  EXPECT_EQ(u"P1", U(bools[0].PrincipalID.in()));
  EXPECT_TRUE(bools[0].Allowed);
  EXPECT_FALSE(bools[1].Allowed);
  ASSERT_EQ(Batch::AdmLoadCacheExplicitDWordOutTAG, out[14]._d());
  const auto& dwords = out[14].ExplicitDWord().Elements;
  ASSERT_EQ(1u, dwords.length());
  EXPECT_EQ(3u, dwords[0].Right);
  EXPECT_EQ(77u, dwords[0].Value);
}

TEST_F(BatchChunks, EveryArmTravelsBothWaysThroughBatchAndSessionBatch) {
  // The same requests go through both interfaces and are held to the same answers, so the two
  // routes cannot drift apart unnoticed.
  const Batch::BatchInStream in = AllRequests();
  // the two arms that share a struct differ only in the discriminator
  EXPECT_EQ(Batch::LoadCacheBoolInTAG, in[0]._d());
  EXPECT_EQ(Batch::LoadCacheDWordInTAG, in[1]._d());

  PLX_PLXs_Batch_var batch = Ref<PLX::PLXs::Batch>("Batch");
  Batch::BatchOutStream_var out;
  // The server's answer is allocated for the caller, and the _var takes ownership and frees it.
  batch->Process(in, out.out());
  CheckAnswers(out.in());

  PLX_PLXs_SessionBatchEx_var session = Ref<PLX::PLXs::SessionBatchEx>("Session");
  Batch::BatchOutStream_var viaSession;
  session->Process(in, viaSession.out());
  CheckAnswers(viaSession.in());
}

TEST_F(BatchChunks, EmptyStreamsAndEmptyElementLists) {
  PLX_PLXs_Batch_var batch = Ref<PLX::PLXs::Batch>("Batch");
  Batch::BatchInStream none;
  Batch::BatchOutStream_var out;
  batch->Process(none, out.out());
  EXPECT_EQ(0u, out->length());

  // A list can also be empty inside a chunk: the chunk still arrives with its tag, and only its
  // Elements have length 0.
  Batch::BatchInStream in;
  in.length(1);
  Batch::AdmLoadCacheExplicitInStruct ex;
  ex.ObjectID = W(u"");
  in[0].AdmLoadCacheExplicitBool(ex);
  // Passing out a second time is fine, as out() releases the earlier result before the call fills
  // it again.
  batch->Process(in, out.out());
  ASSERT_EQ(1u, out->length());
  ASSERT_EQ(Batch::AdmLoadCacheExplicitBoolOutTAG, out[0]._d());
  EXPECT_EQ(0u, out[0].ExplicitBool().Elements.length());
}

// What callers rely on: an answer tag the enumeration does not have is a
// MARSHAL failure of the whole call, never a chunk with a wrong arm.
TEST_F(BatchChunks, TagBeyondTheEnumerationIsMarshal) {
  PLX_PLXs_Batch_var wide = Ref<PLX::PLXs::Batch>("WideBatch");
  ASSERT_FALSE(CORBA::is_nil(wide));
  Batch::BatchInStream none;
  Batch::BatchOutStream_var out;
  // The request stream is empty, so the failure stems from reading the answer and not from sending
  // a chunk.
  EXPECT_THROW(wide->Process(none, out.out()), CORBA::MARSHAL);
  // the connection stays usable
  PLX_PLXs_Batch_var batch = Ref<PLX::PLXs::Batch>("Batch");
  batch->Process(none, out.out());
  EXPECT_EQ(0u, out->length());
}

TEST_F(BatchChunks, SerializedBatchOf64KbPassesUnchanged) {
  PLX_PLXs_SessionBatchEx_var session = Ref<PLX::PLXs::SessionBatchEx>("Session");
  PLX_PLXs_Buffer request;
  request.length(65536);
  // The pattern starts 1, 8, 15 and wraps at a byte: index 36 gives 253 and index 37 gives 260,
  // stored as 4. As 7 is odd, each run of 256 bytes holds every value once, so a shift by a few
  // bytes shows up.
  for (CORBA::ULong i = 0; i < request.length(); ++i) request[i] = static_cast<CORBA::Octet>(i * 7 + 1);
  PLX_PLXs_Buffer_var reply;
  session->processSerializedBatch(request, reply.out());
  ASSERT_EQ(request.length(), reply->length());
  for (CORBA::ULong i = 0; i < request.length(); ++i) {
    // The first reply byte is compared with request[65535], which is 250, and the last with
    // request[0], which is 1. ASSERT stops at the first difference instead of reporting up to
    // 65536 of them.
    ASSERT_EQ(request[request.length() - 1 - i], reply[i]) << i;  // the fake answers it reversed
  }
}

}  // namespace
