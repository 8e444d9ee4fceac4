// The user session against a cluster of three fake CMS processes: serialised
// and re-established with the same handle, session id and pinger
// registration; serialised sessions that are not whole; fail-over after its
// CMS is killed; the cluster's session count; the cluster's servers and the
// CServer objects made for them; the buffers the session writes.
#include "logon_cluster_support.h"

#include "plxhelper/communication_error.h"
#include "plxhelper/wire_object.h"
#include "session/cluster_info.h"
#include "session/logon_token.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::GenericClientException;
using SessionTest::SessionHolder;
using SessionTest::StartedManager;

constexpr unsigned int kPropSessionHandle = 272;

class InfoSessionTest : public SessionTest::LogonClusterSuite {
  protected:
    static SWCharString Property(const SWCharString& serialized, unsigned int id) {
        CPropWireObject bag;
        bag.Set(serialized);
        SWCharString value;
        if (!bag.GetPropString(id, value)) return u"<none>";
        return value;
    }
    static int Reestablish(StartedManager& manager, const SWCharString& text, SessionHolder& held) {
        IMdrSession* session = nullptr;
        const int status = manager->ReestablishSession(text, &session);
        held.reset(static_cast<CInfoSession*>(session));
        return status;
    }
    static unsigned long Queries() {
        unsigned long calls = 0;
        for (int i = 0; i < Cluster().Count(); ++i) {
            FakeCms::Control_var control = Cluster().Control(i);
            calls += control->storeCalls("queryEx3");
        }
        return calls;
    }
};

TEST_F(InfoSessionTest, AReestablishedSessionHasTheSameHandleSessionIdAndPings) {
    StartedManager manager;
    SessionHolder first;
    ASSERT_EQ(1, Logon(manager, u"@grove", first));
    const int member = MemberIndex(first->GetAPSName());
    first->SetLocale(1036);
    const SWCharString sessionId = first->GetSessionID();
    const SWCharString token = first->GetDefaultToken();
    const SWCharString text = first->GetSerializedSession();
    EXPECT_EQ(std::string::npos, text.toUTF8().find("Sesame"));
    const SWCharString handle = Property(text, kPropSessionHandle);
    EXPECT_TRUE(handle.startsWith(sessionId)) << "the handle's property holds the handle";
    EXPECT_NE(u"<none>", Property(text, CInfoSession::SerializedURIPropertyId()));
    EXPECT_EQ(u"<none>", Property(text, 1925));

    // Serialised: the object goes without ending the server session.
    const unsigned long logoffs = Calls(member, "UserLogoff");
    first.reset();
    EXPECT_EQ(logoffs, Calls(member, "UserLogoff"));
    EXPECT_EQ(-1, PingerUses(Name(member), handle));

    SessionHolder again;
    ASSERT_EQ(1, Reestablish(manager, text, again));
    EXPECT_EQ(Name(member), again->GetAPSName());  // its own CMS first
    EXPECT_EQ(sessionId, again->GetSessionID());
    EXPECT_EQ(token, again->GetDefaultToken());
    EXPECT_EQ(1036u, again->GetLocale());
    EXPECT_EQ(1, PingerUses(Name(member), handle));
    EXPECT_FALSE(again->GetLogoffOnRelease());
    EXPECT_EQ(handle, Property(again->GetSerializedSession(), kPropSessionHandle));
    again.reset();
    EXPECT_EQ(logoffs, Calls(member, "UserLogoff"));
    EXPECT_FALSE(AnyPinger());
}

TEST_F(InfoSessionTest, AServerLogonSessionSerialisesItsFlag) {
    for (int i = 0; i < Cluster().Count(); ++i) {
        FakeCms::LogonScript s = DefaultScript();
        s.serverLogon = true;
        FakeCms::Control_var control = Cluster().Control(i);
        control->setLogonScript(s);
    }
    StartedManager manager;
    SessionHolder session;
    ASSERT_EQ(1, Logon(manager, u"@grove", session));
    EXPECT_TRUE(session->IsServerLogonSession());
    CPropWireObject bag;
    bag.Set(session->GetSerializedSession());
    bool flag = false;
    EXPECT_TRUE(bag.GetPropBool(1925, flag) && flag);
    session->Logoff();
}

TEST_F(InfoSessionTest, ASerialisedSessionThatIsNotWholeGivesNoSessionAndLeavesNothingBehind) {
    StartedManager manager;
    SessionHolder source;
    ASSERT_EQ(1, Logon(manager, u"@grove", source));
    const SWCharString text = source->GetSerializedSession();
    const SWCharString handle = Property(text, kPropSessionHandle);
    source->Logoff();
    source.reset();

    // A CMS of a cluster this client cannot reach: a port nobody listens on.
    FakeCmsTest::FakeCmsProcess gone;
    const SWCharString goneName(gone.Address());
    gone.Kill();
    auto edited = [&](unsigned int id, const SWCharString* value) {
        CPropWireObject bag;
        bag.Set(text);
        if (value)
            bag.SetPropString(id, *value);
        else
            bag.RemovePropW(id);
        return bag.MakeURLW();
    };
    const SWCharString elsewhere = u"@elsewhere";
    const SWCharString otherText = edited(183, &goneName);
    CPropWireObject other;
    other.Set(otherText);
    other.SetPropString(240, elsewhere);
    struct Case {
        const char* what;
        SWCharString text;
        int status;  // 0: a failure is raised
    } cases[] = {
        {"truncated", text.left(text.length() / 2), 0},
        {"altered", SWCharString(u"}") + text.substr(1), 0},
        {"no cluster name", edited(240, nullptr), 2},
        {"no token", edited(352, nullptr), 2},
        {"no CMS name", edited(183, nullptr), 2},
        {"another cluster", other.MakeURLW(), 0},
    };
    SessionTest::QuietAsserts quiet;
    for (const Case& c : cases) {
        SessionHolder session;
        int status = -5;
        const auto failure = Failure([&] { status = Reestablish(manager, c.text, session); });
        if (c.status == 0)
            EXPECT_NE(0u, failure.first) << c.what;
        else
            EXPECT_EQ(c.status, status) << c.what;
        EXPECT_FALSE(session) << c.what;
    }
    EXPECT_FALSE(AnyPinger());
    EXPECT_FALSE(IntClientSecurity_impl::InspectPinger(goneName, [](ClientPing_impl&) {}));
    EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(goneName));
}

TEST_F(InfoSessionTest, AFailOverAfterTheCmsIsKilledLogsOnToAnotherMemberWithTheMarkedToken) {
    StartedManager manager;
    SessionHolder first;
    ASSERT_EQ(1, TokenLogon(manager, Name(0) + u"@" + SessionTest::kBobToken, false, first));
    ASSERT_EQ(Name(0), first->GetAPSName());
    const SWCharString token = first->GetDefaultToken();
    SWCharString cms, tokenText;
    IntLogonToken_impl::SplitLogonToken(token, cms, tokenText);
    // The cluster knows the session's token as a fail-over token.
    const SWCharString marked = tokenText + CInfoSession::kFailoverSuffix;
    for (int i = 1; i < Cluster().Count(); ++i) {
        FakeCms::Control_var control = Cluster().Control(i);
        control->addLogonUser(L"bob", L"pw", std::wstring(marked.str().begin(), marked.str().end()).c_str());
    }
    first->SetLocale(1031);
    ASSERT_TRUE(first->SetTimeZone(46001));
    Cluster().Kill(0);

    SessionHolder second(first->ReconnectWithFailover());
    ASSERT_TRUE(second);
    const int member = MemberIndex(second->GetAPSName());
    EXPECT_GT(member, 0);
    EXPECT_EQ(token + CInfoSession::kFailoverSuffix, second->GetDefaultToken());
    EXPECT_TRUE(first->GetDefaultToken().isEmpty());
    EXPECT_EQ(1031u, second->GetLocale());
    EXPECT_EQ(46001, second->GetTimeZone());
    first->SetLogoffOnRelease(false);
    first.reset();

    // A second fail-over sends the marked token once marked.
    Cluster().Kill(member);
    SessionHolder third(second->ReconnectWithFailover());
    ASSERT_TRUE(third);
    EXPECT_EQ(3 - member, MemberIndex(third->GetAPSName()));
    EXPECT_EQ(token + CInfoSession::kFailoverSuffix, third->GetDefaultToken());
    second->SetLogoffOnRelease(false);
    second.reset();
    third->Logoff();
}

TEST_F(InfoSessionTest, LogoffAndReleaseLowerTheClusterSessionCountOnce) {
    StartedManager manager;
    SessionHolder first, second;
    ASSERT_EQ(1, Logon(manager, u"@grove", first));
    ASSERT_EQ(1, Logon(manager, u"@grove", second));
    const auto record = manager->FindCluster(u"@grove");
    ASSERT_TRUE(record);
    first->Logoff();
    first->Logoff();
    first.reset();
    EXPECT_TRUE(record->InUse());  // the second session is still open
    second.reset();
    EXPECT_FALSE(record->InUse());
}

TEST_F(InfoSessionTest, TheBuffersItWritesAndTheValuesItTakes) {
    StartedManager manager;
    SessionHolder session;
    ASSERT_EQ(1, Logon(manager, u"@grove", session));
    const SWCharString name = session->GetAPSName();
    SessionTest::QuietAsserts quiet;

    char16_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_FALSE(session->CopyAPSName(nullptr, 10));
    EXPECT_FALSE(session->CopyAPSName(buffer, 0));
    EXPECT_FALSE(session->CopyAPSName(buffer, -1));
    EXPECT_EQ(u'#', buffer[0]);
    EXPECT_TRUE(session->CopyAPSName(buffer, 1));
    EXPECT_EQ(u'\0', buffer[0]);
    EXPECT_TRUE(session->CopyAPSName(buffer, 5));
    EXPECT_EQ(name.left(4).str(), std::u16string(buffer));
    EXPECT_TRUE(session->CopyAPSName(buffer, 64));
    EXPECT_EQ(name.str(), std::u16string(buffer));

    char16_t uri[1024];
    ASSERT_TRUE(session->GetServiceURI(uri, 1024));
    const size_t length = std::u16string(uri).size();
    EXPECT_NE(std::u16string::npos, std::u16string(uri).find(session->GetSessionID().str()));
    EXPECT_FALSE(session->GetServiceURI(uri, static_cast<int>(length)));  // no room for the terminator
    EXPECT_EQ(u'\0', uri[0]);
    EXPECT_FALSE(session->GetServiceURI(nullptr, 10));
    EXPECT_TRUE(session->GetServiceURI(uri, static_cast<int>(length) + 1));

    for (const auto& [zone, taken] :
         {std::pair{0, true}, {46000, true}, {46146, true}, {45999, false}, {46147, false}, {-1, false}}) {
        EXPECT_EQ(taken, session->SetTimeZone(zone)) << zone;
        if (taken) {
            EXPECT_EQ(zone, session->GetTimeZone());
        }
    }
    EXPECT_EQ(46146, session->GetTimeZone());

    EXPECT_NE(std::string::npos, session->GetSystemInfo().toUTF8().find("@grove"));
    const unsigned long before = Queries();
    session->SetSystemInfoDirty();
    EXPECT_FALSE(session->GetSystemInfo().isEmpty());
    const unsigned long refreshed = Queries();
    EXPECT_LT(before, refreshed);
    session->GetSystemInfo();
    EXPECT_EQ(refreshed, Queries());
    session->Logoff();
}

TEST_F(InfoSessionTest, TheClusterServersAreListedAndMadeOncePerReference) {
    using Object = FakeCmsTest::FakeCmsCluster::ServerObject;
    std::vector<Object> objects = Cluster().OwnServerObjects();
    const std::string first = objects[1].ior, second = objects[2].ior;
    const size_t own = objects.size();
    objects.push_back({"node1.FileStore", "@grove", true, first, "FileStore"});
    objects.push_back({"twin.Report", "@grove", true, first, "Report"});
    objects.push_back({"twin.Report", "@grove", true, second, "Report"});
    objects.push_back({"nodot", "@grove", true, first, "Report"});
    objects.push_back({"dead.Report", "@grove", false, second, "Report"});
    Cluster().SeedServerObjects(objects);

    StartedManager manager;
    SessionHolder session;
    ASSERT_EQ(1, Logon(manager, u"@grove", session));
    int64_t now = 5000;
    session->SetClock([&] { return now; });
    SessionTest::QuietAsserts quiet;

    Kestrel400::SIArray<SWCharString> names;
    unsigned long queries = Queries();
    session->GetServerNames(names);
    EXPECT_EQ(queries + 1, Queries());
    std::vector<std::string> listed;
    for (const SWCharString& n : names) listed.push_back(n.toUTF8());
    EXPECT_EQ(own + 3, listed.size());
    EXPECT_EQ("node1.FileStore", listed[own]);
    EXPECT_EQ("nodot", listed[own + 1]);
    EXPECT_EQ("twin.Report", listed[own + 2]);

    const CServerPtr fileStore = session->GetServerFromName(u"node1.FileStore", false);
    ASSERT_TRUE(fileStore);
    EXPECT_EQ(SWCharString(u"FileStore"), fileStore->GetServerKind());
    EXPECT_EQ(static_cast<int32_t>(1000 + own), fileStore->GetObjectId());
    EXPECT_EQ(fileStore.get(), session->GetServerFromName(u"Node1.filestore", false).get());
    EXPECT_EQ(queries + 1, Queries());  // fresh: no new query
    // Two of one name: the first stays.
    CORBA::Object_var firstObject = manager->StringToObject(SWCharString(first));
    EXPECT_EQ(manager->ObjectToString(firstObject.in()), session->GetServerFromName(u"twin.Report", false)->GetServerIOR());

    GenericClientException caught;
    EXPECT_EQ(std::make_pair(0x80070057u, 42176u),
              Failure([&] { session->GetServerFromName(u"nodot", false); }, &caught));
    EXPECT_EQ(SWCharString(u"name format is incorrect for the server"), caught.get_Text());
    // A name the CMS does not report: after exactly one refresh in the call.
    EXPECT_EQ(std::make_pair(0x80070057u, 42176u),
              Failure([&] { session->GetServerFromName(u"dead.Report", false); }, &caught));
    EXPECT_EQ(SWCharString(u"The server specified is not found or is not alive"), caught.get_Text());
    EXPECT_EQ(queries + 2, Queries());

    // Fresh for 99 seconds, stale at 100; a clock set back leaves it fresh.
    now += 99;
    session->GetServerNames(names);
    EXPECT_EQ(queries + 2, Queries());
    now += 1;
    session->GetServerNames(names);
    EXPECT_EQ(queries + 3, Queries());
    now -= 1000;
    session->GetServerNames(names);
    EXPECT_EQ(queries + 3, Queries());

    // The server started again under a new reference: a new CServer.
    objects[own].ior = second;
    Cluster().SeedServerObjects(objects);
    queries = Queries();
    const CServerPtr restarted = session->GetServerFromName(u"node1.FileStore", true);
    EXPECT_NE(fileStore.get(), restarted.get());
    EXPECT_EQ(queries + 1, Queries());
    CServerPtr own0(session->GetAPSServer());
    EXPECT_EQ(session->GetAPSName() + u".APS", own0->GetServerName());
    EXPECT_EQ(session->GetAPSFactoryString(), own0->GetServerIOR());
    session->Logoff();
}

}  // namespace
