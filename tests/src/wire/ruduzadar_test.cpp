// RuduZadar wire objects of both generations over real GIOP: property-bag
// objects through the first generation, 8-bit-text objects through the third,
// cursors, id reservations and the newest commit's any lists.
#include <string>
#include <vector>

#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;
using WireTest::U;
using WireTest::W;

class RuduZadarWire : public FakeCmsSuite {};

constexpr CORBA::Long kVersion = 1200;

PLX_PLXi_info_wire_ob Object(CORBA::ULong parent, const std::u16string& name, bool withBags) {
  PLX_PLXi_info_wire_ob ob;
  ob.uid = 0;
  ob.parentId = parent;
  ob.name = W(name);
  ob.objType = 0xFFFF;
  ob.options = 0x80000001u;
  ob.lastTimeStamp = 4000000000u;
  if (withBags) {
    ob.propBag.length(1);
    ob.propBag[0].name = W(u"SI_KIND");
    WireTest::PutW(ob.propBag[0].value, u"Folder");
    ob.propBag[0].flag = 0;
    ob.processingInfo.length(1);
    ob.processingInfo[0].name = W(u"SI_FILES");
    ob.processingInfo[0].value <<= static_cast<CORBA::Long>(2);
    ob.processingInfo[0].flag = 0x80000000;
  }
  return ob;
}

PLX_PLXi_info_wire_ob3 Object3(CORBA::ULong parent, const std::u16string& name, const char* bag) {
  PLX_PLXi_info_wire_ob3 ob;
  ob.uid = 0;
  ob.parentId = parent;
  ob.name = W(name);
  ob.objType = 1;
  ob.options = 2;
  ob.lastTimeStamp = 3;
  ob.propBag = CORBA::string_dup(bag);
  ob.scheduleInfo = CORBA::string_dup("");
  ob.processingInfo = CORBA::string_dup("");
  return ob;
}

TEST_F(RuduZadarWire, FirstGenerationObjectsKeepTheirBags) {
  PLX_PLXi_RuduZadar_var rz = Ref<PLX::PLXi::RuduZadar>("RuduZadar");
  PLX_PLXi_InfoWireObjects objects;
  objects.length(2);
  objects[0] = Object(4, u"Report \u00e9\U0001F600", true);
  objects[1] = Object(4, u"", false);  // three empty bags
  PLX_PLXi_InfoWireObjects_var committed;
  EXPECT_NE(0, rz->commit(0, objects, committed.out()));
  ASSERT_EQ(2u, committed->length());
  EXPECT_NE(0u, committed[0].uid);

  PLX_PLXi_InfoWireObjects_var found;
  const CORBA::Long count = rz->query(0, L"SELECT *", found.out());
  ASSERT_EQ(2, count);
  ASSERT_EQ(2u, found->length());
  const PLX_PLXi_info_wire_ob& first = found[0];
  EXPECT_EQ(committed[0].uid, first.uid);
  EXPECT_EQ(4u, first.parentId);
  EXPECT_EQ(u"Report \u00e9\U0001F600", U(first.name.in()));
  EXPECT_EQ(0xFFFF, first.objType);
  EXPECT_EQ(0x80000001u, first.options);
  EXPECT_EQ(4000000000u, first.lastTimeStamp);
  ASSERT_EQ(1u, first.propBag.length());
  const CORBA::WChar* kind = nullptr;
  ASSERT_TRUE(first.propBag[0].value >>= kind);
  EXPECT_EQ(u"Folder", U(kind));
  EXPECT_EQ(0u, first.scheduleInfo.length());
  ASSERT_EQ(1u, first.processingInfo.length());
  EXPECT_EQ(static_cast<CORBA::Long>(0x80000000), first.processingInfo[0].flag);
  EXPECT_EQ(0u, found[1].propBag.length());
  EXPECT_EQ(0u, found[1].processingInfo.length());

  PLX_PLXi_InfoWireObjectIDs_var ids;
  rz->prepare_commit(1, ids.out());
  ASSERT_EQ(1u, ids->length());
  EXPECT_NE(0u, ids[0]);
}

TEST_F(RuduZadarWire, ThirdGenerationQueryReadsTheCursorToTheEnd) {
  PLX_PLXi_RuduZadarEx3_var rz = Ref<PLX::PLXi::RuduZadarEx3>("RuduZadarEx4");
  ASSERT_FALSE(CORBA::is_nil(rz));
  PLX_PLXi_InfoWireObjects3 objects;
  objects.length(5);
  for (CORBA::ULong i = 0; i < 5; ++i) {
    const std::string bag = "bag " + std::to_string(i) + " \xC3\xA9";  // 8-bit text travels as it is
    objects[i] = Object3(i, u"o" + std::u16string(1, static_cast<char16_t>(u'0' + i)), bag.c_str());
  }
  objects[4].propBag = CORBA::string_dup("");  // an empty bag is an empty string
  PLX_PLXi_InfoWireObjects3_var committed;
  EXPECT_NE(0, rz->commitEx3(kVersion, 0, objects, committed.out()));
  ASSERT_EQ(5u, committed->length());

  PLX_PLXi_InfoWireObjects3_var first;
  PLX_PLXi_InfoObjectWireIteratorEx3_var cursor;
  CORBA::Long total = rz->queryEx3(kVersion, 0, L"SELECT *", first.out(), cursor.out());
  EXPECT_EQ(2, total);
  ASSERT_FALSE(CORBA::is_nil(cursor));
  std::vector<std::string> bags;
  for (CORBA::ULong i = 0; i < first->length(); ++i) bags.push_back(first[i].propBag.in());
  CORBA::Boolean more = true;
  while (more) {
    PLX_PLXi_InfoWireObjects3_var batch;
    total += cursor->getNextBatchEx3(kVersion, batch.out(), more);
    for (CORBA::ULong i = 0; i < batch->length(); ++i) bags.push_back(batch[i].propBag.in());
  }
  cursor->free();
  EXPECT_EQ(5, total);
  ASSERT_EQ(5u, bags.size());
  EXPECT_EQ("bag 0 \xC3\xA9", bags[0]);
  EXPECT_EQ("", bags[4]);

  PLX_PLXi_InfoWireObjectIDExs_var ids;
  rz->prepare_commitEx3(kVersion, 3, ids.out());
  ASSERT_EQ(3u, ids->length());
  EXPECT_EQ(u"UID-", U(ids[0].uid.in()).substr(0, 4));
  EXPECT_NE(ids[0].id, ids[1].id);
  PLX_PLXi_UIDs_var uids;
  rz->getUIDsEx3(kVersion, 2, uids.out());
  EXPECT_EQ(2u, uids->length());
}

TEST_F(RuduZadarWire, NewestCommitAnswersAnyListsAndBatchQueries) {
  PLX_PLXi_RuduZadarEx4_var rz = Ref<PLX::PLXi::RuduZadarEx4>("RuduZadarEx4");
  PLX_PLXi_InfoWireObjects3 objects;
  objects.length(1);
  objects[0] = Object3(1, u"x", "b");
  PLX_PLXi_InfoWireObjects3_var committed;
  PLX_SeqAny_var first;
  PLX_SeqAny_var second;
  EXPECT_NE(0, rz->commitEx4(kVersion, 0, objects, committed.out(), first.out(), second.out()));
  ASSERT_EQ(2u, first->length());
  CORBA::Long n = 0;
  ASSERT_TRUE(first[0] >>= n);
  EXPECT_EQ(1, n);
  const CORBA::WChar* text = nullptr;
  ASSERT_TRUE(first[1] >>= text);
  EXPECT_EQ(u"committed \u00e9\U0001F600", U(text));
  EXPECT_EQ(0u, second->length());

  PLX_PLXi_QueryStringBatch3 texts;
  texts.length(2);
  texts[0] = W(u"q1");
  texts[1] = W(u"q2");
  PLX_PLXi_InfoWireObjectsBatch3_var results;
  PLX_PLXi_InfoObjectWireIteratorBatch3_var cursors;
  rz->batchQuery(kVersion, texts, results.out(), cursors.out());
  ASSERT_EQ(2u, results->length());
  ASSERT_EQ(2u, cursors->length());
  EXPECT_GE(results[0].length(), 1u);
  EXPECT_TRUE(CORBA::is_nil(cursors[1].in()));
}

TEST_F(RuduZadarWire, UserExceptionFromFreeIsUnknown) {
  PLX_PLXi_RuduZadarEx3_var rz = Ref<PLX::PLXi::RuduZadarEx3>("RuduZadarEx4");
  SetScript("RuduZadarEx4", WireTest::Abuse(0x2900, PLX_MessageSeq(), u"no"));
  EXPECT_THROW(rz->freeEx3(kVersion), CORBA::UNKNOWN);
  EXPECT_THROW(rz->free(), CORBA::UNKNOWN);
  PLX_PLXi_UIDs_var uids;
  EXPECT_THROW(rz->getUIDsEx3(kVersion, 1, uids.out()), PLX::plx_abuse);
}

}  // namespace
