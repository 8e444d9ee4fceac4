// InfoObjects with their helpers on the fake CMS: an object queried with its
// scheduling and processing bags, changed through the schedule, destination
// and processing information, commits exactly the changed properties; a
// scheduled commit checks the schedule first. Without a server: the helpers
// follow the object's copies and its URL refresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plxhelper/generic_client_exception.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/info_object.h"
#include "ruduzadar_test_support.h"
#include "schedule_test_support.h"

namespace {

using namespace RuduZadarTest;
using Kestrel400::CSmartRefCountPtr;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::CWireDateTime;
namespace S = ScheduleProps;

constexpr unsigned int kProcessingProp = 4600;

class ObjectHelpersOnTheStore : public StoreSuite {
  protected:
    void SetUp() override {
        // The base class goes first, as the store has to be set up before anything can be seeded
        // into it.
        StoreSuite::SetUp();
        // The calendar is an empty list, a count of 0 and no days. It is there so that the commit
        // test can show that an untouched nested bag is not sent.
        CPropWireObjectPtr calendar(new CPropWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT));
        calendar->SetPropLong(S::kDayCount, 0);
        // A complete daily schedule: type 2 is read back as eDaily, and the interval is one day.
        // The other interval parts are stored as 0, so setting a new interval can leave them
        // unchanged.
        const std::string scheduling = BagText({{S::kType, CWireValue(int32_t{2})},
                                                {S::kStart, CWireValue(CWireDateTime{2030, 1, 2, 3600000})},
                                                {S::kEnd, CWireValue(CWireDateTime{2031, 1, 2, 0})},
                                                {S::kTimeZoneId, CWireValue(int32_t{46004})},
                                                {S::kIntervalHours, CWireValue(int32_t{0})},
                                                {S::kIntervalMinutes, CWireValue(int32_t{0})},
                                                {S::kIntervalMonths, CWireValue(int32_t{0})},
                                                {S::kIntervalDays, CWireValue(int32_t{1})},
                                                {S::kDayOfMonth, CWireValue(int32_t{0})},
                                                {S::kRunOnCalendar, CWireValue(calendar)}});
        const std::string processing = BagText({{kProcessingProp, CWireValue(SWCharString(u"p"))}});
        Seed({Record(50, u"Daily",
                     BagText({{2, CWireValue(int32_t{50})}, {3, CWireValue(SWCharString(u"Daily"))}}), scheduling,
                     processing)});
        m_rz = Connect();
    }
    void TearDown() override {
        for (CInfoCollectionPtr& c : m_collections) c->DetachObjects();
    }

    // Each call reads into a new collection, so a second call shows what the store holds and not
    // the object a test has been changing.
    CInfoObjectPtr QueryObject() {
        CInfoCollectionPtr c = m_rz->NewCollection();
        EXPECT_TRUE(m_rz->Query(0, SWCharString(u"SELECT * FROM CI_INFOOBJECTS WHERE SI_ID = 50"), c));
        // Tests go on from the object to its collection through GetCollection(), so the collection
        // is kept until TearDown detaches the objects.
        m_collections.push_back(c);
        CInfoWireObjectPtr found = c->GetIterator().GetCurrent();
        return CInfoObjectPtr::AddRef(dynamic_cast<CInfoObject*>(found.get()));
    }

    CRuduZadarPtr m_rz;
    std::vector<CInfoCollectionPtr> m_collections;
};

// Changes one thing in each kind of helper, looks at the record this would send, commits it, and
// then reads the object again to see that the store put the changes together with the properties
// that were not sent.
TEST_F(ObjectHelpersOnTheStore, CommitCarriesExactlyTheChangedProperties) {
    CInfoObjectPtr o = QueryObject();
    ASSERT_TRUE(o);
    CScheduleInfoPtr s = o->GetSchedulingInfo();
    EXPECT_EQ(CScheduleInfo::eDaily, s->GetScheduleType());
    // Goes from 1 day to 3. The type stays daily and the hours stay 0, so those two must be
    // missing from the record although they belong to the same schedule.
    ASSERT_TRUE(s->SetInterval(CScheduleInfo::eDays, 3));
    CSmartRefCountPtr<CSchDestinationItems> destinations;
    // GetDestinations reports success as 0 and hands the list back through its argument.
    ASSERT_EQ(0u, s->GetDestinations(destinations));
    CDestinationInfoPtr smtp;
    // AddItem returns the id of the new item, and GetItem takes that id.
    ASSERT_TRUE(destinations->GetItem(destinations->AddItem(), smtp));
    smtp->GetBag()->SetProperty(DestinationProps::kPluginKind, SWCharString(u"VantixMeridor.Smtp"));
    ASSERT_TRUE(smtp->CheckAndFixSMTPLinkDestination());
    o->GetProcessingInfo()->SetProperty(kProcessingProp, SWCharString(u"q"));

    CInfoCollectionPtr c = o->GetCollection();
    PLX_PLXi_InfoWireObjects3 records;
    Kestrel400::SIArray<int> sizes;
    // Only builds the records and does not finish the commit, so the changes stay marked and the
    // real commit further down still sends them.
    c->BuildCommit(records, sizes, false);
    ASSERT_EQ(1u, records.length());
    const std::string scheduling = records[0].scheduleInfo.in();
    const std::string processing = records[0].processingInfo.in();
    const std::string main = records[0].propBag.in();
    for (unsigned int id : {S::kIntervalDays, S::kDestinations, DestinationProps::kPluginKind, 518u})
        EXPECT_TRUE(HasEntry(scheduling, id)) << id << " in " << scheduling;
    // The properties that were seeded and not changed. Any of them in the text would mean that the
    // whole bag was sent.
    for (unsigned int id : {S::kType, S::kStart, S::kEnd, S::kTimeZoneId, S::kIntervalHours, S::kRunOnCalendar})
        EXPECT_FALSE(HasEntry(scheduling, id)) << id << " in " << scheduling;
    EXPECT_TRUE(HasEntry(processing, kProcessingProp)) << processing;
    // Changes in the helpers must not pull the object's name, property 3, into the main bag.
    EXPECT_FALSE(HasEntry(main, 3)) << main;

    ASSERT_TRUE(m_rz->Commit(0, c, eActionCommit));
    CInfoObjectPtr stored = QueryObject();
    ASSERT_TRUE(stored);
    CScheduleInfoPtr storedSchedule = stored->GetSchedulingInfo();
    EXPECT_EQ(3, storedSchedule->GetInterval(CScheduleInfo::eDays));
    EXPECT_EQ(CScheduleInfo::eDaily, storedSchedule->GetScheduleType());
    CSmartRefCountPtr<CSchDestinationItems> storedDestinations;
    ASSERT_EQ(0u, storedSchedule->GetDestinations(storedDestinations));
    CDestinationInfoPtr storedSmtp;
    // The only destination, read back from the store, has id 1.
    ASSERT_TRUE(storedDestinations->GetItem(1, storedSmtp));
    EXPECT_EQ(u"VantixMeridor.Smtp", storedSmtp->GetPluginKind().str());
    // The test adds no schedule options itself, yet the stored item has one set of them.
    EXPECT_EQ(1, storedSmtp->GetScheduleOptionsCount());
    SWCharString text;
    EXPECT_TRUE(stored->GetProcessingInfo()->GetPropString(kProcessingProp, text));
    EXPECT_EQ(u"q", text.str());

    // After the commit the same object has nothing more to send.
    c->BuildCommit(records, sizes, false);
    // Both outcomes are accepted: no record at all, or a record in which the interval is no longer
    // a change.
    for (CORBA::ULong i = 0; i < records.length(); ++i)
        EXPECT_FALSE(HasEntry(records[i].scheduleInfo.in(), S::kIntervalDays));
}

TEST_F(ObjectHelpersOnTheStore, ScheduledCommitChecksTheScheduleFirst) {
    CInfoObjectPtr o = QueryObject();
    ASSERT_TRUE(o);
    CScheduleInfoPtr s = o->GetSchedulingInfo();
    const Kestrel400::SDateTime start = s->GetStartTime();
    // Puts the end one second before the start, a schedule that could never run.
    s->SetEndTime(Kestrel400::SDateTime::FromUtcMilliseconds(start.UtcMilliseconds() - 1000));
    CInfoCollectionPtr c = o->GetCollection();
    // The action decides about the check: eActionSchedule has the schedule looked at before
    // anything is sent, so the call throws.
    EXPECT_THROW(m_rz->Commit(0, c, eActionSchedule), Plxlibhelper400::GenericClientException);
    CInfoObjectPtr stored = QueryObject();
    CWireDateTime end;
    ASSERT_TRUE(stored && stored->GetSchedulingInfo()->GetPropDateTime(S::kEnd, end));
    // The end date in the store is still the seeded one, which shows that the refused commit did
    // not write part of the change.
    EXPECT_EQ((CWireDateTime{2031, 1, 2, 0}), end);
}

// TEST_F takes the name of the suite from this alias, so the tests run as ObjectHelpers on the
// fixture of the schedule tests.
typedef ScheduleTest::ScheduleSuite ObjectHelpers;

// Two kinds of copying in one test: the schedule and processing information are duplicated, while
// a temporary file is shared and has to exist until its last owner is gone.
TEST_F(ObjectHelpers, CopiesTakeTheHelpersAlong) {
    CInfoObjectPtr source = Parent(ScheduleTest::kTokyoId);
    source->SetObjectId(5);
    source->GetSchedulingInfo()->SetInterval(CScheduleInfo::eDays, 6);
    source->GetProcessingInfo()->SetProperty(kProcessingProp, SWCharString(u"x"));
    const std::filesystem::path file =
        std::filesystem::path(CInfoObjFileOpInfo::TemporaryFolder().toUTF8()) / ("copy-" + std::to_string(::getpid()));
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(file) << "x";
    // The entry and the temporary file below use the same id, 1, and the file is later looked up
    // under it.
    source->GetFileOps()->AddEntry(1, 1, nullptr, nullptr, SWCharString(u"a"));
    ASSERT_TRUE(source->GetFileOps()->AddTempFile(1, SWCharString(file.string())));

    CInfoObjectPtr copy(new CInfoObject(nullptr));
    copy->CopyFromWithOptions(source, Plxlibhelper400::ePropOptAll, false);
    ASSERT_TRUE(copy->HasSchedulingInfo());
    EXPECT_EQ(6, copy->GetSchedulingInfo()->GetInterval(CScheduleInfo::eDays));
    // The copy must have a schedule of its own, or a change to one object would show up in the
    // other.
    EXPECT_NE(source->GetSchedulingInfo().get(), copy->GetSchedulingInfo().get());
    SWCharString text;
    EXPECT_TRUE(copy->GetProcessingInfo()->GetPropString(kProcessingProp, text));
    EXPECT_EQ(u"x", text.str());
    CInfoObjFileOpInfo::CTempFiles a, b;
    source->GetFileOps()->GetTempFiles(a);
    copy->GetFileOps()->GetTempFiles(b);
    // The same pointer on both sides: the copy holds a reference to the file's owner and does not
    // make a second file.
    EXPECT_EQ(a[1].get(), b[1].get());
    // Both maps hold references to the file too. Without clearing them the file would outlive the
    // two objects and the last check would fail.
    a.clear();
    b.clear();
    // The first owner goes and the file must stay, because the copy still uses it. Dropping the
    // copy next removes the file.
    source = nullptr;
    EXPECT_TRUE(std::filesystem::exists(file));
    copy = nullptr;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ObjectHelpers, UrlRefreshKeepsTheProcessingFileList) {
    // Builds the value kept under property 50: a nested bag with the URL as property 30.
    auto fileList = [](const char16_t* url) {
        CPropWireObjectPtr files(new CPropWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT));
        files->SetPropString(30, SWCharString(url));
        return CWireValue(files);
    };
    auto processingUrl = [](CInfoObject& o) {
        CPropWireObjectPtr files;
        SWCharString url;
        // GetPropertyBag returns 0 when it finds the bag. Without one the URL stays empty, which
        // differs from every expected value below.
        if (o.GetProcessingInfo()->GetPropertyBag(50, files) == 0) files->GetPropString(30, url);
        return url.str();
    };
    struct Case {
        const char16_t* own;
        const char16_t* processing;
        const char16_t* after;
    } cases[] = {
        {u"frs://Input/a", nullptr, u"frs://Input/a"},
        {u"frs://Output/b", u"frs://Input/a", u"frs://Input/a"},  // an output list waits for the input
        {u"frs://Output/b", u"frs://Output/c", u"frs://Output/b"},
    };
    for (const Case& c : cases) {
        CInfoObjectPtr o = Parent();
        o->SetPropW(50, fileList(c.own), 0);
        // A null entry leaves the processing information without any list, which is not the same
        // as an empty one.
        if (c.processing) o->GetProcessingInfo()->SetPropW(50, fileList(c.processing), 0);
        o->UpdateUrlProps();
        EXPECT_EQ(c.after, processingUrl(*o));
    }
    // A processing information made from an object without a processing bag is empty.
    EXPECT_EQ(0, Parent()->GetProcessingInfo()->GetCount());
}

}  // namespace
