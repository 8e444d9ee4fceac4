// The repository road of the service administration object: the server's
// object found in the fake CMS's object store by the server's id, the
// metrics of the administered service in it, the configured services and the
// container of its server plug-in; then the edge cases with objects made by
// the tests: metric names and values, replaced objects, the commit of the
// repository road, the configuration of one service.
#include <gtest/gtest.h>

#include "ruduzadar/ruduzadar.h"
#include "service_admin_server_objects.h"
#include "service_admin_test_support.h"
#include "session/collection_detach_guard.h"

// after the wire names, which keep the runtime's S_OK out of the stubs
#include "../trace_capture.h"
#include "rights_com_test_support.h"

namespace ServiceAdminTest {
namespace {

using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::CWireValue;

// Compared character by character with the query the administration object sends, so field order,
// spaces and the trailing blank all count. The tests append the id as text: server -5 ends in
// SI_ID = -5.
const std::u16string kQuery =
    u"select SI_METRICS,SI_HOSTED_SERVICES,SI_CONFIGURED_CONTAINERS,SI_FRIENDLY_NAME from CI_SYSTEMOBJS "
    u"where SI_KIND = 'Server' and SI_ID = ";

unsigned int Id(const char16_t* name) { return Plxlibhelper400::LookupPropertyId(SWCharString(name)); }

// A bag with these properties and these members (1..n, with their count).
CPropWireObjectPtr WireBag(const std::vector<std::pair<const char16_t*, CWireValue>>& props,
                           const std::vector<CPropWireObjectPtr>& members = {}) {
    CPropWireObjectPtr bag(new CPropWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT));
    for (const auto& [name, value] : props) bag->SetPropW(Id(name), value, 0);
    // Members take the property ids of the numbers 1 to n, because the readers count from 1: three
    // members are stored as 1, 2 and 3 with SI_TOTAL 3. With no members SI_TOTAL is left out
    // altogether.
    for (size_t n = 0; n < members.size(); ++n)
        bag->SetPropW(Plxlibhelper400::MemberPropertyId(static_cast<unsigned int>(n + 1)), CWireValue(members[n]), 0);
    if (!members.empty()) bag->SetPropW(Id(u"SI_TOTAL"), CWireValue(static_cast<int32_t>(members.size())), 0);
    return bag;
}

CPropWireObjectPtr WireMetric(const char16_t* name, CWireValue value) {
    return WireBag({{u"SI_NAME", CWireValue(name)}, {u"SI_VALUE", value}});
}

// A server plug-in over a record of the store: its configured services are
// the entries of SI_HOSTED_SERVICES (id SI_ID, CUID SI_CUID, the entry itself
// as its configuration properties); its configured containers and container
// are the SI_CONFIGURED_CONTAINERS bag.
FakeServerObject* PluginFromRecord(const Plxlibhelper400::CWireObject& record) {
    // Carries the one reference NewComObject gives, which passes to the caller, who has to release
    // it.
    FakeServerObject* server = NewComObject<FakeServerObject>(BagFromWire(record));
    FakeConfiguredServices* services = NewComObject<FakeConfiguredServices>();
    CPropWireObjectPtr hosted;
    std::vector<LONG> ids;
    // A record without this bag is no error: the loop is skipped and the plug-in gets a services
    // object with an empty id array.
    if (record.GetPropertyBag(Id(u"SI_HOSTED_SERVICES"), hosted) == Plxlibhelper400::PLX_BAG_FOUND) {
        for (int n = 1; n <= hosted->GetMemberCount(); ++n) {
            CPropWireObjectPtr entry;
            int32_t id = 0;
            SWCharString cuid;
            // An entry that lacks its id or its CUID is passed over, so ids and items keep to the
            // same set of services.
            if (!hosted->GetMemberBag(n, entry) || entry->GetPropLong(Id(u"SI_ID"), id) != 1 ||
                entry->GetPropString(Id(u"SI_CUID"), cuid) != 1)
                continue;
            FakeBag* properties = BagFromWire(*entry);
            // Attach takes over the reference of the new configuration without adding one, so no
            // Release follows for it, unlike for the properties bag, whose local reference is
            // dropped below.
            services->items[id].Attach(
                NewComObject<FakeServiceConfiguration>(cuid.c_str(), static_cast<ISProperties*>(properties)));
            properties->Release();
            ids.push_back(id);
        }
    }
    services->ids.vt = VT_ARRAY | VT_I4;
    // Created even when there are no ids, so a caller finds an array of zero elements and not a
    // null pointer. The lower bound is 0 here, and a test further down uses 1, so both bounds are
    // covered.
    services->ids.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()));
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) SafeArrayPutElement(services->ids.parray, &i, &ids[i]);
    server->services.Attach(services);
    server->containers.Attach(NewComObject<FakeConfiguredContainers>());
    CPropWireObjectPtr configured;
    // Without the bag the container stays null, while the containers object above is there in
    // either case.
    if (record.GetPropertyBag(Id(u"SI_CONFIGURED_CONTAINERS"), configured) == Plxlibhelper400::PLX_BAG_FOUND)
        server->container.Attach(AsEntry(BagFromWire(*configured)));
    return server;
}

// Runs the repository road against stored records: the administration object's query text reaches
// m_store, whose answer callback runs it on m_connection against the fake CMS and turns the
// records found into server plug-ins in a collection.
class ServiceAdminStoreTest : public ServiceAdminSuite {
  protected:
    void SetUp() override {
        ServiceAdminSuite::SetUp();
        // Records left by an earlier test would otherwise answer this test's query.
        s_first->control->clearStore();
        CORBA::Object_var store = s_first->control->lookup("StoreRuduZadarEx4");
        // The connection opened below finds its repository through this registration, so it has to
        // be made before Initialize. The _var keeps its own reference, and in() passes the store
        // without giving it up.
        s_first->control->registerService(L"PLXi.RuduZadar", store.in());
        m_connection = CRuduZadarPtr(new CRuduZadar);
        ASSERT_TRUE(m_connection->Initialize(SWCharString(s_first->cms.Corbaloc("Factory")), SWCharString(u"token"),
                                             0, false));
        // the session's repository service answers from the fake's store
        m_store = NewComObject<FakeRuduZadar>();
        m_store->answer = [this](const std::u16string& text) {
            CInfoCollectionPtr found = m_connection->NewCollection();
            // A query that fails gives null, while one that finds nothing gives an empty
            // collection. The administration object can thus meet both outcomes.
            if (!m_connection->Query(0, SWCharString(text), found)) return static_cast<FakeCollection*>(nullptr);
            CollectionDetachGuard detach(found);
            FakeCollection* collection = NewComObject<FakeCollection>();
            for (CInfoCollectionIterator it = found->GetIterator(); !it.m_bAtEnd; it.PostIncrement()) {
                FakeServerObject* server = PluginFromRecord(*it.GetCurrent());
                // The collection's item holds its own reference by the time the creation reference
                // is dropped on the next line.
                collection->items.emplace_back(static_cast<ISServerObject*>(server));
                server->Release();
            }
            return collection;
        };
        // Assigned before the Release below. The object has the single reference of NewComObject,
        // and releasing it first would delete it.
        m_session->service = static_cast<ISRuduZadarService*>(m_store);
        m_store->Release();  // the session holds it
    }
    void TearDown() override {
        // The base class goes first, so that the answer callback still has a connection to use
        // while the suite lets go of its session.
        ServiceAdminSuite::TearDown();
        m_connection = CRuduZadarPtr();
    }

    // The store holds server id with these metric entries (services), hosted
    // services and containers.
    void SeedServer(int32_t id, const std::vector<CPropWireObjectPtr>& services,
                    const std::vector<CPropWireObjectPtr>& hosted = {}) {
        // The parameter services fills SI_METRICS and hosted fills SI_HOSTED_SERVICES, both as
        // numbered members. Either may be empty, and SI_CONFIGURED_CONTAINERS is written in any
        // case, so a seeded server has a container.
        CPropWireObjectPtr bag = WireBag({{u"SI_ID", CWireValue(id)},
                                          {u"SI_NAME", CWireValue(u"node.JobServer")},
                                          {u"SI_KIND", CWireValue(u"Server")},
                                          {u"SI_METRICS", CWireValue(WireBag({}, services))},
                                          {u"SI_HOSTED_SERVICES", CWireValue(WireBag({}, hosted))},
                                          {u"SI_CONFIGURED_CONTAINERS",
                                           CWireValue(WireBag({{u"SI_NAME", CWireValue(u"Containers")}}))}});
        bag->CleanupDirtyProperties();
        PLX_PLXi_InfoWireObjects3 records;
        records.length(1);
        // The id stands in the record as well as in the bag's SI_ID, and the two must agree for
        // the record and its properties to describe one server.
        records[0].uid = static_cast<CORBA::ULong>(id);
        records[0].parentId = 1;
        records[0].name = CORBA::wstring_dup(L"node.JobServer");
        records[0].objType = 1;
        records[0].options = 0;
        records[0].lastTimeStamp = 7;
        // The bag travels as text. The record's string members take ownership of what they are
        // given, hence the duplicates, also for the empty ones.
        records[0].propBag = CORBA::string_dup(bag->MakeURLA().c_str());
        records[0].scheduleInfo = CORBA::string_dup("");
        records[0].processingInfo = CORBA::string_dup("");
        s_first->control->storeObjects("CI_SYSTEMOBJECTS", records);
    }
    void BindServer(int32_t id, const char16_t* serviceName = u"PLXa.CMSAdmin") {
        // The id ends up in the query and the service name picks the metrics entry, so the two
        // decide together what a test reads. An id that was not seeded gives the case of the
        // missing server.
        CServerPtr server = NewServer(*s_first, id);
        MdCOMServiceAdmin* impl = nullptr;
        m_admin = Bind(server, NewWorker(server), &impl);
        impl->SetNames(SWCharString(), SWCharString(serviceName));
    }
    std::string ReadMetric(const char16_t* name) {
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = m_admin->get_Metric(ATL::CComBSTR(name), &value);
        // A failed call reads as failed and a value that is no text as a question mark, so the two
        // cannot be confused in a comparison.
        if (FAILED(hr)) return "failed";
        EXPECT_EQ(VT_BSTR, value.vt);
        const std::string text = value.vt == VT_BSTR ? SWCharString(value.bstrVal).toUTF8() : "?";
        VariantClear(&value);
        return text;
    }
    std::vector<std::string> MetricNames() {
        ATL::CComPtr<ISStringEnum> names;
        EXPECT_EQ(S_OK, m_admin->get_MetricNames(&names));
        std::vector<std::string> out;
        LONG count = 0;
        names->get_Count(&count);
        // The list counts from 1 up to and including count.
        for (LONG i = 1; i <= count; ++i) {
            ATL::CComBSTR name;
            names->get_Item(I4(i), &name);
            out.push_back(SWCharString(name.m_str).toUTF8());
        }
        return out;
    }

    CRuduZadarPtr m_connection;
    // Not counted: the session's service pointer keeps the object alive.
    FakeRuduZadar* m_store = nullptr;
};

TEST_F(ServiceAdminStoreTest, TheMetricsOfTheServiceComeFromTheServersObjectInTheStore) {
    // Both entries have a metric called Jobs, 99 and 7, so reading the wrong service shows. The
    // service bound below is PLXa.CMSAdmin while the entry says plxa.cmsadmin: service names match
    // without regard to case, metric names do not.
    SeedServer(123, {WireBag({{u"SI_NAME", CWireValue(u"PLXa.Other")}},
                             {WireMetric(u"Jobs", CWireValue(static_cast<int32_t>(99)))}),
                     WireBag({{u"SI_NAME", CWireValue(u"plxa.cmsadmin")},
                              {u"SI_METRICS", CWireValue(WireBag({}, {WireMetric(u"RunningJobs", CWireValue(
                                                                                     static_cast<int32_t>(12))),
                                                                      WireMetric(u"Up", CWireValue(u"yes")),
                                                                      WireMetric(u"Jobs", CWireValue(u"7"))}))}})});
    BindServer(123);
    EXPECT_TRUE(MetricNames().empty());  // nothing loaded yet

    EXPECT_EQ("12", ReadMetric(u"RunningJobs"));  // an integer, as text
    EXPECT_EQ("yes", ReadMetric(u"Up"));
    EXPECT_EQ("7", ReadMetric(u"Jobs"));          // this service's, not the other's
    EXPECT_EQ("failed", ReadMetric(u"runningjobs"));  // names are exact
    // The order is neither that of the entries nor the alphabetical one: the names come out by
    // length, with 2, 4 and 11 characters.
    EXPECT_EQ((std::vector<std::string>{"Up", "Jobs", "RunningJobs"}), MetricNames());
    ASSERT_EQ(1u, m_store->queries.size());  // one query, then the map answers
    EXPECT_EQ(kQuery + u"123", m_store->queries[0]);
    // Asked for once, though several metrics were read and the names listed twice.
    EXPECT_EQ(std::vector<std::u16string>{u"/PLXi.RuduZadar"}, m_session->services);
}

TEST_F(ServiceAdminStoreTest, AServerMissingFromTheStoreIsAFailureAndIsLookedForAgain) {
    // The store holds server 124 but the object is bound to -5, so the query succeeds with an
    // empty collection. This is the path of a count of 0, not that of a failed query.
    SeedServer(124, {});
    BindServer(-5);
    ATL::CComPtr<IDispatch> server;
    {
        // Lives in a block of its own so that the calls after it do not add lines to the captured
        // trace.
        TraceCapture trace("server_object.cpp=3");
        EXPECT_EQ(E_FAIL, m_admin->get_ServerObject(&server));
        // The trace prints the address of the implementing class. An interface pointer may point
        // at another part of the same object, so it is cast down before its address is taken.
        const std::string self = "]\t[" + TraceCapture::Address(dynamic_cast<MdCOMServiceAdmin*>(m_admin.p)) + "]\t";
        EXPECT_EQ(trace.Take(), (std::vector<std::string>{
                                    "IN:\t[MdCOMServiceAdmin::get_ServerObject" + self + "[-]\t",
                                    "OUT:\t[MdCOMServiceAdmin::get_ServerObject get_Count returned 0" + self + "[" +
                                        TraceCapture::Number(E_FAIL) + "]\t[0]",
                                }));
    }
    EXPECT_FALSE(server);
    EXPECT_EQ("failed", ReadMetric(u"Jobs"));
    // Two queries for two calls: the failure is not remembered, and reading the metric looked for
    // the server again.
    ASSERT_EQ(2u, m_store->queries.size());
    EXPECT_EQ(kQuery + u"-5", m_store->queries[1]);
    EXPECT_EQ(1u, m_session->services.size());  // the repository service is kept
    // without a server object the commit is the parameters road's
    EXPECT_EQ(S_OK, m_admin->CommitChanges());
}

TEST_F(ServiceAdminStoreTest, TheConfiguredServicesAndTheContainerComeFromTheServersPlugin) {
    // Two hosted services, so that a lookup by CUID has to choose: AbCuid-2 belongs to entry 32
    // and leads to the name Reporting. Neither another case nor an unknown CUID finds anything.
    SeedServer(200, {},
               {WireBag({{u"SI_ID", CWireValue(static_cast<int32_t>(31))}, {u"SI_CUID", CWireValue(u"AbCuid-1")},
                         {u"SI_NAME", CWireValue(u"Scheduling")}}),
                WireBag({{u"SI_ID", CWireValue(static_cast<int32_t>(32))}, {u"SI_CUID", CWireValue(u"AbCuid-2")},
                         {u"SI_NAME", CWireValue(u"Reporting")}})});
    BindServer(200);
    ATL::CComPtr<IDispatch> services;
    ASSERT_EQ(S_OK, m_admin->get_ConfiguredServices(&services));
    ATL::CComPtr<IDispatch> properties;
    ASSERT_EQ(S_OK, m_admin->get_ServiceConfigProperties(ATL::CComBSTR(u"AbCuid-2"), &properties));
    CPropertiesHelper helper;
    ASSERT_EQ(S_OK, helper.Attach(properties));
    SWCharString name;
    ASSERT_TRUE(helper.GetPropertyString(SWCharString(u"SI_NAME"), &name));
    EXPECT_EQ(u"Reporting", name);
    // Emptied for the two failing calls below, which get its address.
    properties.Release();
    EXPECT_EQ(E_FAIL, m_admin->get_ServiceConfigProperties(ATL::CComBSTR(u"abcuid-2"), &properties));
    EXPECT_EQ(E_FAIL, m_admin->get_ServiceConfigProperties(ATL::CComBSTR(u"AbCuid-3"), &properties));

    ATL::CComPtr<IDispatch> container;
    ASSERT_EQ(S_OK, m_admin->get_Container(&container));
    ASSERT_EQ(S_OK, helper.Attach(container));
    ASSERT_TRUE(helper.GetPropertyString(SWCharString(u"SI_NAME"), &name));
    EXPECT_EQ(u"Containers", name);
    ATL::CComBSTR kind;
    ASSERT_EQ(S_OK, m_admin->get_ServerKind(&kind));  // the plug-in's answer now
    EXPECT_EQ(u"Server", TextOf(kind));
    // Services, configuration, container and kind were all answered from the one server object
    // that the first call loaded.
    EXPECT_EQ(1u, m_store->queries.size());

    // the commit of the repository road: through the query's collection
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    ASSERT_EQ(1u, m_store->commits.size());
}

// ---------------------------------------------------------------------------
// With objects the tests make
// ---------------------------------------------------------------------------

class ServiceAdminServerObjectTest : public ServiceAdminSuite {
  protected:
    void SetUp() override {
        ServiceAdminSuite::SetUp();
        m_store = NewComObject<FakeRuduZadar>();
        // The callback looks at m_server when the query arrives, so a test may set the server
        // after SetUp. With none set the collection is empty.
        m_store->answer = [this](const std::u16string&) {
            FakeCollection* collection = NewComObject<FakeCollection>();
            if (m_server) collection->items.emplace_back(static_cast<ISServerObject*>(m_server));
            // Kept uncounted, for looking at what was marked in it. It names the collection of the
            // latest query.
            m_collection = collection;
            return collection;
        };
        m_session->service = static_cast<ISRuduZadarService*>(m_store);
        m_store->Release();
        // The id 77 returns at the end of the commit test, where the right is checked on object
        // #77.
        CServerPtr server = NewServer(*s_first, 77, SWCharString(u"uri"), SWCharString(u"JobServer"));
        m_admin = Bind(server, NewWorker(server), &m_impl);
    }
    void TearDown() override {
        ServiceAdminSuite::TearDown();
        // The test keeps the creation reference of m_server for itself until here, beside those of
        // the collection and the administration object.
        if (m_server) m_server->Release();
    }
    // The server object's metrics: these service entries.
    void Serve(std::vector<IDispatch*> services) {
        // Overwrites m_server without releasing an earlier one, so a test that calls this twice
        // must release the first server itself. A null entry is allowed and stands for a value
        // that is no object.
        FakeBag* metrics = NewComObject<FakeBag>();
        for (IDispatch* entry : services) metrics->AddEntry(entry);
        m_services = metrics;
        m_server = NewComObject<FakeServerObject>(NewComObject<FakeBag>()->SetBag(Plxlibhelper400::WP_SI_METRICS_W,
                                                                                 metrics));
    }
    void ServiceName(const char16_t* name) { m_impl->SetNames(SWCharString(), SWCharString(name)); }
    std::string ReadMetric(const char16_t* name) {
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = m_admin->get_Metric(ATL::CComBSTR(name), &value);
        // Unlike in the store suite, a value that is no text also reads as failed here.
        const std::string text = SUCCEEDED(hr) && value.vt == VT_BSTR ? SWCharString(value.bstrVal).toUTF8() : "failed";
        VariantClear(&value);
        return text;
    }
    static FakeBag* Metrics(std::vector<IDispatch*> entries) {
        FakeBag* bag = NewComObject<FakeBag>();
        for (IDispatch* entry : entries) bag->AddEntry(entry);
        return bag;
    }

    MdCOMServiceAdmin* m_impl = nullptr;
    FakeRuduZadar* m_store = nullptr;
    FakeServerObject* m_server = nullptr;
    FakeCollection* m_collection = nullptr;
    FakeBag* m_services = nullptr;  // the server object's metrics bag
};

TEST_F(ServiceAdminServerObjectTest, TheServicesEntryIsFoundByNameAndTheLaterOfTwoEqualMetricsWins) {
    // Jobs is entered as 1 and then as 2, and the reading below gives 2. The entry NoValue has a
    // name but no value, so it must not become a metric at all.
    Serve({nullptr,  // a value that is no object is skipped
           ServiceMetrics(u"PLXa.CMSAdmin", Metrics({MetricEntry(u"Jobs", u"1"), nullptr, MetricEntry(u"Jobs", u"2"),
                                                    AsEntry(NewComObject<FakeBag>()->Set(u"SI_NAME", u"NoValue"))}))});
    EXPECT_EQ("2", ReadMetric(u"Jobs"));
    EXPECT_EQ("failed", ReadMetric(u"NoValue"));
    // the bags were told the names of their count entries
    EXPECT_EQ(std::vector<std::u16string>{Plxlibhelper400::WP_SI_TOTAL_T}, m_services->countNames);
}

TEST_F(ServiceAdminServerObjectTest, CacheAndPageServersKeepTheirMetricsUnderTheOlderNames) {
    const struct {
        const char16_t* service;
        const char16_t* entry;
    } cases[] = {{u"plxa.cacheserverserviceadmin", u"PLXa.Talvo21CacheServiceAdmin"},
                 {u"PLXa.PageServerServiceAdmin", u"plxa.talvo21procserviceadmin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SWCharString(c.service).toUTF8());
        // Drops the server of the round before, since Serve replaces the pointer.
        if (m_server) m_server->Release();
        // The first entry is a decoy under the service's own name. Reading Hits as 5 and not
        // finding Wrong shows that the older name replaces the service's name and is not merely
        // tried after it.
        Serve({ServiceMetrics(c.service, Metrics({MetricEntry(u"Wrong", u"x")})),
               ServiceMetrics(c.entry, Metrics({MetricEntry(u"Hits", u"5")}))});
        CServerPtr server = NewServer(*s_first);
        m_admin = Bind(server, NewWorker(server), &m_impl);  // a fresh metrics map
        ServiceName(c.service);
        // Hands over the server directly, so no query is made, and the metrics are filled by the
        // explicit call that follows.
        ASSERT_EQ(S_OK, m_admin->put_ServerObject(static_cast<ISServerObject*>(m_server)));
        ASSERT_EQ(S_OK, m_impl->PopulateMetrics());
        EXPECT_EQ("5", ReadMetric(u"Hits"));
        EXPECT_EQ("failed", ReadMetric(u"Wrong"));
    }
}

TEST_F(ServiceAdminServerObjectTest, ServerObjectsWithoutUsableMetricsStillServeTheRestOfTheRoad) {
    // SI_METRICS holds no bag, a service entry without a name: the object is held all the same
    m_server = NewComObject<FakeServerObject>(NewComObject<FakeBag>()->Set(Plxlibhelper400::WP_SI_METRICS_W, 5));
    ATL::CComPtr<IDispatch> server;
    ASSERT_EQ(S_OK, m_admin->get_ServerObject(&server));
    EXPECT_EQ("failed", ReadMetric(u"Jobs"));
    EXPECT_EQ(E_FAIL, m_impl->PopulateMetrics());
    server.Release();
    // Changes the bag of the server object already held, so the second PopulateMetrics sees the
    // new content without another query. This time the entry is an object but has no name to
    // match.
    m_server->Bag()->SetBag(Plxlibhelper400::WP_SI_METRICS_W, Metrics({AsEntry(NewComObject<FakeBag>())}));
    EXPECT_EQ(E_FAIL, m_impl->PopulateMetrics());
    // Still one query: the missing metrics did not make the administration object drop the server
    // it holds.
    EXPECT_EQ(1u, m_store->queries.size());
    // The address is valid but the pointer behind it is null, and this is refused as well.
    IDispatch* none = nullptr;
    EXPECT_EQ(E_POINTER, m_impl->FillMetricsInfo(&none));
}

TEST_F(ServiceAdminServerObjectTest, PutServerObjectReplacesTheHeldObjectOrLeavesNone) {
    Serve({ServiceMetrics(u"PLXa.CMSAdmin", Metrics({MetricEntry(u"Jobs", u"3")}))});
    ATL::CComPtr<IDispatch> server;
    ASSERT_EQ(S_OK, m_admin->get_ServerObject(&server));
    // The cast goes through ISServerObject because the object may have more than one IDispatch
    // part, and only pointers reached by the same way can be compared.
    EXPECT_EQ(static_cast<IDispatch*>(static_cast<ISServerObject*>(m_server)), server.p);
    ATL::CComPtr<IDispatch> notAServer;
    // The session's rights object serves as something that is a dispatch object but no server
    // object.
    m_session->rights->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&notAServer));
    // A refused object does more than fail the call: after these two attempts the server held
    // before is gone, which the second query below proves.
    EXPECT_EQ(E_NOINTERFACE, m_admin->put_ServerObject(notAServer));
    EXPECT_EQ(E_POINTER, m_admin->put_ServerObject(nullptr));
    server.Release();
    ASSERT_EQ(S_OK, m_admin->get_ServerObject(&server));  // none held: queried again
    EXPECT_EQ(2u, m_store->queries.size());
    EXPECT_EQ("3", ReadMetric(u"Jobs"));  // the map was filled once and stays
}

TEST_F(ServiceAdminServerObjectTest, TheCommitOfTheRepositoryRoad) {
    Serve({});
    FakeConfiguredServices* services = NewComObject<FakeConfiguredServices>();
    FakeConfiguredContainers* containers = NewComObject<FakeConfiguredContainers>();
    // Attach hands the single reference to the server, so the plain pointers stay usable for as
    // long as m_server lives.
    m_server->services.Attach(services);
    m_server->containers.Attach(containers);
    ATL::CComPtr<IDispatch> server;
    ASSERT_EQ(S_OK, m_admin->get_ServerObject(&server));
    EXPECT_EQ(E_FAIL, m_admin->CommitChanges());  // nothing of the plug-in loaded: nothing to commit
    EXPECT_TRUE(m_store->commits.empty());

    // Asking for the services is what makes the next commit worth doing. It saves the part that
    // was loaded, so the services are saved once and the containers not at all.
    ATL::CComPtr<IDispatch> held;
    ASSERT_EQ(S_OK, m_admin->get_ConfiguredServices(&held));
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    EXPECT_EQ(1, services->saves);
    EXPECT_EQ(0, containers->saves);
    EXPECT_EQ(1, m_server->prepared);
    // The server is marked in the collection the query returned, and that same collection is then
    // given to the store. Committing another collection would leave the marked server out.
    ASSERT_EQ(1u, m_collection->marked.size());
    EXPECT_EQ(server.p, m_collection->marked[0]);
    ASSERT_EQ(1u, m_store->commits.size());
    EXPECT_EQ(static_cast<IDispatch*>(m_collection), m_store->commits[0]);

    m_server->container = held;  // any object serves as the container
    ATL::CComPtr<IDispatch> container;
    ASSERT_EQ(S_OK, m_admin->get_Container(&container));
    // The store's own result has to come back unchanged from CommitChanges, not as a general
    // failure.
    m_store->commitResult = static_cast<HRESULT>(0x80042A33);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A33), m_admin->CommitChanges());
    // With the container loaded, the commit now saves the containers too. It does so before the
    // store refuses, hence one save in spite of the failed commit.
    EXPECT_EQ(1, containers->saves);
    EXPECT_EQ(1, m_server->containersAsked);
    // the right is checked first, as on the parameters road
    m_session->rights->answer = vmSecDenied;
    EXPECT_EQ(static_cast<HRESULT>(0x80042A59), m_admin->CommitChanges());
    // The two commits are the earlier ones: a denied right stops the call before it reaches the
    // store.
    EXPECT_EQ(2u, m_store->commits.size());
    EXPECT_EQ(u"#77", m_session->rights->checks.back().objectId);
}

TEST_F(ServiceAdminServerObjectTest, ConfiguredServicesAreLoadedOnceAndMayBeReplaced) {
    Serve({});
    FakeConfiguredServices* services = NewComObject<FakeConfiguredServices>();
    // ids held as texts are taken as numbers
    services->ids.vt = VT_ARRAY | VT_BSTR;
    // Two elements with the lower bound 1, so the loop and the reader both have to go by the
    // array's bounds and not start at 0.
    services->ids.parray = SafeArrayCreateVector(VT_BSTR, 1, 2);
    for (LONG i = 1; i <= 2; ++i) {
        BSTR text = SysAllocString(i == 1 ? u"8" : u"9");
        // The array stores its own copy of the text, so the local one is freed on the next line.
        SafeArrayPutElement(services->ids.parray, &i, text);
        SysFreeString(text);
    }
    FakeBag* properties = NewComObject<FakeBag>()->Set(u"SI_NAME", u"Nine");
    // Id 8 has no configuration, so the search for Cuid9 must go past it and on to 9.
    services->items[9].Attach(NewComObject<FakeServiceConfiguration>(u"Cuid9", AsEntry(properties)));
    properties->Release();
    m_server->services.Attach(services);
    ATL::CComPtr<IDispatch> found;
    ASSERT_EQ(S_OK, m_admin->get_ServiceConfigProperties(ATL::CComBSTR(u"Cuid9"), &found));
    EXPECT_EQ(AsEntry(properties), found.p);
    ATL::CComPtr<IDispatch> again;
    ASSERT_EQ(S_OK, m_admin->get_ConfiguredServices(&again));
    // Two calls needed the configured services, and the plug-in was asked for them once.
    EXPECT_EQ(1, m_server->configuredServicesAsked);

    FakeConfiguredServices* replacement = NewComObject<FakeConfiguredServices>();
    // The replacement has no id array. The lookup below therefore has to fail, and would succeed
    // if the ids or items of the old object were still in use.
    ASSERT_EQ(S_OK, m_admin->put_ConfiguredServices(static_cast<ISConfiguredServices*>(replacement)));
    found.Release();
    EXPECT_EQ(E_FAIL, m_admin->get_ServiceConfigProperties(ATL::CComBSTR(u"Cuid9"), &found));  // no ids
    again.Release();
    ASSERT_EQ(S_OK, m_admin->get_ConfiguredServices(&again));
    EXPECT_EQ(static_cast<IDispatch*>(static_cast<ISConfiguredServices*>(replacement)), again.p);
    // The administration object and the variable again hold their own references by now, so the
    // test gives up its creation reference.
    replacement->Release();
    EXPECT_EQ(E_POINTER, m_admin->put_ConfiguredServices(nullptr));
    EXPECT_EQ(E_POINTER, m_admin->get_ServiceConfigProperties(nullptr, &found));
}

TEST_F(ServiceAdminServerObjectTest, WithoutTheServerPluginThereIsNoKindFromItAndNoContainer) {
    Serve({});
    // The object remains a server object and can be loaded, but no longer answers as a plug-in.
    // The kind then fails with E_FAIL, the container and the services with E_NOINTERFACE.
    m_server->isPlugin = false;
    ATL::CComPtr<IDispatch> server;
    ASSERT_EQ(S_OK, m_admin->get_ServerObject(&server));
    ATL::CComBSTR kind;
    EXPECT_EQ(E_FAIL, m_admin->get_ServerKind(&kind));
    ATL::CComPtr<IDispatch> container;
    EXPECT_EQ(E_NOINTERFACE, m_admin->get_Container(&container));
    EXPECT_FALSE(container);
    EXPECT_EQ(E_NOINTERFACE, m_admin->get_ConfiguredServices(&container));
}

TEST_F(ServiceAdminServerObjectTest, WithoutARepositoryServiceNothingIsLoaded) {
    // The session's pointer was what kept the fake store alive, so m_store must not be used after
    // this.
    m_session->service.Release();
    ATL::CComPtr<IDispatch> server;
    EXPECT_EQ(E_FAIL, m_admin->get_ServerObject(&server));
    EXPECT_EQ("failed", ReadMetric(u"Jobs"));
    ATL::CComPtr<ISRuduZadarService> none;
    EXPECT_EQ(E_POINTER, m_impl->GetRuduZadar(nullptr));
    EXPECT_EQ(E_POINTER, m_admin->get_ServerObject(nullptr));
    EXPECT_EQ(E_POINTER, m_admin->get_MetricNames(nullptr));
}

void SetClassText(const std::u16string& key, const std::u16string& value) {
    HKEY handle = nullptr;
    // The assertion leaves this helper alone and not the test that called it, so the caller goes
    // on even if the key could not be created.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_WRITE, nullptr, &handle, nullptr));
    // With no value name this writes the key's default value. The size is in bytes and includes
    // the terminating zero: a class id of 38 characters gives 39 times 2, that is 78.
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(handle);
}

TEST_F(ServiceAdminServerObjectTest, WithoutARepositoryServiceTheErrorNamesTheClassToRegister) {
    const std::u16string kProgId = u"VantixMeridor12.PLXi.RuduZadar.1";
    m_session->service.Release();
    ATL::CComPtr<IDispatch> out;
    // The three members reach the server object by different calls, and each has to leave the same
    // explanation in the thread's error object.
    const struct {
        const char* name;
        std::function<HRESULT()> call;
    } members[] = {
        {"server object", [&] { return m_admin->get_ServerObject(&out); }},
        {"configured services", [&] { return m_admin->get_ConfiguredServices(&out); }},
        {"container", [&] { return m_admin->get_Container(&out); }},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        // Cleared before the call so that a text left by an earlier one cannot satisfy the checks.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(E_FAIL, m.call());
        const std::u16string description = RightsComTest::TakeErrorDescription();
        EXPECT_NE(std::u16string::npos, description.find(u"\"" + kProgId + u"\"")) << SWCharString(description).toUTF8();
        EXPECT_NE(std::u16string::npos, description.find(u"must register"));
        EXPECT_NE(std::u16string::npos, description.find(u"ISRuduZadarService"));
    }
    SetErrorInfo(0, nullptr);
    EXPECT_EQ("failed", ReadMetric(u"Jobs"));
    // Reading a metric loads the server object too, so it leaves the same explanation.
    EXPECT_NE(std::u16string::npos, RightsComTest::TakeErrorDescription().find(kProgId));

    // an object that is no repository service
    m_session->service = static_cast<ISProperties*>(NewComObject<FakeBag>());
    // The session's pointer has taken its own reference, and this drops the creation one.
    m_session->service->Release();
    EXPECT_EQ(E_FAIL, m_admin->get_ServerObject(&out));
    EXPECT_NE(std::u16string::npos, RightsComTest::TakeErrorDescription().find(u"does not implement ISRuduZadarService"));

    // a class registered under the ProgID: the session's own report stands
    m_session->service.Release();
    // With a CLSID under the ProgID, advice to register the class would mislead, so the call still
    // fails but adds no description.
    SetClassText(kProgId + u"\\CLSID", u"{0D7C2A55-3B61-4E0A-9C4E-5A1F4B2C8E01}");
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(E_FAIL, m_admin->get_ServerObject(&out));
    EXPECT_EQ(u"", RightsComTest::TakeErrorDescription());
    // Removes the key with its CLSID subkey, or a later test would find the class registered and
    // miss the advice.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId.c_str());
}

TEST_F(ServiceAdminServerObjectTest, AScriptReadsAMetricByName) {
    // The metric is held as the integer 41, and the script receives it as the text 41.
    Serve({ServiceMetrics(u"PLXa.CMSAdmin", Metrics({MetricEntry(u"Jobs", I4(41))}))});
    ATL::CComPtr<IDispatch> script;
    ASSERT_EQ(S_OK, m_admin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&script)));
    // Written in lower case on purpose: a script may spell a member in any case, and the lookup
    // has to find it.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"metric")};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(S_OK, script->GetIDsOfNames(IID_NULL, names, 1, 1033, &id));
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(u"Jobs");
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    // The metric's name is the argument of a property read, hence DISPATCH_PROPERTYGET with one
    // parameter. The last two pointers may be null when the caller does not want the error
    // details.
    ASSERT_EQ(S_OK, script->Invoke(id, IID_NULL, 1033, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr));
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(u"41", TextOf(result.bstrVal));
    VariantClear(&result);
    // The arguments of Invoke stay with the caller, so the text allocated for the name is freed
    // here.
    VariantClear(&arg);
}

}  // namespace
}  // namespace ServiceAdminTest
