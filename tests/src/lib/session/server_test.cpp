// The server objects of a session against a fake CMS of each test's own (the
// names a server offers are cached per process by its reference, so each
// test needs a server that no other test has asked): services and their
// ProgIDs, the process-wide name cache, the administration services and
// their objects, what is freed on destruction and the service URI buffer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "fake_cms_process.h"
#include "fake_session_suite.h"
#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "session/server.h"
#include "session/service_admin.h"
#include "session/session_manager.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using SessionTest::Scripted;

std::vector<std::string> UTF8(const CServer::NameList& names) {
    std::vector<std::string> out;
    for (const SWCharString& name : names) out.push_back(name.toUTF8());
    return out;
}

// The assertion texts reported during its lifetime.
class AssertRecorder {
  public:
    AssertRecorder() {
        m_previous = Kestrel400::SetAssertObserver(
            [this](const Kestrel400::SAssertReport& report) { m_texts.push_back(report.expression.toUTF8()); });
    }
    ~AssertRecorder() { Kestrel400::SetAssertObserver(m_previous); }
    const std::vector<std::string>& Texts() const { return m_texts; }

  private:
    Kestrel400::SAssertObserver m_previous;
    std::vector<std::string> m_texts;
};

class ServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_orb = Broker::StartBroker();
        s_registry = std::make_unique<VmTest::TemporaryRegistry>("server-test");
        s_manager = new CInfoSessionManager;
        ASSERT_TRUE(s_manager->InitializeDefault());
    }
    static void TearDownTestSuite() {
        s_manager->release();
        s_registry.reset();
        CORBA::release(s_orb);
    }
    void SetUp() override {
        m_control = m_cms.Control();
        CORBA::Object_var object = m_cms.Object("Factory");
        m_factory = ImplServ_TRVNFactory::_narrow(object.in());
        ASSERT_FALSE(CORBA::is_nil(m_factory.in()));
    }

    // The factory hands out the servant under key as the service name.
    void Offer(const CORBA::WChar* name, const char* key) {
        CORBA::Object_var service = m_control->lookup(key);
        m_control->registerService(name, service.in());
    }
    CServerPtr NewServer(ImplServ_TRVNFactory_ptr factory, const SWCharString& uri = SWCharString(u"uri")) {
        CServerPtr server(new CServer(s_manager));
        server->Init(SWCharString(u"cms.APS"), SWCharString(u"APS"), 0, factory, uri);
        return server;
    }
    CServerPtr NewServer() { return NewServer(m_factory.in()); }
    // The same factory under another host name, so another reference text.
    ImplServ_TRVNFactory_ptr FactoryByHostName() {
        const std::string loc = "corbaloc::1.2@localhost:" + std::to_string(m_cms.Port()) + "/Factory";
        CORBA::Object_var object = s_orb->string_to_object(loc.c_str());
        return ImplServ_TRVNFactory::_narrow(object.in());
    }
    unsigned long AdminCalls(const char* key, const char* operation) {
        return m_control->adminCalls(key, operation);
    }

    static inline CORBA::ORB_ptr s_orb = CORBA::ORB::_nil();
    static inline std::unique_ptr<VmTest::TemporaryRegistry> s_registry;
    static inline CInfoSessionManager* s_manager = nullptr;
    FakeCmsTest::FakeCmsProcess m_cms;
    FakeCms::Control_var m_control;
    ImplServ_TRVNFactory_var m_factory;
};

TEST_F(ServerTest, KnowsItsFactoryAndOffersTheServicesWithTheirProgIds) {
    Offer(L"PLXs.Logon", "Logon");
    Offer(L"Pinger.Pinger", "Pinger");
    Offer(L"PLXi.RuduZadar", "RuduZadar");
    Offer(L"pinger.pinger", "Session");  // the same name again, in other letters
    CServerPtr server = NewServer();
    EXPECT_EQ(u"APS", server->GetServerKind());
    EXPECT_EQ(s_manager->ObjectToString(m_factory.in()), server->GetServerIOR());
    ImplServ_TRVNFactory_var pointer = server->GetServerPointer();
    EXPECT_TRUE(pointer->_is_equivalent(m_factory.in()));

    AssertRecorder asserts;
    CServer::NameList names{SWCharString(u"kept")};
    ASSERT_TRUE(server->GetServiceNames(names));
    // appended in the order of the case-insensitive names; a name offered twice is listed once
    EXPECT_EQ((std::vector<std::string>{"kept", "Pinger.Pinger", "PLXi.RuduZadar", "PLXs.Logon"}), UTF8(names));
    EXPECT_EQ(std::vector<std::string>{"p.second"}, asserts.Texts());

    SWCharString progId;
    ASSERT_TRUE(server->GetServiceProgID(SWCharString(u"PINGER.pinger"), progId));
    EXPECT_EQ(u"VantixMeridor.Pinger.Pinger", progId);  // the first of the two
    ASSERT_TRUE(server->GetServiceProgID(SWCharString(u"PLXs.Logon"), progId));
    EXPECT_EQ(u"VantixMeridor.PLXs.Logon", progId);
    EXPECT_FALSE(server->GetServiceProgID(SWCharString(u"PLXs.Nothing"), progId));
    EXPECT_EQ(u"VantixMeridor.PLXs.Logon", progId);  // untouched
}

TEST_F(ServerTest, ServersOfOneReferenceAskTheServerOnce) {
    Offer(L"PLXs.Logon", "Logon");
    CServer::NameList first;
    NewServer()->GetServiceNames(first);
    ASSERT_EQ(std::vector<std::string>{"PLXs.Logon"}, UTF8(first));

    // From now on every factory call fails: only the cache can answer.
    m_control->setScript("Factory", Scripted(FakeCms::act_abuse, 7));
    CServer::NameList second;
    EXPECT_TRUE(NewServer()->GetServiceNames(second));
    EXPECT_EQ(UTF8(first), UTF8(second));

    // Another reference text of the same server is asked, and its failure is raised.
    ImplServ_TRVNFactory_var other = FactoryByHostName();
    CServerPtr third = NewServer(other.in());
    ASSERT_NE(third->GetServerIOR(), NewServer()->GetServerIOR());
    CServer::NameList none;
    try {
        third->GetServiceNames(none);
        FAIL() << "no failure raised";
    } catch (const GenericClientException& e) {
        EXPECT_EQ(static_cast<HRESULT>(0x80004005u), e.get_ErrorCode());
        EXPECT_EQ(42154u, e.get_MessageId());
        EXPECT_EQ(u"Unknown exception thrown from servers 'getServices' function", e.get_Text());
        EXPECT_NE(std::string::npos, e.get_Detail().toUTF8().find("server.cpp("));
    }
    // A failed load is tried again on the next call.
    m_control->clearScript("Factory");
    EXPECT_TRUE(third->GetServiceNames(none));
    EXPECT_EQ(UTF8(first), UTF8(none));
}

TEST_F(ServerTest, AServerWithNothingToOfferIsAskedOnceAndCachesNothing) {
    Offer(L"PLXs.Logon", "Logon");
    m_control->setScript("Factory", Scripted(FakeCms::act_abuse, 1024));
    CServerPtr server = NewServer();
    CServer::NameList names;
    EXPECT_TRUE(server->GetServiceNames(names));
    EXPECT_TRUE(names.empty());
    // not asked again: a different failure now would be raised
    m_control->setScript("Factory", Scripted(FakeCms::act_abuse, 7));
    SWCharString progId;
    EXPECT_FALSE(server->GetServiceProgID(SWCharString(u"PLXs.Logon"), progId));
    EXPECT_TRUE(server->GetServiceNames(names));
    EXPECT_TRUE(names.empty());

    m_control->clearScript("Factory");
    CServer::NameList fresh;
    NewServer()->GetServiceNames(fresh);
    EXPECT_EQ(std::vector<std::string>{"PLXs.Logon"}, UTF8(fresh));
}

TEST_F(ServerTest, ListsTheAdministrationServicesWithTheirProgIds) {
    Offer(L"PLXs.Logon", "Logon");
    Offer(L"PLXa.Administrator", "GeneralAdministrator");
    CServerPtr server = NewServer();
    AssertRecorder asserts;
    CServer::NameList all;
    ASSERT_TRUE(server->GetAllServiceNames(all));
    // The CMS administration under both names; the cache service offered twice is listed once.
    EXPECT_EQ((std::vector<std::string>{"PLXa.Administrator", "PLXs.Logon", "PLXa.APSAdmin",
                                        "PLXa.CacheServerServiceAdmin", "PLXa.CMSAdmin",
                                        "PLXa.InfoServerGeneralAdmin"}),
              UTF8(all));
    EXPECT_EQ(std::vector<std::string>{"p.second"}, asserts.Texts());
    CServer::NameList admin;
    server->GetAdminServiceNames(admin);
    EXPECT_EQ(4u, admin.size());
    EXPECT_EQ(1u, AdminCalls("GeneralAdministrator", "getServices"));

    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"PLXa.APSAdmin", u"VantixMeridor.PLXa.CMSAdmin"},
        {u"plxa.cmsadmin", u"VantixMeridor.PLXa.CMSAdmin"},
        {u"PLXa.InfoServerGeneralAdmin", u"VantixMeridor.Server"},
        {u"PLXa.CacheServerServiceAdmin", u"VantixMeridor.PLXa.CacheServerServiceAdmin"},
    };
    for (const auto& [name, progId] : expected) {
        SCOPED_TRACE(SWCharString(name).toUTF8());
        SWCharString answer;
        CInfoServiceAdminPtr worker;
        ASSERT_TRUE(server->GetAdminService(SWCharString(name), answer, worker));
        EXPECT_EQ(progId, answer);
        ASSERT_TRUE(worker);
        EXPECT_EQ(name, worker->GetServiceName());  // the name the caller gave
    }
    // The CMS administration is asked for by its older name only.
    EXPECT_EQ(2u, AdminCalls("GeneralAdministrator", "getServiceAdmin:PLXa.APSAdmin"));
    EXPECT_EQ(0u, AdminCalls("GeneralAdministrator", "getServiceAdmin:PLXa.CMSAdmin"));

    SWCharString untouched(u"before");
    CInfoServiceAdminPtr none;
    EXPECT_FALSE(server->GetAdminService(SWCharString(u"PLXa.Nothing"), untouched, none));
    EXPECT_EQ(u"before", untouched);
    EXPECT_FALSE(none);
}

TEST_F(ServerTest, TheAdministrationObjectWorksOnTheServersService) {
    Offer(L"PLXa.Administrator", "Administrator");
    CORBA::Object_var object = m_cms.Object("ServiceAdmin");
    PLX_PLXa_PLXServiceAdmin_var service = PLX_PLXa_PLXServiceAdmin::_narrow(object.in());
    CORBA::Any six;
    six <<= static_cast<CORBA::Long>(6);
    service->setNVParams(PLX_SeqProperty());
    service->setParam(L"Admin.Threads", six);

    CServerPtr server = NewServer();
    SWCharString progId;
    CInfoServiceAdminPtr worker;
    ASSERT_TRUE(server->GetAdminService(SWCharString(u"PLXa.CMSAdmin"), progId, worker));
    PLX_PLXa_PLXServiceAdmin_var held = worker->GetService();
    EXPECT_TRUE(held->_is_equivalent(service.in()));
    CORBA::Any value;
    ASSERT_TRUE(worker->GetServerProperty(SWCharString(u"admin.threads"), value));
    CORBA::Long threads = 0;
    ASSERT_TRUE(value >>= threads);
    EXPECT_EQ(6, threads);
}

TEST_F(ServerTest, AServerWhoseServicesLackTheAdministratorHasNoAdministrationServices) {
    Offer(L"PLXs.Logon", "Logon");
    CServerPtr server = NewServer();
    CServer::NameList names;
    server->GetServiceNames(names);
    // offered only after the server's names were known: not asked for
    Offer(L"PLXa.Administrator", "GeneralAdministrator");
    CServer::NameList admin;
    EXPECT_TRUE(server->GetAdminServiceNames(admin));
    EXPECT_TRUE(admin.empty());
    EXPECT_EQ(0u, AdminCalls("GeneralAdministrator", "getServices"));
    server.reset();
    EXPECT_EQ(0u, AdminCalls("GeneralAdministrator", "free"));
}

TEST_F(ServerTest, NoAdministratorFromTheFactoryGivesNoAdministrationServices) {
    CServerPtr server = NewServer();  // services not loaded, and no administrator offered
    AssertRecorder asserts;
    CServer::NameList admin;
    EXPECT_TRUE(server->GetAdminServiceNames(admin));
    EXPECT_TRUE(admin.empty());
    EXPECT_EQ(std::vector<std::string>{"!CORBA_is_nil(pObj)"}, asserts.Texts());
}

TEST_F(ServerTest, DestructionFreesTheAdministrationObjectsUnlessTold) {
    Offer(L"PLXa.Administrator", "GeneralAdministrator");
    for (bool freeOnDestroy : {true, false}) {
        SCOPED_TRACE(freeOnDestroy);
        const unsigned long servicesBefore = AdminCalls("ServiceAdmin", "free");
        const unsigned long administratorBefore = AdminCalls("GeneralAdministrator", "free");
        CServerPtr server = NewServer();
        CInfoServiceAdminPtr worker;
        SWCharString progId;
        ASSERT_TRUE(server->GetAdminService(SWCharString(u"PLXa.APSAdmin"), progId, worker));
        ASSERT_TRUE(server->GetAdminService(SWCharString(u"PLXa.InfoServerGeneralAdmin"), progId, worker));
        server->SetFreeOnDestroy(freeOnDestroy);
        server.reset();
        // one free per administration service asked for, one for the administrator
        EXPECT_EQ(freeOnDestroy ? 2u : 0u, AdminCalls("ServiceAdmin", "free") - servicesBefore);
        EXPECT_EQ(freeOnDestroy ? 1u : 0u, AdminCalls("GeneralAdministrator", "free") - administratorBefore);
    }
    // a server that never reached its administrator frees nothing
    NewServer().reset();
    EXPECT_EQ(1u, AdminCalls("GeneralAdministrator", "free"));
}

TEST_F(ServerTest, TheServiceURIIsCopiedOnlyWhereItFitsWithItsTerminator) {
    CServerPtr server = NewServer(m_factory.in(), SWCharString(u"abc"));
    struct Case {
        bool nullBuffer;
        int size;
        bool result;
        std::u16string buffer;  // what the buffer of "xxxxx" holds afterwards
        const char* assertion;
    };
    const Case cases[] = {
        {true, 8, false, u"xxxxx", "buffer != NULL"},
        {false, 0, false, u"xxxxx", "size > 0"},
        {false, -1, false, u"xxxxx", "size > 0"},
        {false, 3, false, std::u16string(u"\0xxxx", 5), nullptr},  // no room for the terminator
        {false, 4, true, std::u16string(u"abc\0x", 5), nullptr},
        {false, 5, true, std::u16string(u"abc\0x", 5), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        AssertRecorder asserts;
        char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
        EXPECT_EQ(c.result, server->GetServiceURI(c.nullBuffer ? nullptr : buffer, c.size));
        EXPECT_EQ(c.buffer, std::u16string(buffer, 5));
        EXPECT_EQ(c.assertion ? std::vector<std::string>{c.assertion} : std::vector<std::string>{}, asserts.Texts());
    }
    char16_t one[1] = {u'x'};
    EXPECT_TRUE(NewServer(m_factory.in(), SWCharString())->GetServiceURI(one, 1));
    EXPECT_EQ(u'\0', one[0]);
}

}  // namespace
