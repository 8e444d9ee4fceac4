// Query answers as a server chooses to batch and count them: the counts are
// summed, each batch is read by its own length, empty batches that announce
// more are read on, and a cursor that announces more for ever is ended.
#include <gtest/gtest.h>

#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "ruduzadar/ruduzadar.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;
using Plxlibhelper400::GenericClientException;

// Holds the collections a test makes until TearDown detaches their objects, and puts the store's
// cursor mode and count skew back, because both settings are changed on the control object rather
// than on one connection.
class QueryBatching : public StoreSuite {
  protected:
    void TearDown() override {
        for (CInfoCollectionPtr& c : m_collections) c->DetachObjects();
        m_control->setStoreCursorMode(FakeCms::Control::cm_plain);
        m_control->setStoreSkew(0, 0);
    }
    // Registered before the query runs, so that a collection is detached at the end of the test
    // even when the query throws or returns false.
    CInfoCollectionPtr NewCollection(CRuduZadar& rz) {
        m_collections.push_back(rz.NewCollection());
        return m_collections.back();
    }
    // Gives ids 11 to 15 the names o1 to o5: i = 3 makes id 13 and, from u'0' + 3, the name o3.
    // The single digit limits this scheme to nine objects.
    void SeedFive() {
        std::vector<PLX_PLXi_info_wire_ob3> records;
        for (CORBA::ULong i = 1; i <= 5; ++i) records.push_back(Object(10 + i, u"o" + std::u16string(1, u'0' + i)));
        Seed(records);
    }
    std::vector<CInfoCollectionPtr> m_collections;
};

const std::vector<std::u16string> kFive{u"o1", u"o2", u"o3", u"o4", u"o5"};

TEST_F(QueryBatching, CountsAreSummedAndEachBatchIsReadByItsLength) {
    struct Case {
        const char* what;
        FakeCms::Control::CursorMode mode;
        // Added to each batch's count. With five batches of one object, a skew of 1 makes the
        // counts add up to 10, -1 to 0 and -2 to -5. Of these sums just the negative one makes
        // Query return false.
        long skew;
        // Query's return value, not whether objects arrive: the negative sum returns false, yet
        // all five names are expected in the collection.
        bool succeeds;
        unsigned long cursorCalls;  // batches of one: four after the first, one more for the empty one
        bool countTraced;
    } cases[] = {
        {"each batch counted", FakeCms::Control::cm_plain, 0, true, 4, false},
        {"whole result counted in the first answer", FakeCms::Control::cm_countAllFirst, 0, true, 4, true},
        {"one more than each batch counted", FakeCms::Control::cm_plain, 1, true, 4, true},
        {"an empty batch with more before the last", FakeCms::Control::cm_emptyBeforeLast, 0, true, 5, false},
        {"counts of no objects", FakeCms::Control::cm_plain, -1, true, 4, true},
        {"a negative sum", FakeCms::Control::cm_plain, -2, false, 4, true},
    };
    SeedFive();
    m_control->setStoreBatchSize(1);
    for (const char* key : {"StoreRuduZadarEx4", "StoreRuduZadarEx2"}) {
        CRuduZadarPtr rz = Connect(key);
        // Calls are counted by operation name, and the name depends on the generation: the Ex4
        // connection reads on with getNextBatchEx3, the Ex2 one with getNextBatch.
        const char* next = rz->GetGeneration() >= eRuduZadarEx3 ? "getNextBatchEx3" : "getNextBatch";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(key) + ": " + c.what);
            m_control->setStoreCursorMode(c.mode);
            m_control->setStoreSkew(c.skew, 0);
            // The call counters run on from case to case, so each case compares the difference
            // from its own start.
            const unsigned long nextBefore = Calls(next);
            const unsigned long freeBefore = Calls("cursor.free");
            TraceCapture capture("ruduzadar.cpp=1");
            CInfoCollectionPtr found = NewCollection(*rz);
            EXPECT_EQ(c.succeeds, rz->Query(0, SWCharString(u"SELECT * FROM CI_INFOOBJECTS"), found));
            EXPECT_EQ(kFive, Names(*found));
            EXPECT_EQ(c.cursorCalls, Calls(next) - nextBefore);
            // One cursor per query, given back exactly once, also where the counts make the query
            // fail.
            EXPECT_EQ(1u, Calls("cursor.free") - freeBefore);
            EXPECT_EQ(c.countTraced, capture.Text().find("the CMS counted") != std::string::npos) << capture.Text();
        }
    }
}

// With batches of two, the five objects are soon read and the cursor then brings nothing new while
// still announcing more. The query must notice the lack of progress itself, on the newer and the
// older road alike.
TEST_F(QueryBatching, ACursorThatAnnouncesMoreForEverIsEndedAsAFailure) {
    SeedFive();
    m_control->setStoreBatchSize(2);
    m_control->setStoreCursorMode(FakeCms::Control::cm_endless);
    for (const char* key : {"StoreRuduZadarEx4", "StoreRuduZadarEx2"}) {
        SCOPED_TRACE(key);
        CRuduZadarPtr rz = Connect(key);
        const unsigned long freeBefore = Calls("cursor.free");
        TraceCapture capture("ruduzadar.cpp=1");
        CInfoCollectionPtr found = NewCollection(*rz);
        try {
            // Unlike a bad count, which is reported by returning false, an endless cursor ends in
            // an exception, so a normal return here is the failure.
            rz->Query(0, SWCharString(u"SELECT * FROM CI_INFOOBJECTS"), found);
            ADD_FAILURE() << "an endless cursor was read to its end";
        } catch (const GenericClientException& e) {
            EXPECT_EQ(Plxlibhelper400::PLX_E_IMPLEMENTATION_LIMIT, e.get_ErrorCode());
            EXPECT_NE(std::string::npos, e.get_Reason().toUTF8().find("no new object")) << e.get_Reason().toUTF8();
        }
        EXPECT_EQ(kFive, Names(*found));  // what was read stays
        // The exception must not skip giving the cursor back.
        EXPECT_EQ(1u, Calls("cursor.free") - freeBefore);
        EXPECT_NE(std::string::npos, capture.Text().find("kept announcing more objects")) << capture.Text();
    }
}

}  // namespace
