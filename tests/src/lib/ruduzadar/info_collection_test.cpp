// The collection without a server: query batches with and without an order
// row, sorting, refused batches, marks, merges and the commit bookkeeping.
#include <gtest/gtest.h>

#include "plxhelper/generic_client_exception.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;
using Plxlibhelper400::GenericClientException;

const unsigned int kRank = 4200;  // a property some objects lack

CInfoCollectionPtr NewCollection() { return CInfoCollectionPtr(new CInfoCollection(nullptr)); }

// Runs DetachObjects when the scope ends, which also covers an ASSERT that returns from the test
// early. A test that builds its own collection without this holder has to make the call itself.
struct Detached {
    CInfoCollectionPtr c = NewCollection();
    ~Detached() { c->DetachObjects(); }
    CInfoCollection* operator->() { return c.get(); }
};

// The order row of a query sorted by the given keys (direction 0 ascending).
PLX_PLXi_info_wire_ob3 OrderRow(const std::vector<std::pair<std::u16string, int>>& keys,
                                std::vector<std::pair<unsigned int, CWireValue>> extra = {}) {
    // The row is an ordinary record whose bag carries two things: the sort names as a CORBA
    // sequence inside an Any, and a nested bag, in text form, that maps each property id to its
    // direction.
    CWireObject row(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    CWireObject directions(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    PLX_SeqNames names;
    names.length(static_cast<CORBA::ULong>(keys.size()));
    for (CORBA::ULong i = 0; i < names.length(); ++i) {
        // The position in the sequence is the rank of the key, so the first pair is the primary
        // sort key. The directions bag has no order of its own and is looked up by property id.
        names[i] = Broker::NewCorbaWString(keys[i].first);
        directions.SetPropLong(CWireObject::LookupProperty(SWCharString(keys[i].first)), keys[i].second);
    }
    CORBA::Any any;
    any <<= names;
    row.SetPropAny(CInfoCollection::kPropSortNames, any);
    row.SetPropString(CInfoCollection::kPropSortDirections, SWCharString(directions.MakeURLA()));
    // Extra values go into the same bag as the ordering, so a test can make a row that has
    // something left once the ordering is taken out.
    for (const auto& [id, value] : extra) row.SetPropW(id, value, 0);
    // Id 0 marks the record as the row about the query. The objects in these tests start at 1, so
    // the row can be looked up with Find(0) without meeting one of them.
    return Record(0, u"", row.MakeURLA());
}

// The first block sends a row with nothing but ordering: it must turn into sort keys and not
// appear among the names. The second adds a total and a nested bag, and the row must then stay in
// the collection without the parts already read from it.
TEST(InfoCollection, OrderRowIsReadAndKeptOnlyWithMoreThanOrdering) {
    const std::u16string rank = CWireObject::LookupProperty(kRank).str();
    {
        Detached c;
        c->Set(Batch({OrderRow({{rank, 0}}), Object(5, u"a")}));
        EXPECT_EQ(std::vector<std::u16string>{u"a"}, Names(*c.c));
        // With no property 501 in the row the total stays at -1, so an unknown total differs from
        // a total of 0.
        EXPECT_EQ(-1, c->GetTotal());
        ASSERT_EQ(1u, c->GetSortKeys().size());
        EXPECT_TRUE(c->GetSortKeys()[0].m_bAscending);
    }
    {
        Detached c;
        Plxlibhelper400::CPropWireObjectPtr extra(new Plxlibhelper400::CPropWireObject(3));
        // Direction 1 is descending. Property 501 is read as the total, and the nested bag under
        // 70 is what gives the row a reason to be kept.
        c->Set(Batch({OrderRow({{rank, 1}}, {{501, CWireValue(int32_t{42})}, {70, CWireValue(extra)}}),
                      Object(5, u"a")}));
        EXPECT_EQ(42, c->GetTotal());
        CInfoWireObjectPtr row;
        ASSERT_TRUE(c->Find(0, row));
        // 501 has moved into GetTotal() and is gone from the kept row, while 70, which the
        // collection does not use up, is still there.
        EXPECT_FALSE(row->IsPresent(501));
        EXPECT_FALSE(row->IsPresent(71));
        EXPECT_FALSE(row->IsPresent(74));
        EXPECT_TRUE(row->IsPresent(70));
        EXPECT_FALSE(c->GetSortKeys()[0].m_bAscending);
    }
}

TEST(InfoCollection, MissingSortPropertyComesFirstAscendingAndLastDescending) {
    const std::u16string rank = CWireObject::LookupProperty(kRank).str();
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        Detached c;
        // The ranks arrive as 2, none, 1, so neither direction matches the order of arrival and an
        // unsorted result cannot pass.
        c->Set(Batch({OrderRow({{rank, direction}}), Object(1, u"two", {{kRank, CWireValue(int32_t{2})}}),
                      Object(2, u"none"), Object(3, u"one", {{kRank, CWireValue(int32_t{1})}})}));
        // a later batch is sorted in with the earlier one
        c->Set(Batch({Object(4, u"three", {{kRank, CWireValue(int32_t{3})}})}));
        const std::vector<std::u16string> expected =
            direction == 0 ? std::vector<std::u16string>{u"none", u"one", u"two", u"three"}
                           : std::vector<std::u16string>{u"three", u"two", u"one", u"none"};
        EXPECT_EQ(expected, Names(*c.c));
    }
}

TEST(InfoCollection, RefusedBatchLeavesNothingBehind) {
    Detached c;
    c->Set(Batch({Object(1, u"kept")}));
    // The bag text of record 3 has no closing brace. It stands between two good records, so the
    // test catches both an object 2 that was added before the failure and an object 4 added after
    // it.
    EXPECT_THROW(c->Set(Batch({Object(2, u"good"), Record(3, u"bad", "PB3{2=l3;"), Object(4, u"late")})),
                 GenericClientException);
    EXPECT_EQ(std::vector<std::u16string>{u"kept"}, Names(*c.c));
    EXPECT_EQ(1u, c->size());
    // The valid count is kept apart from the entries, so it is checked on its own: it must still
    // be 1 and must not have counted object 2.
    EXPECT_EQ(1, c->GetValidSize());
}

TEST(InfoCollection, RepeatedIdKeepsOneEntry) {
    Detached c;
    // The same id twice in one batch: the later record wins, and the valid count goes up once, not
    // twice.
    c->Set(Batch({Object(1, u"first"), Object(1, u"again")}));
    EXPECT_EQ(std::vector<std::u16string>{u"again"}, Names(*c.c));
    EXPECT_EQ(1, c->GetValidSize());
}

TEST(InfoCollection, MergeAppendsOnlyWhatItInserted) {
    Detached target;
    target->Set(Batch({Object(1, u"one"), Object(2, u"two")}));
    Detached source;
    PLX_PLXi_info_wire_ob3 newer = Object(2, u"two-newer");
    // The merge takes only objects whose record carries this option. Object 4 is sent without it
    // and must not reach the target.
    newer.options = CInfoWireObject::eMergeable;
    PLX_PLXi_info_wire_ob3 added = Object(3, u"three");
    added.options = CInfoWireObject::eMergeable;
    source->Set(Batch({newer, added, Object(4, u"not mergeable")}));
    target->Merge(source.c);
    // Object 2 exists already, so it takes the newer name and keeps its place. Object 3 is new and
    // goes to the end. The valid count grows by that one insertion, from 2 to 3.
    EXPECT_EQ((std::vector<std::u16string>{u"one", u"two-newer", u"three"}), Names(*target.c));
    EXPECT_EQ(3, target->GetValidSize());
}

TEST(InfoCollection, MarksAndTheCommitBookkeeping) {
    Detached c;
    c->Set(Batch({Object(1, u"one"), Object(2, u"two"), Object(3, u"three")}));

    PLX_PLXi_InfoWireObjects3 records;
    Kestrel400::SIArray<int> sizes;
    c->BuildCommit(records, sizes, false);
    EXPECT_EQ(0u, records.length());
    // Even with no records the sizes hold one entry, the total, which is 0 here.
    EXPECT_EQ(std::vector<int>{0}, static_cast<std::vector<int>&>(sizes));

    c->MarkDelete(1);
    // A second mark on the same id must not lower the count again: 3 objects less 1 deleted leaves
    // 2.
    c->MarkDelete(1);
    EXPECT_EQ(2, c->GetValidSize());
    CInfoWireObjectPtr two;
    ASSERT_TRUE(c->Find(2, two));
    two->SetProperty(kRank, int32_t{9});  // reported by the object itself
    EXPECT_TRUE(two->IsFlagSet(CInfoWireObject::eUpdate));
    c->MarkUpdate(3);  // a flag only: not marked for the commit
    EXPECT_EQ((std::set<unsigned int>{1, 2}), c->GetMarkedIds());

    c->BuildCommit(records, sizes, false);
    ASSERT_EQ(2u, records.length());
    EXPECT_EQ(1u, records[0].uid);
    EXPECT_EQ(2u, records[1].uid);
    // One size for each record and then their sum, so two records give three entries.
    EXPECT_EQ(3u, sizes.size());
    EXPECT_EQ(sizes[0] + sizes[1], sizes[2]);
    EXPECT_TRUE(HasEntry(records[1].propBag.in(), kRank)) << records[1].propBag.in();
    EXPECT_FALSE(HasEntry(records[1].propBag.in(), 3));  // only the changes

    c->AfterCommit();
    EXPECT_EQ((std::vector<std::u16string>{u"two", u"three"}), Names(*c.c));
    // The pointer is reused as the output here, so object 2 is looked up again before its flags
    // are read.
    EXPECT_FALSE(c->Find(1, two));
    ASSERT_TRUE(c->Find(2, two));
    EXPECT_FALSE(two->IsFlagSet(CInfoWireObject::eUpdate));
    EXPECT_TRUE(c->GetMarkedIds().empty());
    EXPECT_EQ(2, c->GetValidSize());
}

TEST(InfoCollection, PartialAfterCommitKeepsTheOthersMarked) {
    Detached c;
    c->Set(Batch({Object(1, u"one"), Object(2, u"two")}));
    for (unsigned int id : {1u, 2u}) {
        CInfoWireObjectPtr o;
        ASSERT_TRUE(c->Find(id, o));
        o->SetProperty(kRank, int32_t{1});
    }
    // Both objects are marked, but only id 1 is reported as done. Object 2 must keep its mark, its
    // update flag and its changed property, or the next commit would lose the change.
    c->AfterCommit(std::vector<unsigned int>{1});
    EXPECT_EQ(std::set<unsigned int>{2}, c->GetMarkedIds());
    CInfoWireObjectPtr two;
    ASSERT_TRUE(c->Find(2, two));
    EXPECT_TRUE(two->IsFlagSet(CInfoWireObject::eUpdate));
    EXPECT_TRUE(HasEntry(two->MakeURLADelta(), kRank));
}

}  // namespace
