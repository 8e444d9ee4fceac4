// The connection objects of one CMS against the fake CMS: the factory by the
// port given or the services file's, the version, the services in one
// request, the shared RuduZadar with its primer query, failed start-ups and
// the wire-object cache.
#include <gtest/gtest.h>

#include <fstream>

#include "fake_session_suite.h"
#include "kestrel/sassert.h"
#include "plxhelper/service_names.h"
#include "session/aps_objects.h"
#include "session/cms_names.h"
#include "test_support/loopback_listener.h"
#include "test_support/temporary_directory.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;

// Every test gets its own map and folder, while the fake CMS is static and shared, so its state
// has to be put right in SetUp.
class APSObjectsTest : public SessionTest::FakeSessionSuite {
  protected:
    void SetUp() override {
        m_control = s_cms->Control();
        // A script set by an earlier test would otherwise still answer for the factory here.
        m_control->clearScript("Factory");
        const std::pair<const CORBA::WChar*, const char*> services[] = {
            {L"PLXi.RuduZadar", "StoreRuduZadarEx4"}, {L"Pinger.Pinger", "Pinger"}, {L"PLXs.Logon", "Logon"}};
        for (const auto& [name, key] : services) {
            // The key finds the fake's own object, which is then registered under the name that
            // the code under test asks for.
            CORBA::Object_var service = m_control->lookup(key);
            m_control->registerService(name, service.in());
        }
        m_map.SetORB(s_orb);
    }
    // The path is set through a static call and would otherwise still name a file in this test's
    // folder when the next test runs.
    void TearDown() override { SessionNames::SetServicesFilePath(""); }

    static SWCharString Name() { return SWCharString(s_cms->Address()); }

    void UseServicesFile(const std::string& lines) {
        const std::string path = m_folder.File("services");
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before its path is announced.
        std::ofstream(path) << lines;
        SessionNames::SetServicesFilePath(path);
    }

    FakeCms::Control_var m_control;
    APSObjectsMap m_map;
    VmTest::TemporaryDirectory m_folder{"aps-objects"};
};

TEST_F(APSObjectsTest, ReachesTheFactoryByThePortGivenOrTheServicesFilePort) {
    // The services file names a port that is not the CMS's: a name with a port never reads it.
    UseServicesFile("info-aps 1/tcp\n");
    APSObjectsPtr objects;
    m_map.GetAPSObjects(objects, Name(), true);
    ASSERT_TRUE(objects);
    EXPECT_TRUE(objects->IsInitialized());
    EXPECT_EQ(1200, objects->GetVersion());  // "12.0.0.1200"
    EXPECT_EQ(Name() + u"?GTHYCHUFG=", objects->GetBypassURI());
    EXPECT_FALSE(m_map.IsMissing(Name()));
    APSObjectsPtr same;
    // With false as the last argument the map still hands out the object it made above.
    m_map.GetAPSObjects(same, Name(), false);
    EXPECT_EQ(objects.get(), same.get());

    // Without a port (or with one that is no port) the services file's entry counts.
    UseServicesFile("info-aps " + std::to_string(s_cms->Port()) + "/tcp\n");
    int asserts = 0;
    auto previous = Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport&) { ++asserts; });
    // The first name has no port and is accepted silently; the second has one that cannot be read,
    // which accounts for the single report.
    for (const char16_t* name : {u"127.0.0.1", u"127.0.0.1:nonsense"}) {
        APSObjectsPtr byService;
        m_map.GetAPSObjects(byService, name, true);
        ASSERT_TRUE(byService);
        EXPECT_EQ(1200, byService->GetVersion());
    }
    Kestrel400::SetAssertObserver(previous);
    EXPECT_EQ(1, asserts);  // "Invalid port number ignoring"
    // The map keeps one object for each name as given, so three names for the same CMS make three
    // entries.
    EXPECT_EQ(3, m_map.GetCount());
}

TEST_F(APSObjectsTest, AFailedStartIsKeptByTheObjectAndDroppedByTheMap) {
    // The listener is a temporary: it obtains a port and is gone at the end of the statement,
    // which leaves a port number where nothing listens.
    const int unused = VmTest::LoopbackListener().Port();
    const SWCharString name(u"127.0.0.1:" + SWCharString(std::to_string(unused)));
    APSObjectsPtr objects;
    try {
        m_map.GetAPSObjects(objects, name, true);
        FAIL() << "no CMS answers there";
    } catch (const GenericClientException& e) {
        // The code does not fit a positive signed 32-bit number, so the constant is cast to
        // compare like with like.
        EXPECT_EQ(static_cast<HRESULT>(0x80040801), e.get_ErrorCode());
        EXPECT_EQ(33000u, e.get_MessageId());
        // An ASSERT, because the next line reads parameter 0.
        ASSERT_EQ(1, e.get_MessageParams().GetSize());
        EXPECT_NE(std::string::npos, e.get_MessageParams()[0].toUTF8().find(std::to_string(unused)));
    }
    EXPECT_FALSE(objects);
    // The map drops the failed object but remembers the name as missing.
    EXPECT_TRUE(m_map.IsMissing(name));

    // The object itself throws the same failure again without a second attempt.
    APSObjectsPtr direct(new APSObjects(s_orb));
    EXPECT_THROW(direct->Initialize(name, SWCharString()), GenericClientException);
    // Even once something answers there, the failed object stays failed.
    try {
        direct->Initialize(Name(), SWCharString());
        FAIL();
    } catch (const GenericClientException& e) {
        EXPECT_EQ(33000u, e.get_MessageId());
    }
    EXPECT_FALSE(direct->IsInitialized());
}

TEST_F(APSObjectsTest, AFactoryWithoutVersionCountsAs850) {
    m_control->setScript("Factory", SessionTest::Scripted(FakeCms::act_abuse));  // every operation raises its user exception
    APSObjectsPtr objects;
    // The exception raised by the factory must not get out of the start: the object counts as
    // initialized, with a default version and no bypass URI.
    m_map.GetAPSObjects(objects, Name(), true);
    ASSERT_TRUE(objects);
    EXPECT_TRUE(objects->IsInitialized());
    EXPECT_EQ(850, objects->GetVersion());
    EXPECT_TRUE(objects->GetBypassURI().isEmpty());
}

TEST_F(APSObjectsTest, TheVersionComesFromTheFirstTwoPartsOfTheVersionText) {
    const std::pair<const CORBA::WChar*, int32_t> cases[] = {
        {L"12.1.0.882", 1210}, {L"11.5", 1150}, {L"12", 850}, {L"12.", 850}, {L"x.y.z", 0}, {L"9.0.1", 900}};
    for (const auto& [text, version] : cases) {
        FakeCms::Script script = SessionTest::Scripted(FakeCms::act_answer);
        script.value <<= text;
        m_control->setScript("Factory", script);
        // A new object for each case, made without the map, so that each one reads the version
        // text itself.
        APSObjectsPtr objects(new APSObjects(s_orb));
        objects->Initialize(Name(), SWCharString());
        EXPECT_EQ(version, objects->GetVersion()) << SWCharString(text).toUTF8();
    }
}

TEST_F(APSObjectsTest, LogonGenerationsAndThePingerComeInOneRequest) {
    APSObjectsPtr objects;
    m_map.GetAPSObjects(objects, Name(), true);
    ASSERT_TRUE(objects);
    PLX_PLXs_Logon_var logon = objects->GetLogon();
    EXPECT_FALSE(CORBA::is_nil(logon));
    PLX_PLXs_LogonEx4_var ex4 = objects->GetLogonEx4();  // the fake's logon is the first generation
    EXPECT_TRUE(CORBA::is_nil(ex4));
    CORBA::Object_var pinger = objects->GetPinger();
    // _narrow gives nil when the object lacks the interface, so this proves the type of the pinger
    // and not just its presence.
    PingerEx_var pingerEx = PingerEx::_narrow(pinger.in());
    EXPECT_FALSE(CORBA::is_nil(pingerEx));
}

TEST_F(APSObjectsTest, TheSharedRuduZadarIsMadeOnceWithOnePrimerQuery) {
    APSObjectsPtr objects;
    m_map.GetAPSObjects(objects, Name(), true);
    ASSERT_TRUE(objects);
    // The fake counts calls across tests, so the checks compare with the count taken here.
    const unsigned long before = m_control->storeCalls("queryEx3");
    CRuduZadarPtr first, second;
    EXPECT_TRUE(objects->GetRuduZadar(SWCharString(), first));  // the primer's refusal is no failure
    // The object's own bypass URI selects the shared RuduZadar, just as the default string above
    // does.
    EXPECT_TRUE(objects->GetRuduZadar(objects->GetBypassURI(), second));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(before + 1, m_control->storeCalls("queryEx3"));

    CRuduZadarPtr own1, own2;
    // A user's token gives a new RuduZadar at each call and sends no primer query: the count below
    // stays at before + 1.
    EXPECT_TRUE(objects->GetRuduZadar(u"token-of-a-user", own1));
    EXPECT_TRUE(objects->GetRuduZadar(u"token-of-a-user", own2));
    EXPECT_NE(own1.get(), own2.get());
    EXPECT_NE(first.get(), own1.get());
    EXPECT_EQ(before + 1, m_control->storeCalls("queryEx3"));

    // Drops the object's own reference; first and second still hold the old RuduZadar.
    objects->ResetRuduZadar();
    EXPECT_FALSE(objects->GetSharedRuduZadar());
}

TEST(APSObjectsCache, EntriesStayFreshFor60000MsAfterTheLastInsertion) {
    uint32_t now = 1000;
    // The clock is a lambda that reads the local variable, so the test moves time by assignment.
    // The cache needs no broker, hence the nil ORB.
    APSObjectsPtr objects(new APSObjects(CORBA::ORB::_nil(), [&now] { return now; }));
    CInfoWireObjectPtr value(new CInfoWireObject(0, Plxlibhelper400::PLX_URL_VERSION_CURRENT));
    objects->CacheWireObject(u"secMeridor", value);
    now = 1000 + 59999;
    // Names are found whatever their letter case, and an age of 59999 ms is still fresh.
    EXPECT_EQ(value.get(), objects->FindCachedWireObject(u"SECMERIDOR").get());
    now = 1000 + 60000;
    // An age of exactly 60000 ms is already too old.
    EXPECT_FALSE(objects->FindCachedWireObject(u"secMeridor"));
    // Any insertion makes every entry fresh again.
    now = 1000 + 50000;
    // The stamp moves to 51000, so both entries are fresh up to 110999 and stale from 111000. The
    // miss above must not have erased secMeridor, which is found again below.
    objects->CacheWireObject(u"secOther", CInfoWireObjectPtr(new CInfoWireObject(0, Plxlibhelper400::PLX_URL_VERSION_CURRENT)));
    now = 1000 + 109999;
    EXPECT_TRUE(objects->FindCachedWireObject(u"secMeridor"));
    now = 1000 + 110000;
    EXPECT_FALSE(objects->FindCachedWireObject(u"secMeridor"));
    // A clock below the stamp (wrapped) misses until the next insertion.
    now = 10;
    // The stamp is 51000: in 32-bit unsigned arithmetic 10 - 51000 wraps to 4294916306, far above
    // 60000.
    EXPECT_FALSE(objects->FindCachedWireObject(u"secMeridor"));
}

}  // namespace
