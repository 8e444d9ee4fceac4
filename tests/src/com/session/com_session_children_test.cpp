// The children a user session logged on to a cluster of three fake CMS
// processes hands out: rights answered by the CMS, the cache controller, the
// rights-2 known roles, a service administration object reading a
// parameter, the cluster members and the system information, some through
// IDispatch by name, and the file repository service finding a file on the
// cluster's file repository server; after a reconnect the rights and the
// service administration still answer; an administration object asked for
// first after a lost CMS reconnects the session, and one of a named server
// whose connection is lost is looked up once in a fresh server list.
#include "logon_cluster_support.h"

#include <memory>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "plxhelper/communication_error.h"
#include "session/service_admin.h"
// (the COM layer's headers after it)

#include "com_session_logon_suite.h"

namespace {

using ComTest::Arg;
using ComTest::Failed;
using ComTest::Text;
using Kestrel400::SWCharString;

class SessionChildrenTest : public SessionTest::ComSessionSuite {
  protected:
    // One file repository server, which every member lists, holding one file.
    static void SetUpTestSuite() {
        ComSessionSuite::SetUpTestSuite();
        s_files = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        FakeCms::Control_var control = s_files->Control();
        CORBA::Object_var store = control->lookup("FileStore");
        control->registerService(L"PLXfs.FileStore", store.in());
        PLX::SeqOctet content;
        content.length(3);
        for (CORBA::ULong i = 0; i < content.length(); ++i) content[i] = static_cast<CORBA::Octet>('a' + i);
        control->storeFile(L"reports/q1.txt", content);
    }
    static void TearDownTestSuite() {
        s_files.reset();
        ComSessionSuite::TearDownTestSuite();
    }
    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_files;

    void SetUp() override {
        ComSessionSuite::SetUp();
        for (int i = 0; i < Cluster().Count(); ++i) {
            FakeCms::Control_var control = Cluster().Control(i);
            CORBA::Object_var factory = s_files->Object("Factory");
            control->registerService(L"Input.Grove@frs.fake.100", factory.in());
        }
        // Every member's factory also offers the CMS administration.
        for (int i = 0; i < Cluster().Count(); ++i) {
            FakeCms::Control_var control = Cluster().Control(i);
            CORBA::Object_var administrator = control->lookup("Administrator");
            control->registerService(L"PLXa.Administrator", administrator.in());
            // The administration holds one parameter.
            CORBA::Object_var object = control->lookup("ServiceAdmin");
            PLX_PLXa_PLXServiceAdmin_var service = PLX_PLXa_PLXServiceAdmin::_narrow(object.in());
            ASSERT_FALSE(CORBA::is_nil(service.in()));
            PLX_SeqProperty params;
            params.length(1);
            params[0].name = CORBA::wstring_dup(L"Admin.MaxJobs");
            params[0].value <<= static_cast<CORBA::Long>(4);
            params[0].flag = 0;
            service->setNVParams(params);
        }
        SetErrorInfo(0, nullptr);
    }

    // The first administration service of the CMS.
    ATL::CComBSTR FirstAdminService() {
        ATL::CComPtr<ISStringEnum> names;
        ATL::CComBSTR empty(u"");
        EXPECT_EQ(S_OK, m_session->get_ServiceNames(empty, vmServiceAdminServices, &names));
        ATL::CComBSTR name;
        if (names) {
            VARIANT first = Arg(1);
            EXPECT_EQ(S_OK, names->get_Item(first, &name));
        }
        return name;
    }
    // A granted check of the fake, which grants odd rights.
    static void ExpectOddRightGranted(ISRights* rights) {
        ATL::CComBSTR object(u"#5"), type(u"Folder");
        VmSecStatus status = vmSecUnknown;
        const ComTest::Failure checked = Failed(rights->CheckBool(3, object, type, &status));
        ASSERT_EQ(S_OK, checked.hr) << ComTest::Narrow(checked.description);
        EXPECT_EQ(vmSecGranted, status);
        ASSERT_EQ(S_OK, rights->CheckBool(4, object, type, &status));
        EXPECT_EQ(vmSecDenied, status);
    }
    static ATL::CComBSTR ParameterNameOf(ISServiceAdmin* admin) {
        ATL::CComPtr<ISStringEnum> names;
        const ComTest::Failure listed = Failed(admin->get_ServerPropertyNames(&names));
        EXPECT_EQ(S_OK, listed.hr) << ComTest::Narrow(listed.description);
        ATL::CComBSTR name;
        LONG count = 0;
        if (names && SUCCEEDED(names->get_Count(&count)) && count > 0) {
            VARIANT first = Arg(1);
            names->get_Item(first, &name);
        }
        return name;
    }
    static void ExpectParameterRead(ISServiceAdmin* admin) {
        const ATL::CComBSTR name = ParameterNameOf(admin);
        ASSERT_TRUE(name.Length() > 0);
        VARIANT value;
        VariantInit(&value);
        const ComTest::Failure read = Failed(admin->get_ServerProperty(name, &value));
        EXPECT_EQ(S_OK, read.hr) << ComTest::Narrow(read.description);
        EXPECT_NE(VT_EMPTY, value.vt);
        VariantClear(&value);
    }

};

TEST_F(SessionChildrenTest, EveryChildPropertyHandsOutAWorkingObject) {
    ATL::CComPtr<ISRights> rights;
    ASSERT_EQ(S_OK, m_session->get_Rights(&rights));
    ExpectOddRightGranted(rights);
    ATL::CComPtr<ISRightsAdmin> rightsAdmin;
    ASSERT_EQ(S_OK, m_session->get_RightsAdmin(&rightsAdmin));
    ATL::CComPtr<ISBatch> rightsBatch;
    EXPECT_EQ(S_OK, rightsAdmin->GetISBatch(&rightsBatch));
    EXPECT_TRUE(rightsBatch);
    ATL::CComBSTR object(u"#5"), type(u"Folder");

    ATL::CComPtr<ISCacheController> cache;
    ASSERT_EQ(S_OK, m_session->get_SecCache(&cache));
    EXPECT_EQ(S_OK, cache->CacheBool(9, object, type));
    ATL::CComPtr<ISCacheControllerAdmin> cacheAdmin;
    ASSERT_EQ(S_OK, m_session->get_SecCacheAdmin(&cacheAdmin));
    ATL::CComPtr<ISBatch> cacheBatch;
    EXPECT_EQ(S_OK, cacheAdmin->GetISBatch(&cacheBatch));
    EXPECT_TRUE(cacheBatch);

    // rights-2 through IDispatch by name: the session's property, then the
    // known roles' count
    VARIANT rights2;
    VariantInit(&rights2);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_session, u"RightsAdmin2", DISPATCH_PROPERTYGET, {}, &rights2));
    ASSERT_EQ(VT_DISPATCH, rights2.vt);
    // (the collection comes back in the variable passed, as the property declares)
    VARIANT roles;
    VariantInit(&roles);
    VARIANT rolesRef;
    VariantInit(&rolesRef);
    rolesRef.vt = VT_BYREF | VT_VARIANT;
    rolesRef.pvarVal = &roles;
    VARIANT none;
    VariantInit(&none);
    ComTest::DispatchError error;
    ASSERT_EQ(S_OK, ComTest::Invoke(rights2.pdispVal, u"KnownRoles", DISPATCH_PROPERTYGET, {rolesRef}, &none, &error))
        << ComTest::Narrow(error.description);
    EXPECT_EQ(VT_EMPTY, none.vt);
    ASSERT_EQ(VT_DISPATCH, roles.vt);
    VARIANT count;
    VariantInit(&count);
    ASSERT_EQ(S_OK, ComTest::Invoke(roles.pdispVal, u"Count", DISPATCH_PROPERTYGET, {}, &count));
    EXPECT_EQ(VT_I4, count.vt);
    EXPECT_GT(count.lVal, 0);
    VariantClear(&roles);
    VariantClear(&rights2);

    ATL::CComPtr<ISServiceAdmin> admin;
    ATL::CComBSTR cms(u"");
    const ComTest::Failure made = Failed(m_session->get_AdminService(cms, FirstAdminService(), &admin));
    ASSERT_EQ(S_OK, made.hr) << ComTest::Narrow(made.description);
    ExpectParameterRead(admin);

    // The file repository service of the session's cluster; it holds the
    // session only while it lives.
    m_session->AddRef();
    const ULONG before = m_session->Release();
    ISFileRepository* files = nullptr;
    const ComTest::Failure repository = Failed(m_session->GetFileRepository(&files));
    ASSERT_EQ(S_OK, repository.hr) << ComTest::Narrow(repository.description);
    ASSERT_NE(nullptr, files);
    VARIANT_BOOL found = VARIANT_FALSE, missing = VARIANT_TRUE;
    ATL::CComBSTR there(u"frs://Input/reports/q1.txt"), absent(u"frs://Input/reports/q2.txt");
    const ComTest::Failure asked = Failed(files->Exists(there, &found));
    EXPECT_EQ(S_OK, asked.hr) << ComTest::Narrow(asked.description);
    EXPECT_EQ(VARIANT_TRUE, found);
    EXPECT_EQ(S_OK, files->Exists(absent, &missing));
    EXPECT_EQ(VARIANT_FALSE, missing);
    files->Release();
    m_session->AddRef();
    EXPECT_EQ(before, m_session->Release());

    // the cluster members and the system information through IDispatch
    VARIANT members;
    VariantInit(&members);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_session, u"ClusterMembers", DISPATCH_PROPERTYGET, {}, &members));
    ASSERT_EQ(VT_DISPATCH, members.vt);
    ASSERT_EQ(S_OK, ComTest::Invoke(members.pdispVal, u"Count", DISPATCH_PROPERTYGET, {}, &count));
    EXPECT_EQ(Cluster().Count(), count.lVal);
    VariantClear(&members);
    ATL::CComPtr<ISSystemInfoProperties> info;
    ASSERT_EQ(S_OK, m_session->get_SystemInfoProperties(&info));
    LONG properties = -1;
    EXPECT_EQ(S_OK, info->get_Count(&properties));
    EXPECT_GE(properties, 0);

    // the rights, cache and administration objects still held are registered
    // (the rights-2 object went with its variant)
    EXPECT_EQ(5u, Object()->RegisteredChildren());
}

TEST_F(SessionChildrenTest, RightsAndServiceAdministrationStillAnswerAfterAReconnect) {
    KnowFailoverToken();
    ATL::CComPtr<ISRights> rights;
    ASSERT_EQ(S_OK, m_session->get_Rights(&rights));
    ATL::CComPtr<ISServiceAdmin> admin;
    ATL::CComBSTR cms(u"");
    ASSERT_EQ(S_OK, m_session->get_AdminService(cms, FirstAdminService(), &admin));
    ATL::CComPtr<ISRightsAdmin2> rights2;
    ASSERT_EQ(S_OK, m_session->get_RightsAdmin2(&rights2));
    ATL::CComPtr<ISCacheController> cache;
    ASSERT_EQ(S_OK, m_session->get_SecCache(&cache));
    const SWCharString first = ApsName();

    g_now += 5000;
    const int lost = MemberIndex(first);
    Cluster().Kill(lost);
    ExpectOddRightGranted(rights);  // reconnects once and runs again
    EXPECT_NE(first, ApsName());
    EXPECT_EQ(4u, Object()->RegisteredChildren());
    ExpectParameterRead(admin);
    ATL::CComBSTR object(u"#5"), type(u"Folder");
    EXPECT_EQ(S_OK, cache->CacheBool(9, object, type));
    Cluster().Restart(lost);
}

// The session's CMS lost before any child was made: the administration
// object's own call meets the loss, the session logs on elsewhere and the
// call runs again; the same by name as a script asks.
TEST_F(SessionChildrenTest, AnAdministrationObjectAskedForFirstAfterALostCmsIsMadeOnTheNextMember) {
    KnowFailoverToken();
    const ATL::CComBSTR service = FirstAdminService();
    ASSERT_TRUE(service.Length() > 0);
    ATL::CComBSTR cms(u"");
    for (const bool byName : {false, true}) {
        const SWCharString first = ApsName();
        const int lost = MemberIndex(first);
        g_now += 5000;
        Cluster().Kill(lost);
        ATL::CComPtr<ISServiceAdmin> admin;
        if (byName) {
            VARIANT result;
            VariantInit(&result);
            ComTest::DispatchError error;
            ASSERT_EQ(S_OK, ComTest::Invoke(m_session, u"AdminService", DISPATCH_PROPERTYGET,
                                            {Arg(u""), Arg(Text(service).c_str())}, &result, &error))
                << ComTest::Narrow(error.description);
            ASSERT_EQ(VT_DISPATCH, result.vt);
            ASSERT_EQ(S_OK, result.pdispVal->QueryInterface(IID_ISServiceAdmin, reinterpret_cast<void**>(&admin)));
            VariantClear(&result);
        } else {
            const ComTest::Failure made = Failed(m_session->get_AdminService(cms, service, &admin));
            ASSERT_EQ(S_OK, made.hr) << ComTest::Narrow(made.description);
        }
        EXPECT_NE(first, ApsName()) << byName;
        ExpectParameterRead(admin);
        EXPECT_EQ(1u, Object()->RegisteredChildren());
        Cluster().Restart(lost);
        KnowMarkedToken(lost);
    }
}

// A named server that went away and came back elsewhere: the first attempt
// meets the lost connection, the server list is read afresh and the call runs
// again, with no reconnect of the session; a server that is still lost after
// the fresh list is reported.
TEST_F(SessionChildrenTest, ANamedServerWhoseConnectionIsLostIsLookedUpOnceInAFreshList) {
    FakeCmsTest::FakeCmsProcess elsewhere;
    {
        FakeCms::Control_var control = elsewhere.Control();
        CORBA::Object_var administrator = control->lookup("Administrator");
        control->registerService(L"PLXa.Administrator", administrator.in());
    }
    CORBA::ORB_var orb = Broker::StartBroker();
    CORBA::Object_var factory = elsewhere.Object("Factory");
    CORBA::String_var elsewhereIor = orb->object_to_string(factory.in());
    std::vector<FakeCmsTest::FakeCmsCluster::ServerObject> objects = Cluster().OwnServerObjects();
    const std::string memberIor = objects[0].ior;
    objects.push_back({"node1.Admin", Cluster().ClusterName(), true, elsewhereIor.in()});
    objects.push_back({"node2.Admin", Cluster().ClusterName(), true, elsewhereIor.in()});
    Cluster().SeedServerObjects(objects);

    // Both servers read while they answer; then their process is lost, and
    // one of them comes back on a member.
    ATL::CComBSTR node1(u"node1.Admin"), node2(u"node2.Admin");
    ATL::CComBSTR service;
    for (BSTR server : {node1.m_str, node2.m_str}) {
        ATL::CComPtr<ISStringEnum> names;
        ASSERT_EQ(S_OK, m_session->get_ServiceNames(server, vmServiceAdminServices, &names));
        VARIANT first = Arg(1);
        service.Empty();
        ASSERT_EQ(S_OK, names->get_Item(first, &service));
    }
    elsewhere.Kill();
    objects[objects.size() - 2].ior = memberIor;
    Cluster().SeedServerObjects(objects);
    const SWCharString cms = ApsName();
    g_now += 5000;

    ATL::CComPtr<ISServiceAdmin> admin;
    const ComTest::Failure made = Failed(m_session->get_AdminService(node1, service, &admin));
    ASSERT_EQ(S_OK, made.hr) << ComTest::Narrow(made.description);
    ExpectParameterRead(admin);
    admin.Release();
    const ComTest::Failure lost = Failed(m_session->get_AdminService(node2, service, &admin));
    EXPECT_TRUE(Plxlibhelper400::IsCommunicationError(lost.hr)) << std::hex << lost.hr;
    EXPECT_EQ(nullptr, admin.p);
    EXPECT_EQ(cms, ApsName());  // no reconnect for a named server
    Cluster().SeedServerObjects();
}

HRESULT NoMarshaler(IUnknown*, IUnknown**) { return E_OUTOFMEMORY; }

TEST_F(SessionChildrenTest, AnAdministrationObjectThatCannotBeCreatedIsReportedAsSuch) {
    const ATL::CComBSTR service = FirstAdminService();
    ATL::CComBSTR cms(u"");
    ISServiceAdmin* admin = reinterpret_cast<ISServiceAdmin*>(m_session);  // not null on purpose
    const SComMarshalerFactory previous = SComSetMarshalerFactory(&NoMarshaler);
    const ComTest::Failure made = Failed(m_session->get_AdminService(cms, service, &admin));
    SComSetMarshalerFactory(previous);
    EXPECT_EQ(E_FAIL, made.hr);
    EXPECT_EQ(u"Could not create the administration object of the service.", made.description);
    EXPECT_EQ(nullptr, admin);
    EXPECT_EQ(0u, Object()->RegisteredChildren());
}

TEST_F(SessionChildrenTest, AfterLogoffNoChildIsMade) {
    ASSERT_EQ(S_OK, m_session->Logoff());
    const HRESULT loggedOff = static_cast<HRESULT>(0x80042AA4u);
    ISRights* rights = reinterpret_cast<ISRights*>(m_session);
    EXPECT_EQ(loggedOff, m_session->get_Rights(&rights));
    ISServiceAdmin* admin = nullptr;
    ATL::CComBSTR cms(u""), service(u"x");
    EXPECT_EQ(loggedOff, m_session->get_AdminService(cms, service, &admin));
    EXPECT_EQ(nullptr, admin);
    ISFileRepository* files = nullptr;
    EXPECT_NE(S_OK, m_session->GetFileRepository(&files));
    EXPECT_EQ(nullptr, files);
}

}  // namespace
