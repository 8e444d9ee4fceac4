// The parameters road of the service administration object against the fake
// CMS's administration service (which keeps exactly the parameters last sent
// to it): read, change, commit only the changes, refresh; the rights check
// before a commit; refused input and refused commits; binding and re-binding
// by the session; the plug-in's administration object; IDispatch by name.
#include <gtest/gtest.h>

#include "service_admin_test_support.h"

// after the wire names, which keep the runtime's S_OK out of the stubs
#include "../trace_capture.h"

namespace ServiceAdminTest {
namespace {

// Reads a string enumeration into a sorted vector, so expectations do not depend on the order in
// which the names are handed out.
std::vector<std::string> Strings(ISStringEnum* names) {
    std::vector<std::string> out;
    LONG count = 0;
    EXPECT_EQ(S_OK, names->get_Count(&count));
    // Items are numbered from 1: a count of 2 reads items 1 and 2.
    for (LONG i = 1; i <= count; ++i) {
        ATL::CComBSTR name;
        EXPECT_EQ(S_OK, names->get_Item(I4(i), &name));
        out.push_back(SWCharString(name.m_str).toUTF8());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Adds nothing to the suite but a name of its own. The two fake servers are shared by the tests,
// while SetUp gives both their two starting parameters again and makes a new session for each
// test.
class ServiceAdminParamsTest : public ServiceAdminSuite {};

TEST_F(ServiceAdminParamsTest, ReadsChangesAndCommitsExactlyTheChangedParameters) {
    BindFirst();
    ATL::CComPtr<ISStringEnum> names;
    ASSERT_EQ(S_OK, m_admin->get_ServerPropertyNames(&names));
    EXPECT_EQ((std::vector<std::string>{"Admin.Folder", "Admin.MaxJobs"}), Strings(names));
    // The name is given in lower case, and the server knows it as Admin.MaxJobs: lookup ignores
    // case.
    EXPECT_EQ("4", Get(u"admin.maxjobs"));
    EXPECT_EQ("frs://Input", Get(u"Admin.Folder"));

    EXPECT_EQ(S_OK, m_admin->put_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), I4(8)));
    EXPECT_EQ("8", Get(u"Admin.MaxJobs"));  // changed, not yet committed
    // The fake replaces its whole list with whatever is sent. Two entries are those of SetUp, so
    // nothing has been sent yet.
    EXPECT_EQ(2u, s_first->Params().size());

    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    // Admin.Folder is gone from the fake because the commit carried Admin.MaxJobs alone. That is
    // how these tests see exactly what a commit sent.
    EXPECT_EQ((std::vector<Param>{{"Admin.MaxJobs", "8"}}), s_first->Params());
    // the right to administer the server was checked on its object first
    ASSERT_EQ(1u, m_session->rights->checks.size());
    EXPECT_EQ(6, m_session->rights->checks[0].right);
    // The object id is "#" followed by the server's id, which is 123 by default in NewServer. The
    // re-binding test uses 456 and expects "#456".
    EXPECT_EQ(u"#123", m_session->rights->checks[0].objectId);
    EXPECT_EQ(u"VantixMeridor.Server", m_session->rights->checks[0].objectKind);

    // SetServerProperty is put_ServerProperty; the next commit sends only what changed since
    VARIANT folder;
    VariantInit(&folder);
    folder.vt = VT_BSTR;
    folder.bstrVal = SysAllocString(u"frs://Other");
    EXPECT_EQ(S_OK, m_admin->SetServerProperty(ATL::CComBSTR(u"admin.folder"), folder));
    // The caller's string is freed before the commit, so the object must have taken a copy of the
    // value for the commit to send.
    VariantClear(&folder);
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    EXPECT_EQ((std::vector<Param>{{"Admin.Folder", "frs://Other"}}), s_first->Params());
    // With no change left, the commit still reaches the server, with an empty list: the fake goes
    // from one entry to none.
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    EXPECT_TRUE(s_first->Params().empty());
}

TEST_F(ServiceAdminParamsTest, RefusedInputIsReportedAndMarksNothing) {
    BindFirst();
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(E_INVALIDARG, m_admin->get_ServerProperty(ATL::CComBSTR(u"Admin.Unknown"), &value));
    EXPECT_EQ(VT_EMPTY, value.vt);
    EXPECT_EQ(E_POINTER, m_admin->get_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), nullptr));

    // an unknown name, and a value the parameters cannot carry (an object)
    ATL::CComPtr<IDispatch> object;
    m_session->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
    VARIANT objectValue;
    VariantInit(&objectValue);
    objectValue.vt = VT_DISPATCH;
    // The variant borrows the pointer that the smart pointer owns. It is therefore never cleared,
    // as VariantClear would release a reference it does not hold.
    objectValue.pdispVal = object;
    const struct {
        const char16_t* name;
        VARIANT value;
    } refused[] = {{u"Admin.Unknown", I4(1)}, {u"", I4(1)}, {u"Admin.MaxJobs", objectValue}};
    for (const auto& c : refused) {
        SCOPED_TRACE(SWCharString(c.name).toUTF8());
        EXPECT_EQ(E_INVALIDARG, m_admin->put_ServerProperty(ATL::CComBSTR(c.name), c.value));
        EXPECT_EQ(E_INVALIDARG, m_admin->SetServerProperty(ATL::CComBSTR(c.name), c.value));
        ATL::CComPtr<IErrorInfo> info;
        // GetErrorInfo also takes the error object off the thread, so a case cannot pass on the
        // error left by the one before it. What is read here was set by the second call,
        // SetServerProperty.
        EXPECT_EQ(S_OK, GetErrorInfo(0, &info));
        ASSERT_TRUE(info);
        GUID guid = GUID_NULL;
        info->GetGUID(&guid);
        EXPECT_TRUE(IsEqualGUID(IID_ISServiceAdmin, guid));
    }
    EXPECT_EQ("4", Get(u"Admin.MaxJobs"));
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    EXPECT_TRUE(s_first->Params().empty());  // nothing was marked, so nothing was sent
}

TEST_F(ServiceAdminParamsTest, ACommitWithoutTheRightSendsNothing) {
    BindFirst();
    ASSERT_EQ(S_OK, m_admin->put_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), I4(9)));
    // Anything but a granted status refuses the commit, and these three give the same error code.
    for (VmSecStatus status : {vmSecDenied, vmSecNotExist, vmSecUnknown}) {
        m_session->rights->answer = status;
        EXPECT_EQ(static_cast<HRESULT>(0x80042A59), m_admin->CommitChanges());
    }
    m_session->rights->answer = vmSecGranted;
    // The status is back to granted, so only the failing HRESULT can stop this commit. It comes
    // back to the caller unchanged.
    m_session->rights->result = E_ACCESSDENIED;  // the rights check itself fails
    EXPECT_EQ(E_ACCESSDENIED, m_admin->CommitChanges());
    m_session->rights->result = S_OK;
    m_session->rightsResult = E_OUTOFMEMORY;  // no rights object
    EXPECT_EQ(E_OUTOFMEMORY, m_admin->CommitChanges());
    // After five refused commits (three statuses, a failed check, no rights object) the fake still
    // holds the two entries of SetUp.
    EXPECT_EQ(2u, s_first->Params().size());

    m_session->rightsResult = S_OK;
    ASSERT_EQ(S_OK, m_admin->CommitChanges());  // the change waited
    EXPECT_EQ((std::vector<Param>{{"Admin.MaxJobs", "9"}}), s_first->Params());
}

TEST_F(ServiceAdminParamsTest, ACommitTheServerRefusesKeepsTheChangesForTheNextOne) {
    BindFirst();
    ASSERT_EQ(S_OK, m_admin->put_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), I4(16)));
    FakeCms::Script refuse;
    refuse.action = FakeCms::act_abuse;
    refuse.errCode = 5;
    refuse.details = CORBA::wstring_dup(L"refused");
    // A CORBA string may not be sent as a null pointer, so the unused text is an empty string. The
    // struct takes ownership of the duplicated strings.
    refuse.foreignId = CORBA::string_dup("");
    refuse.target = CORBA::Object::_nil();
    s_first->control->setScript("ServiceAdmin", refuse);
    const HRESULT hr = m_admin->CommitChanges();
    // Cleared before Params() below, which calls the same ServiceAdmin object, so that the script
    // cannot meet that read.
    s_first->control->clearScript("ServiceAdmin");
    EXPECT_TRUE(FAILED(hr));
    EXPECT_TRUE(m_session->reconnects.empty());  // a server's refusal is no lost connection
    EXPECT_EQ(2u, s_first->Params().size());     // nothing sent half-way

    // No new put comes before this commit: the value 16 is still marked as changed from before the
    // refusal.
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    EXPECT_EQ((std::vector<Param>{{"Admin.MaxJobs", "16"}}), s_first->Params());
}

TEST_F(ServiceAdminParamsTest, RefreshReadsTheServerAgainAndDropsTheChanges) {
    BindFirst();
    ASSERT_EQ(S_OK, m_admin->put_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), I4(2)));
    // Changes the server behind the object's back: one value differs, Admin.Queue is new and
    // Admin.Folder is missing.
    s_first->SetParams({{L"Admin.MaxJobs", Long(5)}, {L"Admin.Queue", Text(L"fast")}});
    ASSERT_EQ(S_OK, m_admin->RefreshValues());
    EXPECT_EQ("5", Get(u"Admin.MaxJobs"));
    EXPECT_EQ("fast", Get(u"Admin.Queue"));
    // Get turns a failing HRESULT into this word. The refresh replaces the whole set of names, so
    // Admin.Folder is now an unknown one.
    EXPECT_EQ("failed", Get(u"Admin.Folder"));
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    // Had the pending value 2 survived the refresh, it would be the one entry here.
    EXPECT_TRUE(s_first->Params().empty());
}

TEST_F(ServiceAdminParamsTest, ACommitBeforeAnyReadSucceedsAndSendsNothing) {
    BindFirst();
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    // Unlike a commit after a read, which sends an empty list when nothing has changed, this one
    // does not touch the server: the two entries of SetUp remain.
    EXPECT_EQ(2u, s_first->Params().size());
}

TEST_F(ServiceAdminParamsTest, WithoutAWorkerTheParametersRoadReportsTheMissingImplementation) {
    CServerPtr server = NewServer(*s_first, 7, SWCharString(u"uri"), SWCharString(u"VantixReportsCacheServer"));
    // An empty worker pointer with a valid server: the binding itself succeeds, and the parameter
    // calls then report the error.
    m_admin = Bind(server, CInfoServiceAdminPtr());
    const HRESULT invalid = static_cast<HRESULT>(0x80042A0B);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(invalid, m_admin->get_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), &value));
    EXPECT_EQ(invalid, m_admin->put_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), I4(1)));
    EXPECT_EQ(invalid, m_admin->RefreshValues());
    EXPECT_EQ(invalid, m_admin->CommitChanges());
    ATL::CComPtr<ISStringEnum> names;
    EXPECT_EQ(invalid, m_admin->get_ServerPropertyNames(&names));
    // A missing worker must not be taken for a lost connection, or each of the calls above would
    // have asked the session to reconnect.
    EXPECT_TRUE(m_session->reconnects.empty());
    ATL::CComBSTR kind;
    ASSERT_EQ(S_OK, m_admin->get_ServerKind(&kind));  // from the server object of the library
    EXPECT_EQ(u"VantixReportsCacheServer", TextOf(kind));
}

TEST_F(ServiceAdminParamsTest, IsAChildOfItsSessionUntilReleased) {
    // A borrowed pointer to the class behind m_admin. It holds no reference and is invalid once
    // m_admin is released.
    MdCOMServiceAdmin* impl = nullptr;
    BindFirst(&impl);
    ASSERT_EQ(1u, m_session->children.size());
    // The cast goes through ISServiceAdmin to pick one particular IUnknown of the object. The
    // recorded pointers are compared by address, so the same base must be used on both sides.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<ISServiceAdmin*>(impl)), m_session->children[0]);
    ATL::CComPtr<ISMeridorSession> session;
    ASSERT_EQ(S_OK, m_admin->get_MeridorSession(&session));
    EXPECT_EQ(static_cast<ISMeridorSession*>(m_session), session.p);
    EXPECT_EQ(E_POINTER, m_admin->get_MeridorSession(nullptr));
    // Calls through member pointers are still virtual, so each one reaches the implementation's
    // own method.
    for (auto placeholder : {&ISServiceAdmin::PlaceHolder1, &ISServiceAdmin::PlaceHolder2,
                             &ISServiceAdmin::PlaceHolder3, &ISServiceAdmin::PlaceHolder4,
                             &ISServiceAdmin::PlaceHolder5, &ISServiceAdmin::PlaceHolder6,
                             &ISServiceAdmin::PlaceHolder7, &ISServiceAdmin::PlaceHolder8})
        EXPECT_EQ(E_NOTIMPL, (m_admin.p->*placeholder)());
    session.Release();
    // This gives up the last reference, so the object is destroyed here and reports its end to the
    // session. Only the recorded addresses are compared afterwards.
    m_admin.Release();
    ASSERT_EQ(1u, m_session->terminated.size());
    EXPECT_EQ(m_session->children[0], m_session->terminated[0]);
}

TEST_F(ServiceAdminParamsTest, BindingRefusesANullServerOrSessionAndChangesNothing) {
    MdCOMServiceAdmin* impl = nullptr;
    BindFirst(&impl);
    CServerPtr other = NewServer(*s_second);
    CInfoServiceAdminPtr worker = NewWorker(other);
    // One null at a time: first the server, then the session, each with the other arguments valid,
    // so each is shown to be refused on its own.
    EXPECT_EQ(E_POINTER, impl->SetWorkerObjects(worker.get(), nullptr, SWCharString(u"x"),
                                                static_cast<ISMeridorSession*>(m_session), 1033, false));
    EXPECT_EQ(E_POINTER, impl->SetWorkerObjects(worker.get(), other.get(), SWCharString(u"x"), nullptr, 1033, false));
    EXPECT_EQ("4", Get(u"Admin.MaxJobs"));
    EXPECT_EQ(123, impl->ImplServerPtr()->GetObjectId());
    SWCharString serverName, serviceName;
    // These are the names Bind set through SetNames, the server name being empty. SetWorkerObjects
    // takes neither of them.
    impl->GetNames(&serverName, &serviceName);
    EXPECT_EQ(u"", serverName);
    EXPECT_EQ(u"PLXa.CMSAdmin", serviceName);
}

// What the session's reconnect does: the admin service fetched again from the
// server, then SetWorkerObjects(..., false).
TEST_F(ServiceAdminParamsTest, ARebindingKeepsTheFirstSessionAndLetsTheOldServerGoQuietly) {
    MdCOMServiceAdmin* impl = nullptr;
    {
        // The block ends the test's own hold on the server, so the service administration object
        // is left to keep it alive and the re-binding really lets it go.
        CServerPtr first = NewServer(*s_first);
        m_admin = Bind(first, NewWorker(first), &impl);
    }
    EXPECT_EQ("4", Get(u"Admin.MaxJobs"));
    s_second->SetParams({{L"Admin.MaxJobs", Long(40)}});

    TestSession* another = NewComObject<TestSession>();
    // The first fake is shared by the whole suite and may have counted calls from earlier tests,
    // so only the difference from this number means something.
    const unsigned long freedBefore = s_first->AdminCalls("Administrator", "free");
    {
        CServerPtr second = NewServer(*s_second, 456);
        // The worker is a temporary that lives until the end of this statement, so the object has
        // to keep its own hold on it. The last argument is false for a re-binding, where Bind
        // passes true.
        ASSERT_EQ(S_OK, impl->SetWorkerObjects(NewWorker(second).get(), second.get(),
                                               SWCharString(u"VantixMeridor.PLXa.CMSAdmin"),
                                               static_cast<ISMeridorSession*>(another), 1033, false));
    }
    // the old server was released without freeing its administrator: that connection is gone
    EXPECT_EQ(freedBefore, s_first->AdminCalls("Administrator", "free"));
    EXPECT_EQ("40", Get(u"Admin.MaxJobs"));
    ASSERT_EQ(S_OK, m_admin->put_ServerProperty(ATL::CComBSTR(u"Admin.MaxJobs"), I4(41)));
    ASSERT_EQ(S_OK, m_admin->CommitChanges());
    EXPECT_EQ((std::vector<Param>{{"Admin.MaxJobs", "41"}}), s_second->Params());
    // The check went to the first session's rights but names the new server's id: the session
    // stays while the server changes.
    EXPECT_EQ(u"#456", m_session->rights->checks.back().objectId);
    EXPECT_TRUE(another->rights->checks.empty());  // the first session stays
    ATL::CComPtr<ISMeridorSession> session;
    ASSERT_EQ(S_OK, m_admin->get_MeridorSession(&session));
    EXPECT_EQ(static_cast<ISMeridorSession*>(m_session), session.p);
    another->Release();
}

TEST_F(ServiceAdminParamsTest, ALostConnectionMakesTheSessionReconnectAndTheCallRunsAgain) {
    MdCOMServiceAdmin* impl = nullptr;
    // A fake of its own, because Kill below ends it for good. The two shared ones are needed by
    // the other tests.
    auto lost = std::make_unique<FakeServer>();
    {
        CServerPtr doomed = NewServer(*lost);
        m_admin = Bind(doomed, NewWorker(doomed), &impl);
    }
    // Killed only after the binding, which needs a living server to fetch the worker from.
    lost->cms.Kill();
    s_second->SetParams({{L"Admin.MaxJobs", Long(77)}});
    // Runs inside the failing call, from TestSession::Reconnect, and binds the same object to the
    // second fake before the call is tried again.
    m_session->onReconnect = [&] {
        CServerPtr server = NewServer(*s_second);
        impl->SetWorkerObjects(NewWorker(server).get(), server.get(), SWCharString(u"VantixMeridor.PLXa.CMSAdmin"),
                               static_cast<ISMeridorSession*>(m_session), 1033, false);
    };
    // The read fails on the dead connection, the session reconnects, the callback re-binds, and
    // the repeated read gets 77 from the second fake. The caller sees only the success.
    EXPECT_EQ("77", Get(u"Admin.MaxJobs"));
    ASSERT_EQ(1u, m_session->reconnects.size());
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<ISServiceAdmin*>(impl)), m_session->reconnects[0]);

    // a reconnect that fails ends the call with its result
    lost = std::make_unique<FakeServer>();
    {
        CServerPtr doomed = NewServer(*lost);
        impl->SetWorkerObjects(NewWorker(doomed).get(), doomed.get(), SWCharString(u"p"),
                               static_cast<ISMeridorSession*>(m_session), 1033, false);
    }
    lost->cms.Kill();
    // With a failing result the callback is not run, so the object stays bound to the dead server,
    // and RefreshValues returns this code instead of trying again.
    m_session->reconnectResult = static_cast<HRESULT>(0x80042A70);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A70), m_admin->RefreshValues());
}

// ---------------------------------------------------------------------------
// The plug-in's administration object
// ---------------------------------------------------------------------------

TEST_F(ServiceAdminParamsTest, TheAdministrationObjectIsMadeForTheServiceAndInitialisedWithItsServer) {
    CServerPtr server = NewServer(*s_first, 123, SWCharString(u"session-uri-42"));
    MdCOMServiceAdmin* impl = nullptr;
    m_admin = Bind(server, NewWorker(server), &impl, SWCharString(u"VantixMeridor.PLXa.CMSAdmin"));
    ATL::CComPtr<ISAdministratable> adminObject;
    ASSERT_EQ(S_OK, m_admin->get_AdminObject(&adminObject));
    ASSERT_TRUE(adminObject);
    ASSERT_EQ(1u, m_session->plugins->created.size());
    // Still owned by the plug-in manager, so its records can be read whatever happens to
    // adminObject.
    TestAdminObject* made = m_session->plugins->created[0];
    EXPECT_EQ(static_cast<ISAdministratable*>(made), adminObject.p);
    EXPECT_EQ(u"VantixMeridor.PLXa.CMSAdmin", made->ProgId());
    ASSERT_EQ(1u, made->inits.size());
    // The plug-in receives the server as its stringified object reference, along with the
    // session's URI and the service administration object as owner.
    EXPECT_EQ(server->GetServerIOR().str(), made->inits[0].serverReference);
    EXPECT_EQ(u"session-uri-42", made->inits[0].uri);
    EXPECT_EQ(m_admin.p, made->inits[0].owner);

    // a reconnect of the session re-initialises it through the same interface, with no owner
    ATL::CComPtr<ISInternalAdminObject> init;
    ASSERT_EQ(S_OK, adminObject->QueryInterface(IID_ISInternalAdminObject, reinterpret_cast<void**>(&init)));
    ASSERT_EQ(S_OK, init->InitAdminObject(ATL::CComBSTR(u"cms-ref"), ATL::CComBSTR(u"user-uri"), nullptr));
    ASSERT_EQ(2u, made->inits.size());
    EXPECT_FALSE(made->inits[1].owner);
}

TEST_F(ServiceAdminParamsTest, TheAdministrationObjectsFailures) {
    // a service URI that does not fit the buffer is passed empty
    CServerPtr longUri = NewServer(*s_first, 1, SWCharString(std::u16string(512, u'u')));
    m_admin = Bind(longUri, NewWorker(longUri));
    ATL::CComPtr<ISAdministratable> adminObject;
    ASSERT_EQ(S_OK, m_admin->get_AdminObject(&adminObject));
    EXPECT_EQ(u"", m_session->plugins->created.back()->inits[0].uri);
    // Released before it is passed by address again: the smart pointer's address operator expects
    // it to be empty, and overwriting it would lose a reference.
    adminObject.Release();

    // its initialisation fails: the failure, with the object handed out all the same
    m_session->plugins->initResult = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, m_admin->get_AdminObject(&adminObject));
    EXPECT_TRUE(adminObject);
    adminObject.Release();

    m_session->plugins->makesPlugins = false;
    EXPECT_EQ(E_FAIL, m_admin->get_AdminObject(&adminObject));
    EXPECT_FALSE(adminObject);
    // The session now answers S_OK with a null manager, which get_AdminObject has to turn into an
    // error itself. The code is the same as for a null out parameter.
    m_session->hasPluginManager = false;
    EXPECT_EQ(E_POINTER, m_admin->get_AdminObject(&adminObject));
    EXPECT_EQ(E_POINTER, m_admin->get_AdminObject(nullptr));
}

TEST_F(ServiceAdminParamsTest, TracesItsCallsButNotThePlaceholders) {
    MdCOMServiceAdmin* impl = nullptr;
    BindFirst(&impl);
    const std::string self = TraceCapture::Address(impl);
    // Started after the binding, so the calls that bind the object do not show up in the lines
    // taken below.
    TraceCapture trace("service_admin.cpp=3");
    EXPECT_EQ("4", Get(u"Admin.MaxJobs"));
    EXPECT_EQ(E_INVALIDARG, m_admin->put_ServerProperty(ATL::CComBSTR(u"Admin.None"), I4(3)));
    EXPECT_EQ(E_NOTIMPL, m_admin->PlaceHolder1());
    const std::string get = "[MdCOMServiceAdmin::get_ServerProperty]\t[" + self + "]\t";
    const std::string put = "[MdCOMServiceAdmin::put_ServerProperty]\t[" + self + "]\t";
    // The refused value's diagnostic assertion is traced between its call's lines.
    std::vector<std::string> lines = trace.Take();
    // An assertion that ends the test, since the next checks index element 3.
    ASSERT_GT(lines.size(), 3u);
    // Only the start of the line is compared, because what follows is a position in the source
    // that moves with every edit. A search from position 0 backwards can match nowhere but at the
    // start.
    EXPECT_EQ(lines[3].rfind("Assertion failed: Could not set property value (src/com/rights/service_admin.cpp(", 0),
              0u)
        << lines[3];
    // Without the assertion's line, two lines for the read and two for the put remain. The exact
    // comparison also shows that PlaceHolder1 added none.
    lines.erase(lines.begin() + 3);
    EXPECT_EQ(lines, (std::vector<std::string>{
                                "IN:\t" + get + "[-]\t[Admin.MaxJobs] []",
                                "OUT:\t" + get + "[0]\t[Admin.MaxJobs] [4]",
                                "IN:\t" + put + "[-]\t[Admin.None] [3]",
                                "OUT:\t" + put + "[" + TraceCapture::Number(E_INVALIDARG) + "]\t[Admin.None] [3]",
                            }));
    m_admin.Release();
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{":\t[~Destructor: MdCOMServiceAdmin]\t[" + self + "]\t"}));
}

// ---------------------------------------------------------------------------
// IDispatch, as a script calls it
// ---------------------------------------------------------------------------

DISPID IdOf(IDispatch* object, const char16_t* name) {
    // GetIDsOfNames takes non-const strings, hence the cast. If the lookup fails, the id stays
    // DISPID_UNKNOWN and the test is marked as failed.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id)) << SWCharString(name).toUTF8();
    return id;
}

TEST_F(ServiceAdminParamsTest, AScriptReadsSetsAndCommitsByName) {
    BindFirst();
    ATL::CComPtr<IDispatch> script;
    ASSERT_EQ(S_OK, m_admin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&script)));

    // ServerProperty("Admin.MaxJobs") = "12": the text is taken as it is
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // IDispatch takes arguments last first, so the new value is args[0] and the parameter's name
    // is args[1].
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"12");
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(u"Admin.MaxJobs");
    // A property put has to mark the new value as a named argument with this id, which is why the
    // counts below are two arguments, one of them named.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {args, &named, 2, 1};
    EXCEPINFO error = {};
    UINT argError = 0;
    ASSERT_EQ(S_OK, script->Invoke(IdOf(script, u"serverproperty"), IID_NULL, 1033, DISPATCH_PROPERTYPUT, &put,
                                   nullptr, &error, &argError));
    VARIANT result;
    VariantInit(&result);
    // Points at args[1] itself and not at a copy, so changing the name there later also changes
    // what this get asks for.
    DISPPARAMS get = {&args[1], nullptr, 1, 0};
    ASSERT_EQ(S_OK, script->Invoke(IdOf(script, u"ServerProperty"), IID_NULL, 1033, DISPATCH_PROPERTYGET, &get,
                                   &result, &error, &argError));
    // The value comes back as text because it was put as text: "12" is not turned into a number on
    // the way.
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(u"12", TextOf(result.bstrVal));
    VariantClear(&result);

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(S_OK, script->Invoke(IdOf(script, u"CommitChanges"), IID_NULL, 1033, DISPATCH_METHOD, &none, nullptr,
                                   &error, &argError));
    EXPECT_EQ((std::vector<Param>{{"Admin.MaxJobs", "12"}}), s_first->Params());

    // an unknown name comes back as the method's error with its description
    SysFreeString(args[1].bstrVal);
    args[1].bstrVal = SysAllocString(u"Admin.Nothing");
    // The name lookup and the dispatch succeed, and only the method fails. Invoke then returns its
    // general exception code, with the method's own HRESULT in scode.
    EXPECT_EQ(DISP_E_EXCEPTION, script->Invoke(IdOf(script, u"ServerProperty"), IID_NULL, 1033,
                                               DISPATCH_PROPERTYGET, &get, &result, &error, &argError));
    EXPECT_EQ(E_INVALIDARG, error.scode);
    // The caller owns the strings of a filled EXCEPINFO. SysFreeString accepts null, so those left
    // unset need no test.
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    VariantClear(&args[0]);
    VariantClear(&args[1]);

    ATL::CComBSTR kind;
    VariantInit(&result);
    ASSERT_EQ(S_OK, script->Invoke(IdOf(script, u"ServerKind"), IID_NULL, 1033, DISPATCH_PROPERTYGET, &none,
                                   &result, &error, &argError));
    ASSERT_EQ(VT_BSTR, result.vt);
    // The kind that NewServer gives by default.
    EXPECT_EQ(u"APS", TextOf(result.bstrVal));
    VariantClear(&result);
}

}  // namespace
}  // namespace ServiceAdminTest
