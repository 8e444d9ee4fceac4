// The connection over GIOP to the fake CMS's object store: narrowing, the
// query road of each generation, the strict query language, commits with
// their retries and rejections, id reservations and reservations that do not
// add up.
#include <gtest/gtest.h>

#include "fake_script.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "ruduzadar/ruduzadar.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;
using Plxlibhelper400::GenericClientException;

const unsigned int kKind = 26;  // SI_KIND
// The property the tests set to an int32 value when they need a change to commit.
const unsigned int kRank = 4200;

// Scripts the store's answers to the coming commit requests, used up one per request: 7714 is the
// server error that is retried, 0 a rejection. Once they are spent, commits are accepted again.
FakeCms::CommitAnswers Answers(std::initializer_list<CORBA::Long> outcomes) {
    FakeCms::CommitAnswers answers;
    answers.length(static_cast<CORBA::ULong>(outcomes.size()));
    CORBA::ULong i = 0;
    for (CORBA::Long o : outcomes) answers[i++] = o;
    return answers;
}

// Queries made through the fixture keep their collections until TearDown detaches the objects, so
// a test may reuse its own pointer for the next result.
class RuduZadarConnection : public StoreSuite {
  protected:
    // For queries that must succeed. A test that expects an exception has to call the connection
    // directly, since a throw would leave here before the collection is registered.
    CInfoCollectionPtr Query(CRuduZadar& rz, const char16_t* text) {
        CInfoCollectionPtr c = rz.NewCollection();
        EXPECT_TRUE(rz.Query(0, SWCharString(text), c));
        m_collections.push_back(c);
        return c;
    }
    void TearDown() override {
        for (CInfoCollectionPtr& c : m_collections) c->DetachObjects();
    }
    std::vector<CInfoCollectionPtr> m_collections;

    // The ids are 11 to 15, which is why later tests ask for SI_ID = 11 or 12 and expect 11 among
    // the marked ids.
    void SeedFive() {
        std::vector<PLX_PLXi_info_wire_ob3> records;
        for (CORBA::ULong i = 1; i <= 5; ++i) records.push_back(Object(10 + i, u"o" + std::u16string(1, u'0' + i)));
        Seed(records);
    }
};

// Ex4 has no query operations of its own on this road and uses those of Ex3, as Ex2 uses those of
// Ex. The oldest generation has no cursor: it brings all five objects in one answer although the
// batch size is two.
TEST_F(RuduZadarConnection, QueryRoadOfEveryGeneration) {
    struct Case {
        const char* key;
        ERuduZadarInterface generation;
        const char* query;
        const char* next;
    } cases[] = {
        {"StoreRuduZadar", eRuduZadar, "query", nullptr},
        {"StoreRuduZadarEx", eRuduZadarEx, "queryEx", "getNextBatch"},
        {"StoreRuduZadarEx2", eRuduZadarEx2, "queryEx", "getNextBatch"},
        {"StoreRuduZadarEx3", eRuduZadarEx3, "queryEx3", "getNextBatchEx3"},
        {"StoreRuduZadarEx4", eRuduZadarEx4, "queryEx3", "getNextBatchEx3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Also starts the call counters afresh: Ex and Ex2 share queryEx, and both cases expect an
        // absolute count of 1.
        m_control->clearStore();
        SeedFive();
        m_control->setStoreBatchSize(2);
        CRuduZadarPtr rz = Connect(c.key);
        EXPECT_EQ(c.generation, rz->GetGeneration());
        CInfoCollectionPtr all = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS");
        EXPECT_EQ((std::vector<std::u16string>{u"o1", u"o2", u"o3", u"o4", u"o5"}), Names(*all));
        EXPECT_EQ(1u, Calls(c.query));
        if (c.next) {
            EXPECT_EQ(2u, Calls(c.next));  // 2 + 2 + 1: the last batch says no more
            EXPECT_EQ(1u, Calls("cursor.free"));
        }
        // everything in the first batch: no cursor
        m_control->setStoreBatchSize(10);
        // Five objects fit into a batch of ten, so the query count rises to 2 while the counts for
        // reading on and freeing stay where the first query left them.
        CInfoCollectionPtr again = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS");
        EXPECT_EQ(5, again->GetValidSize());
        EXPECT_EQ(2u, Calls(c.query));
        if (c.next) {
            EXPECT_EQ(2u, Calls(c.next));
            EXPECT_EQ(1u, Calls("cursor.free"));
        }
    }
}

// Narrowing goes from the newest generation down and stops at the first that fits, so the number
// of type questions asked of the server shows how far it went.
TEST_F(RuduZadarConnection, NarrowsToTheNewestGenerationOffered) {
    const unsigned long before = m_control->isACount("StoreRuduZadarEx2");
    CRuduZadarPtr rz = Connect("StoreRuduZadarEx2");
    EXPECT_EQ(eRuduZadarEx2, rz->GetGeneration());
    // Ex4 and Ex3 are asked; the reference's own type answers for Ex2
    EXPECT_EQ(2u, m_control->isACount("StoreRuduZadarEx2") - before);

    // older servers are not committed to and give no id lists
    SeedFive();
    CInfoCollectionPtr c = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS");
    CInfoWireObjectPtr first = c->GetIterator().GetCurrent();
    // The change is needed to make the test mean something: with nothing marked, Commit returns
    // true without sending a request, whatever the refusal of older generations does.
    first->SetProperty(kRank, int32_t{1});
    EXPECT_FALSE(rz->Commit(0, c, eActionCommit));
    FakeCms::StoreCommits_var log = m_control->commitLog();
    // The refusal happens on the client's side; the store has seen no commit at all.
    EXPECT_EQ(0u, log->length());
    Kestrel400::SIArray<CObjectID> ids;
    EXPECT_FALSE(rz->GetNewObjectIDs(2, ids));
    EXPECT_NE(0u, rz->get_ids());  // one id goes on every generation
}

// Two different outcomes: a service that is there but fits no generation throws, while a nil
// service makes Initialize return false.
TEST_F(RuduZadarConnection, ServiceOfNoKnownGenerationIsRefused) {
    UseService("Pinger");
    CRuduZadarPtr rz(new CRuduZadar);
    try {
        rz->Initialize(SWCharString(s_cms->Corbaloc("Factory")), SWCharString(u"t"), 0, false);
        ADD_FAILURE() << "accepted";
    } catch (const GenericClientException& e) {
        EXPECT_EQ(Plxlibhelper400::PLX_E_INVALID_TYPE, e.get_ErrorCode());
    }
    m_control->registerService(L"PLXi.RuduZadar", CORBA::Object::_nil());
    CRuduZadarPtr none(new CRuduZadar);
    EXPECT_FALSE(none->Initialize(SWCharString(s_cms->Corbaloc("Factory")), SWCharString(u"t"), 0, false));
    // A connection that failed to initialize gives a null collection, so callers must look at
    // Initialize's result before they use one.
    EXPECT_EQ(nullptr, none->NewCollection().get());
}

TEST_F(RuduZadarConnection, ConditionsOrderAndSelectedProperties) {
    Seed({Object(1, u"Reports", {{kKind, CWireValue(SWCharString(u"Folder"))}, {kRank, CWireValue(int32_t{3})}}),
          Object(2, u"Revenue", {{kKind, CWireValue(SWCharString(u"Report"))}}),
          Object(3, u"O'Brien", {{kKind, CWireValue(SWCharString(u"User"))}, {kRank, CWireValue(int32_t{1})}}),
          Object(4, u"Other", {{kKind, CWireValue(SWCharString(u"Report"))}, {kRank, CWireValue(int32_t{2})}})});
    CRuduZadarPtr rz = Connect();
    // Folder matches object 1, the pattern re% matches Reports and Revenue regardless of case, and
    // the doubled quote is read as one, matching object 3. Other matches nothing. Descending ids
    // give 3, 2, 1.
    CInfoCollectionPtr c = Query(*rz,
                                 u"SELECT SI_NAME, SI_KIND FROM CI_INFOOBJECTS WHERE SI_KIND = 'Folder' OR "
                                 u"SI_NAME LIKE 're%' OR SI_NAME = 'O''Brien' ORDER BY SI_ID DESC");
    EXPECT_EQ((std::vector<std::u16string>{u"O'Brien", u"Revenue", u"Reports"}), Names(*c));
    CInfoWireObjectPtr first = c->GetIterator().GetCurrent();
    EXPECT_TRUE(first->IsPresent(kKind));
    EXPECT_FALSE(first->IsPresent(kRank));  // not selected

    // The kinds alone match objects 2, 3 and 4; the id condition leaves 4.
    c = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS WHERE SI_KIND IN ('Report', 'User') AND SI_ID = 4");
    EXPECT_EQ(std::vector<std::u16string>{u"Other"}, Names(*c));
    // A known table without objects is a successful query with an empty result, in contrast to the
    // unknown table CI_USERS below.
    c = Query(*rz, u"SELECT * FROM CI_APPOBJECTS");
    EXPECT_EQ(0, c->GetValidSize());

    // Each text fails for its own reason: an unsupported comparison, a statement other than
    // SELECT, an unknown table, an unclosed string and text after the query. All must throw, so
    // that a refused query is not mistaken for an empty result.
    for (const char16_t* unsupported :
         {u"SELECT * FROM CI_INFOOBJECTS WHERE SI_ID > 3", u"DELETE FROM CI_INFOOBJECTS", u"SELECT * FROM CI_USERS",
          u"SELECT * FROM CI_INFOOBJECTS WHERE SI_NAME = 'open", u"SELECT * FROM CI_INFOOBJECTS; DROP"}) {
        SCOPED_TRACE(SWCharString(unsupported).toUTF8());
        CInfoCollectionPtr empty = rz->NewCollection();
        EXPECT_THROW(rz->Query(0, SWCharString(unsupported), empty), GenericClientException);
        EXPECT_EQ(0, empty->GetValidSize());
    }
}

// Counts of query batches that differ from the batches are the server's
// choice (query_batching_test.cpp); id reservations that fall short are not.
TEST_F(RuduZadarConnection, IdReservationsThatDoNotAddUpAreRefused) {
    SeedFive();
    CRuduZadarPtr rz = Connect();
    m_control->setStoreSkew(0, 1);  // every reservation one id short
    Kestrel400::SIArray<CObjectID> ids;
    // An entry from before the call, to show that a refused reservation leaves the caller's array
    // as it was.
    ids.Add(CObjectID{99, SWCharString(u"kept")});
    EXPECT_THROW(rz->GetNewObjectIDs(3, ids), GenericClientException);
    ASSERT_EQ(1u, ids.size());
    EXPECT_EQ(99u, ids[0].m_Id);
    Kestrel400::SIArray<SWCharString> guids;
    EXPECT_THROW(rz->GetGUIDs(2, guids), GenericClientException);
    EXPECT_THROW(rz->get_ids(), GenericClientException);

    m_control->setStoreSkew(0, 0);
    // A successful reservation replaces the array's content: the size is 3, not 4 with the earlier
    // entry.
    ASSERT_TRUE(rz->GetNewObjectIDs(3, ids));
    ASSERT_EQ(3u, ids.size());
    // Each id must stay paired with the CUID reserved along with it; the store builds the one from
    // the other, so id 7 would come with CUID-7.
    EXPECT_EQ(u"CUID-" + SWCharString(std::to_string(ids[0].m_Id)).str(), ids[0].m_CUID.str());
    EXPECT_TRUE(rz->GetGUIDs(2, guids));
    EXPECT_EQ(2u, guids.size());
}

TEST_F(RuduZadarConnection, MalformedObjectRefusesItsWholeBatch) {
    SeedFive();
    // The string value of property 3 has no closing quote, so the record travels well over the
    // wire and fails when its text is read.
    Seed({Record(16, u"bad", "PB3{3=s\"unterminated")});
    // Six records in batches of four put o1 to o4 in the first and o5 with the bad one in the
    // second. The well-formed o5 is then refused along with its neighbour.
    m_control->setStoreBatchSize(4);
    CRuduZadarPtr rz = Connect();
    CInfoCollectionPtr c = rz->NewCollection();
    // Registered by hand before the query, since the throw would keep the Query helper from doing
    // so.
    m_collections.push_back(c);
    EXPECT_THROW(rz->Query(0, SWCharString(u"SELECT * FROM CI_INFOOBJECTS"), c), GenericClientException);
    EXPECT_EQ((std::vector<std::u16string>{u"o1", u"o2", u"o3", u"o4"}), Names(*c));  // the first batch stays
    EXPECT_EQ(1u, Calls("cursor.free"));
}

// Retries belong to one Commit call: a first attempt and up to five more. Each call starts
// counting anew, as the second half shows.
TEST_F(RuduZadarConnection, CommitRetriesServerError7714FiveTimes) {
    SeedFive();
    CRuduZadarPtr rz = Connect();
    CInfoCollectionPtr c = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS WHERE SI_ID = 11");
    c->GetIterator().GetCurrent()->SetProperty(kRank, int32_t{5});
    // Five failures use up the script, and the sixth request is accepted, hence six log entries
    // for one successful call.
    m_control->setCommitAnswers(Answers({7714, 7714, 7714, 7714, 7714}));
    EXPECT_TRUE(rz->Commit(0, c, eActionCommit));
    FakeCms::StoreCommits_var log = m_control->commitLog();
    EXPECT_EQ(6u, log->length());
    EXPECT_TRUE(c->GetMarkedIds().empty());
    // Read into a new collection, because the changed one would show the value 5 even if it had
    // never reached the store.
    CInfoCollectionPtr stored = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS WHERE SI_ID = 11");
    int32_t rank = 0;
    EXPECT_TRUE(stored->GetIterator().GetCurrent()->GetPropLong(kRank, rank));
    EXPECT_EQ(5, rank);

    c->GetIterator().GetCurrent()->SetProperty(kRank, int32_t{6});
    // Six failures cover the first attempt and all five retries, so the error is thrown. The log
    // grows from 6 to 12, which shows that there is no seventh request.
    m_control->setCommitAnswers(
        Answers({7714, 7714, 7714, 7714, 7714, 7714}));
    try {
        rz->Commit(0, c, eActionCommit);
        ADD_FAILURE() << "a sixth 7714 was not thrown";
    } catch (const GenericClientException& e) {
        EXPECT_EQ(Plxlibhelper400::Map_Server_ErrorCode(7714), e.get_ErrorCode());
    }
    log = m_control->commitLog();
    EXPECT_EQ(12u, log->length());
    EXPECT_EQ(std::set<unsigned int>{11}, c->GetMarkedIds());  // the change waits for the next commit
}

// A rejection is an ordinary answer: Commit returns false, without an exception, and leaves the
// ids marked, so the same change can be sent again without setting it anew.
TEST_F(RuduZadarConnection, RejectedCommitKeepsTheChanges) {
    SeedFive();
    CRuduZadarPtr rz = Connect();
    CInfoCollectionPtr c = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS");
    c->GetIterator().GetCurrent()->SetProperty(kRank, int32_t{5});
    EXPECT_TRUE(rz->Commit(0, c, eActionCommit));  // nothing scripted: accepted
    c->GetIterator().GetCurrent()->SetProperty(kRank, int32_t{6});
    m_control->setCommitAnswers(Answers({0}));
    EXPECT_FALSE(rz->Commit(0, c, eActionCommit));
    EXPECT_EQ(std::set<unsigned int>{11}, c->GetMarkedIds());
    // The scripted rejection is spent, so the change still marked from the failed call is accepted
    // now, and the mark goes.
    EXPECT_TRUE(rz->Commit(0, c, eActionCommit));
    EXPECT_TRUE(c->GetMarkedIds().empty());
    FakeCms::StoreCommits_var log = m_control->commitLog();
    EXPECT_TRUE(rz->Commit(0, c, eActionCommit));  // nothing marked: no request, success
    FakeCms::StoreCommits_var after = m_control->commitLog();
    EXPECT_EQ(log->length(), after->length());
}

TEST_F(RuduZadarConnection, NewObjectsAndDeletionsReachTheStore) {
    SeedFive();
    CRuduZadarPtr rz = Connect();
    CInfoCollectionPtr c = Query(*rz, u"SELECT * FROM CI_INFOOBJECTS WHERE SI_ID = 12");
    CInfoObjectPtr created;
    // Fills created with a new object that carries the create flag. The test names it before
    // handing it to Add, and the commit then sends it together with the deletion.
    c->AddObjectCopy(created, true, nullptr, false, nullptr);
    ASSERT_NE(nullptr, created.get());
    EXPECT_TRUE(created->IsFlagSet(CInfoWireObject::eCreate));
    created->SetProperty(3, SWCharString(u"fresh"));
    c->Add(created, false);
    c->MarkDelete(12);
    EXPECT_TRUE(rz->Commit(0, c, eActionCommit));
    // The accepted commit also brings the collection up to date: the deleted o2 is gone and the
    // new object stays.
    EXPECT_EQ(std::vector<std::u16string>{u"fresh"}, Names(*c));

    // Asks for both names, so that one result proves the creation and the deletion at once.
    CInfoCollectionPtr after = Query(*rz, u"SELECT SI_NAME FROM CI_INFOOBJECTS WHERE SI_NAME IN ('fresh', 'o2')");
    EXPECT_EQ(std::vector<std::u16string>{u"fresh"}, Names(*after));
    // The object in hand and the stored one carry the same id, so the client can go on using its
    // object after the commit.
    EXPECT_EQ(created->GetObjectId(), after->GetIterator().GetCurrent()->GetObjectId());
}

TEST_F(RuduZadarConnection, LoadPropertiesFetchesWhatIsMissing) {
    Seed({Object(21, u"x", {{kKind, CWireValue(SWCharString(u"Folder"))}})});
    CRuduZadarPtr rz = Connect();
    CInfoCollectionPtr c = Query(*rz, u"SELECT SI_NAME FROM CI_INFOOBJECTS WHERE SI_ID = 21");
    // The iterator gives the wire object's type, while LoadProperties is called on CInfoObject.
    // The cast yields a plain pointer, and AddRef takes a reference of its own for the smart
    // pointer.
    CInfoObjectPtr o = CInfoObjectPtr::AddRef(dynamic_cast<CInfoObject*>(c->GetIterator().GetCurrent().get()));
    ASSERT_NE(nullptr, o.get());
    EXPECT_FALSE(o->IsPresent(kKind));
    // Taken after the first query, so that the difference counts just what LoadProperties sends.
    const unsigned long queries = Calls("queryEx3");
    Kestrel400::SIArray<SWCharString> names;
    names.Add(SWCharString(u"SI_KIND"));
    o->LoadProperties(names);
    SWCharString kind;
    EXPECT_TRUE(o->GetPropString(kKind, kind));
    EXPECT_EQ(u"Folder", kind.str());
    EXPECT_EQ(queries + 1, Calls("queryEx3"));
    o->LoadProperties(names);  // present now: no query
    EXPECT_EQ(queries + 1, Calls("queryEx3"));
}

TEST_F(RuduZadarConnection, OutputFileRepositoryFromTheCMSObject) {
    Seed({Object(4, u"CMS", {{306, CWireValue(SWCharString(u"frs://Output/reports"))}})}, "CI_SYSTEMOBJECTS");
    CRuduZadarPtr rz = Connect();
    EXPECT_EQ(u"Output", rz->GetFileRepositoryOutputName().str());
    const unsigned long queries = Calls("queryEx3");
    EXPECT_EQ(u"Output", rz->GetFileRepositoryOutputName().str());
    EXPECT_EQ(queries, Calls("queryEx3"));  // found once, never asked again
}

// The last argument of Initialize selects the legacy format, which shows in the collections' URL
// version 1 and in the path of their objects.
TEST_F(RuduZadarConnection, LegacyFormatFilePaths) {
    UseService("StoreRuduZadarEx4");
    CRuduZadarPtr rz(new CRuduZadar);
    ASSERT_TRUE(rz->Initialize(SWCharString(s_cms->Corbaloc("Factory")), SWCharString(u"t"), 0, true));
    CInfoCollectionPtr c = rz->NewCollection();
    EXPECT_EQ(1u, c->GetUrlVersion());
    CInfoObjectPtr o(new CInfoObject(c.get()));
    o->SetObjectId(1234);
    SWCharString path;
    o->GetObjectFilePath(path, SWCharString(u"/store"));
    // The folder 34 is made of the last two digits of 1234, followed by a folder with the whole id
    // and a closing slash.
    EXPECT_EQ(u"/store/34/1234/", path.str());
}

// Letting go of the connection calls the service's free when the flag is set and the generation is
// older than Ex3. For Ex3 the flag has no effect, and freeEx3 is not called in its place.
TEST_F(RuduZadarConnection, FreeOnReleaseForOlderGenerationsOnly) {
    struct Case {
        const char* key;
        bool freeOnRelease;
        unsigned long frees;
    } cases[] = {{"StoreRuduZadar", true, 1}, {"StoreRuduZadarEx2", true, 1}, {"StoreRuduZadar", false, 0},
                 {"StoreRuduZadarEx3", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m_control->clearStore();
        CRuduZadarPtr rz = Connect(c.key);
        rz->SetFreeOnRelease(c.freeOnRelease);
        // Drops the connection inside the loop, so that the release has happened before the calls
        // are counted.
        rz = nullptr;
        EXPECT_EQ(c.frees, Calls("free"));
        EXPECT_EQ(0u, Calls("freeEx3"));
    }
}

TEST_F(RuduZadarConnection, NewObjectInputDirectoryFromTheCMSOptions) {
    CORBA::Object_var admin = m_control->lookup("Administrator");
    m_control->registerService(L"PLXa.Administrator", admin.in());
    // The administrator's answer is scripted as an any holding the folder's URL, from which the
    // connection derives the server, the path and the server id checked below.
    FakeCms::Script script = FakeCmsTest::MakeScript(FakeCms::act_answer);
    CORBA::WString_var url = Broker::NewCorbaWString(u"FRS://Input/new/objects");
    script.value <<= url.in();
    m_control->setScript("ServiceAdmin", script);
    CRuduZadarPtr rz = Connect();
    EXPECT_TRUE(rz->RetrieveNewObjectInputDir(SWCharString(u"token")));
    m_control->clearScript("ServiceAdmin");
    EXPECT_EQ(u"FRS://Input/new/objects", rz->GetNewObjectInputDirectory().str());
    EXPECT_EQ(u"Input", rz->GetInputServer().str());
    EXPECT_EQ(u"/new/objects", rz->GetInputPath().str());
    // The id is the URL's host with .frs appended; the path keeps its leading slash.
    EXPECT_EQ(u"Input.frs", rz->GetInputServerId().str());
    EXPECT_TRUE(rz->RetrieveNewObjectInputDir(SWCharString(u"token")));  // once retrieved, kept
}

// A broker failure while the options are read is no input folder, and the
// trace says what failed.
TEST_F(RuduZadarConnection, AFailureReadingTheInputDirectoryIsTraced) {
    CORBA::Object_var admin = m_control->lookup("Administrator");
    m_control->registerService(L"PLXa.Administrator", admin.in());
    FakeCms::Script script = FakeCmsTest::MakeScript(FakeCms::act_foreign);
    // The string member takes ownership of a non-const char pointer, so it is given a copy made
    // with string_dup. The id names an exception the client does not know, which CORBA reports as
    // UNKNOWN, the word looked for in the trace.
    script.foreignId = CORBA::string_dup("IDL:example.net/Other/Unknown:1.0");
    m_control->setScript("ServiceAdmin", script);
    CRuduZadarPtr rz = Connect();
    // Captured at level 0, so the message must show at the lowest level used in these tests, not
    // just at level 1.
    TraceCapture capture("ruduzadar.cpp=0");
    EXPECT_FALSE(rz->RetrieveNewObjectInputDir(SWCharString(u"token")));
    m_control->clearScript("ServiceAdmin");
    EXPECT_NE(capture.Text().find("RetrieveNewObjectInputDir: the CMS's options could not be read: UNKNOWN"),
              std::string::npos)
        << capture.Text();
}

// The answers stand at the positions of their queries: the first has five matches, giving three
// objects and a cursor for the rest, the second has one match and a nil cursor.
TEST_F(RuduZadarConnection, BatchQueryOnTheNewestGenerationOnly) {
    SeedFive();
    m_control->setStoreBatchSize(3);
    PLX_PLXi_QueryStringBatch3 queries;
    queries.length(2);
    queries[0] = Broker::NewCorbaWString(u"SELECT * FROM CI_INFOOBJECTS");
    queries[1] = Broker::NewCorbaWString(u"SELECT * FROM CI_INFOOBJECTS WHERE SI_ID = 12");
    CRuduZadarPtr rz = Connect();
    PLX_PLXi_InfoWireObjectsBatch3_var objects;
    PLX_PLXi_InfoObjectWireIteratorBatch3_var cursors;
    rz->BatchQuery(queries, objects.out(), cursors.out());
    ASSERT_EQ(2u, objects->length());
    EXPECT_EQ(3u, objects[0].length());
    EXPECT_FALSE(CORBA::is_nil(cursors[0].in()));
    // Unlike Query, BatchQuery hands its cursors to the caller, who has to free each that is not
    // nil.
    cursors[0]->free();
    EXPECT_EQ(1u, objects[1].length());
    EXPECT_TRUE(CORBA::is_nil(cursors[1].in()));

    CRuduZadarPtr older = Connect("StoreRuduZadarEx3");
    PLX_PLXi_InfoWireObjectsBatch3_var none;
    PLX_PLXi_InfoObjectWireIteratorBatch3_var noCursors;
    older->BatchQuery(queries, none.out(), noCursors.out());
    // The counter still stands at the one call made by the Ex4 connection: on Ex3 the method
    // returns without throwing and sends nothing.
    EXPECT_EQ(0u, Calls("batchQuery") - 1);
}

}  // namespace
