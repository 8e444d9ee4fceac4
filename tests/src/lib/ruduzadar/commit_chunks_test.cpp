// Commits at the chunk limit over GIOP: the largest request exceeds 2 MiB by
// its last object, which the broker's message limit (client and fake CMS)
// admits.
#include <gtest/gtest.h>

#include "ruduzadar/ruduzadar.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;

// Gives objects commit records of chosen byte sizes, commits them and compares the fake server's
// log with the expected objects and bytes per request. A chunk closes with the object that brings
// it to 2097152 bytes or more, and that object still travels in it. AddSized must run before
// Commit, as it fills the collection and tunes the sizes through this padding property.
const unsigned int kPadding = 4300;

class CommitChunks : public StoreSuite {
  protected:
    void SetUp() override {
        StoreSuite::SetUp();
        m_rz = Connect();
        m_collection = m_rz->NewCollection();
    }
    void TearDown() override {
        // The collection is still null if SetUp ended before creating it.
        if (m_collection) m_collection->DetachObjects();
    }

    // New objects whose commit records have exactly the given sizes.
    void AddSized(const std::vector<int>& sizes) {
        std::vector<CInfoObjectPtr> objects;
        for (size_t i = 0; i < sizes.size(); ++i) {
            CInfoObjectPtr o;
            m_collection->AddObjectCopy(o, true, nullptr, false, nullptr);
            o->SetProperty(3, SWCharString(u"big"));
            // The empty padding is set before the first measurement, so the property's own
            // overhead is already counted and only the length of its text is missing.
            o->SetProperty(kPadding, SWCharString());
            m_collection->Add(o, false);
            objects.push_back(o);
        }
        PLX_PLXi_InfoWireObjects3 records;
        Kestrel400::SIArray<int> measured;
        m_collection->BuildCommit(records, measured, false);
        // BuildCommit returns one size more than there are objects; that last one is not compared.
        ASSERT_EQ(sizes.size() + 1, measured.size());
        for (size_t i = 0; i < sizes.size(); ++i) {
            ASSERT_GE(sizes[i], measured[i]);
            // Each x adds one byte: a record measured at 250 and wanted at 300 gets 50 of them.
            // The check above keeps the difference from going negative, which would turn into a
            // huge length.
            objects[i]->SetProperty(kPadding, SWCharString(std::u16string(sizes[i] - measured[i], u'x')));
        }
        m_collection->BuildCommit(records, measured, false);
        for (size_t i = 0; i < sizes.size(); ++i) ASSERT_EQ(sizes[i], measured[i]);
    }

    std::vector<std::pair<CORBA::ULong, CORBA::ULong>> Requests() {
        FakeCms::StoreCommits_var log = m_control->commitLog();
        std::vector<std::pair<CORBA::ULong, CORBA::ULong>> out;
        // One pair per request, in the order sent. The log grows across commits, so a test with
        // two commits sees the requests of both.
        for (CORBA::ULong i = 0; i < log->length(); ++i) out.emplace_back(log[i].objects, log[i].bytes);
        return out;
    }

    CRuduZadarPtr m_rz;
    CInfoCollectionPtr m_collection;
};

using RequestList = std::vector<std::pair<CORBA::ULong, CORBA::ULong>>;

TEST_F(CommitChunks, BelowTheLimitOneRequest) {
    AddSized({1048576, 1048575});
    EXPECT_TRUE(m_rz->Commit(0, m_collection, eActionCommit));
    EXPECT_EQ((RequestList{{2, 2097151}}), Requests());
}

TEST_F(CommitChunks, AtTheLimitTheLastObjectClosesTheChunk) {
    AddSized({1048576, 1048576});
    EXPECT_TRUE(m_rz->Commit(0, m_collection, eActionCommit));
    // The sum is exactly the limit and no object is left, so no empty second request may follow.
    EXPECT_EQ((RequestList{{2, 2097152}}), Requests());
}

TEST_F(CommitChunks, JustOverTheLimitTwoRequests) {
    AddSized({1048576, 1048577, 300});
    EXPECT_TRUE(m_rz->Commit(0, m_collection, eActionCommit));
    // The first object alone is below the limit and the second brings the chunk to 2097153, so
    // only the 300-byte object is left for another request.
    EXPECT_EQ((RequestList{{2, 2097153}, {1, 300}}), Requests());
    EXPECT_TRUE(m_collection->GetMarkedIds().empty());
}

TEST_F(CommitChunks, RejectedChunkKeepsItsObjectsForTheNextCommit) {
    AddSized({1100000, 1000000, 300});
    const std::set<unsigned int> all = m_collection->GetMarkedIds();
    ASSERT_EQ(3u, all.size());
    FakeCms::CommitAnswers answers;
    answers.length(2);
    answers[0] = 0;  // the first chunk (two objects) rejected
    answers[1] = 1;
    m_control->setCommitAnswers(answers);
    // One rejected chunk makes the whole result false, but the chunk after it is still sent and
    // its object loses its mark.
    EXPECT_FALSE(m_rz->Commit(0, m_collection, eActionCommit));
    const std::set<unsigned int> left = m_collection->GetMarkedIds();
    // The set is sorted, so its first two ids are those of the two large objects as long as ids
    // rise in the order of creation.
    EXPECT_EQ((std::set<unsigned int>{*all.begin(), *std::next(all.begin())}), left);
    for (unsigned int id : left) {
        CInfoWireObjectPtr o;
        ASSERT_TRUE(m_collection->Find(id, o));
        EXPECT_TRUE(o->IsFlagSet(CInfoWireObject::eCreate));  // still new, still full
    }
    EXPECT_TRUE(m_rz->Commit(0, m_collection, eActionCommit));
    EXPECT_EQ((RequestList{{2, 2100000}, {1, 300}, {2, 2100000}}), Requests());
    EXPECT_TRUE(m_collection->GetMarkedIds().empty());
}

}  // namespace
