// The user session's listings and system information on a session logged on
// to a cluster of three fake CMS processes: the cluster's members and
// servers in the library's order, the services of the CMS (registered
// classes, then administration services), bad input that builds nothing,
// the one retry after a reconnect, and through IDispatch by name.
#include "session_cluster_suite.h"
// (the COM layer's headers after it)

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "com_cluster_listings.h"
#include "com_object_test_support.h"
#include "com_system_info.h"
#include "session_test_support.h"

namespace {

using ComTest::Arg;
using Kestrel400::SWCharString;
using SessionHelperTest::AccessTo;

using SessionHelperTest::kCommunicationFailure;
using SessionHelperTest::kLoggedOff;

// Compares what the COM listings and the system information hand out with what the library session
// answers when asked directly. Both Strings overloads reduce their source, a COM list or a library
// container, to the same vector type so that the two can be compared. The fixture logs on and then
// points m_listings at that session; tests of failures build their accesses with Failing, which
// counts the reconnects in m_reconnects. Returned objects are released by the test that asked for
// them.
std::vector<std::u16string> Strings(ISStringEnum* list) {
    std::vector<std::u16string> out;
    LONG count = 0;
    EXPECT_EQ(S_OK, list->get_Count(&count));
    // The COM list counts from 1, so the last valid index is count itself.
    for (LONG i = 1; i <= count; ++i) {
        VARIANT index = Arg(i);
        BSTR text = nullptr;
        EXPECT_EQ(S_OK, list->get_Item(index, &text));
        out.push_back(ComTest::Text(text));
        SysFreeString(text);
    }
    return out;
}

// Takes any container whose elements convert to SWCharString; an ISStringEnum pointer still picks
// the plain overload above. The text is copied into the vector before the temporary SWCharString
// ends.
template <class List>
std::vector<std::u16string> Strings(const List& names) {
    std::vector<std::u16string> out;
    for (const auto& name : names) out.push_back(SWCharString(name).c_str());
    return out;
}

class SessionListingsTest : public SessionHelperTest::ClusterSuite {
  protected:
    void SetUp() override {
        // The base has to log on first: AccessTo captures the raw session pointer, which m_session
        // holds only after the logon.
        ClusterSuite::SetUp();
        m_listings.Init(AccessTo(m_session.get()));
    }

    // The administration services of the CMS as the library lists them.
    std::vector<std::u16string> CmsAdminServices() {
        // Asked of the library session directly, so the expected names do not pass through the
        // listings under test.
        CServerPtr cms(m_session->GetAPSServer());
        CServer::NameList names;
        cms->GetAdminServiceNames(names);
        return Strings(names);
    }

    CComClusterListings m_listings;
};

TEST_F(SessionListingsTest, TheClusterMembersAndServersComeInTheLibrarysOrder) {
    Kestrel400::SIArray<SWCharString> members, servers;
    m_session->GetClusterMembers(members);
    m_session->GetServerNames(servers);
    ASSERT_EQ(3u, members.size());
    // Stops the test here when there is no server, since the first name is read by index further
    // down.
    ASSERT_FALSE(servers.size() == 0);

    ISStringEnum* list = nullptr;
    ASSERT_EQ(S_OK, m_listings.GetClusterMembers(&list));
    // The library starts its member list at a member of its choice on every call.
    std::vector<std::u16string> expected = Strings(members), listed = Strings(list);
    // Sorting both sides leaves only the names to compare: b, c, a and c, a, b both become a, b,
    // c.
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(expected, listed);
    ISStringEnum* again = nullptr;
    ASSERT_EQ(S_OK, m_listings.GetClusterMembers(&again));
    // The first list is still held here, so its address cannot have been reused and different
    // pointers mean different objects.
    EXPECT_NE(list, again);  // new on every call
    again->Release();
    list->Release();

    ASSERT_EQ(S_OK, m_listings.GetServerNames(&list));
    // Compared without sorting, unlike the members, so the order of the servers counts too.
    EXPECT_EQ(Strings(servers), Strings(list));
    // As a script reads it.
    VARIANT count;
    VariantInit(&count);
    ASSERT_EQ(S_OK, ComTest::Invoke(list, u"Count", DISPATCH_PROPERTYGET, {}, &count));
    EXPECT_EQ(static_cast<LONG>(servers.size()), count.lVal);
    VARIANT first;
    VariantInit(&first);
    ASSERT_EQ(S_OK, ComTest::Invoke(list, u"Item", DISPATCH_PROPERTYGET, {Arg(1)}, &first));
    // Checked before bstrVal is read, because the VARIANT's union holds a string only under this
    // type.
    ASSERT_EQ(VT_BSTR, first.vt);
    EXPECT_EQ(Strings(servers)[0], ComTest::Text(first.bstrVal));
    VariantClear(&first);
    list->Release();
}

TEST_F(SessionListingsTest, TheCmsListsItsRegisteredServicesThenItsAdministrationServices) {
    const std::vector<std::u16string> admin = CmsAdminServices();
    // With an empty list the order of the two groups would go untested.
    ASSERT_FALSE(admin.empty());
    std::vector<std::u16string> all{u"TestSvc.Echo"};  // the only service whose class is registered
    // Vector equality compares position by position, so a listing with the administration services
    // first would fail.
    all.insert(all.end(), admin.begin(), admin.end());

    ISStringEnum* list = nullptr;
    ASSERT_EQ(S_OK, m_listings.GetServiceNames(nullptr, vmServiceAllServices, &list));
    EXPECT_EQ(all, Strings(list));
    list->Release();
    ATL::CComBSTR empty(u"");
    ASSERT_EQ(S_OK, m_listings.GetServiceNames(empty, vmServiceAdminServices, &list));
    EXPECT_EQ(admin, Strings(list));
    list->Release();
}

TEST_F(SessionListingsTest, BadInputFailsAndHandsOutNothing) {
    ATL::CComBSTR unknown(u"nowhere.Report"), at(u"@");
    struct Case {
        const char* what;
        BSTR server;
        VmServiceType type;
        HRESULT hr;
        unsigned long reported;  // 0: the library's exception, not one of the listing's own
    } cases[] = {
        {"a type outside VmServiceType", nullptr, static_cast<VmServiceType>(7), E_INVALIDARG, 42503},
        {"a type below it", nullptr, static_cast<VmServiceType>(-1), E_INVALIDARG, 42503},
        {"an unknown server", unknown, vmServiceAllServices, E_INVALIDARG, 0},
        {"an unknown server, administration", unknown, vmServiceAdminServices, E_INVALIDARG, 0},
        {"\"@\" is a name like any other", at, vmServiceAllServices, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that the reports counted below come from this call
        // alone.
        ReportRecorder recorder;
        // Only a marker that is never used as a list. Had it started as null, the check for null
        // would pass even if the call never wrote to it.
        ISStringEnum* list = reinterpret_cast<ISStringEnum*>(&recorder);  // not null before the call
        EXPECT_EQ(c.hr, m_listings.GetServiceNames(c.server, c.type, &list)) << c.what;
        EXPECT_EQ(nullptr, list) << c.what;
        const ComTest::ErrorObject error = ComTest::TakeError();
        EXPECT_TRUE(error.present) << c.what;
        if (!c.reported) {  // the library's text
            EXPECT_NE(std::u16string::npos, error.description.find(u"The server specified is not found")) << c.what;
        }
        // Two kinds of failure: the listing's own must leave exactly one report with its message
        // number and the session's CLSID; the library's exception must leave none and is
        // recognised by its text above.
        if (c.reported) {
            ASSERT_EQ(1u, recorder.reports.size()) << c.what;
            EXPECT_EQ(c.reported, recorder.reports[0].messageId) << c.what;
            EXPECT_TRUE(IsEqualGUID(CLSID_MeridorSession, recorder.reports[0].clsid)) << c.what;
        } else {
            EXPECT_TRUE(recorder.reports.empty()) << c.what;  // 42176 from the library, not 42191
        }
    }
    EXPECT_EQ(E_POINTER, m_listings.GetServerNames(nullptr));
    EXPECT_EQ(E_POINTER, m_listings.GetClusterMembers(nullptr));
    EXPECT_EQ(E_POINTER, m_listings.GetServiceNames(nullptr, vmServiceAllServices, nullptr));
}

TEST_F(SessionListingsTest, ALibraryFailureIsRetriedOnceWhenTheReconnectSucceeds) {
    // With {2, true} the first request fails, the reconnect succeeds and the second request fails
    // too; that failure is returned with no second reconnect. With {1, false} the refused
    // reconnect ends the call, although another request would have succeeded.
    struct Case {
        int failures;
        bool reconnected;
        HRESULT hr;
        int reconnects;
    } cases[] = {{1, true, S_OK, 1}, {2, true, kCommunicationFailure, 1}, {1, false, kCommunicationFailure, 1}};
    for (const Case& c : cases) {
        const std::function<HRESULT(CComClusterListings&, ISStringEnum**)> calls[] = {
            [](CComClusterListings& l, ISStringEnum** out) { return l.GetServerNames(out); },
            [](CComClusterListings& l, ISStringEnum** out) {
                return l.GetServiceNames(nullptr, vmServiceAdminServices, out);
            }};
        for (const auto& call : calls) {
            // The counter belongs to the fixture and is shared by all rounds. The access counts
            // its own requests, so each round also needs a new one from Failing to start at zero
            // again.
            m_reconnects = 0;
            CComClusterListings listings;
            listings.Init(Failing(c.failures, kCommunicationFailure, c.reconnected));
            ISStringEnum* list = nullptr;
            EXPECT_EQ(c.hr, call(listings, &list)) << c.failures << c.reconnected;
            EXPECT_EQ(c.reconnects, m_reconnects);
            // A list is handed out exactly when the call succeeds.
            EXPECT_EQ(SUCCEEDED(c.hr), list != nullptr);
            if (list) list->Release();
            SetErrorInfo(0, nullptr);
        }
    }
    // The cluster's members are never retried.
    m_reconnects = 0;
    CComClusterListings listings;
    // A second request would succeed and the reconnect would agree, so the failure below shows
    // that neither was tried.
    listings.Init(Failing(1, kCommunicationFailure, true));
    ISStringEnum* list = nullptr;
    EXPECT_EQ(kCommunicationFailure, listings.GetClusterMembers(&list));
    EXPECT_EQ(0, m_reconnects);
    EXPECT_EQ(nullptr, list);
    // A user who logged off on another thread meanwhile.
    listings.Init(Failing(1, kLoggedOff, false));
    EXPECT_EQ(kLoggedOff, listings.GetServerNames(&list));
    EXPECT_EQ(nullptr, list);
    SetErrorInfo(0, nullptr);
}

TEST_F(SessionListingsTest, TheSessionsSystemInformationIsANewCollectionOnEveryCall) {
    // Declared ahead of the access, which keeps a raw pointer to it. Its AddRef and Release return
    // fixed values, so it lives until the end of the test whoever counts it.
    SessionHelperTest::FakeMeridorSession comSession;
    const SSessionAccess access = AccessTo(m_session.get(), &comSession);
    ISSystemInfoProperties* first = nullptr;
    ISSystemInfoProperties* second = nullptr;
    ASSERT_EQ(S_OK, GetSessionSystemInfoProperties(access, &first));
    ASSERT_EQ(S_OK, GetSessionSystemInfoProperties(access, &second));
    EXPECT_NE(first, second);
    // Different start values, so the comparison cannot pass if neither call wrote a count.
    LONG a = -1, b = -2;
    EXPECT_EQ(S_OK, first->get_Count(&a));
    EXPECT_EQ(S_OK, second->get_Count(&b));
    EXPECT_EQ(a, b);
    first->Release();
    second->Release();
    EXPECT_EQ(E_POINTER, GetSessionSystemInfoProperties(access, nullptr));

    m_reconnects = 0;
    ISSystemInfoProperties* retried = nullptr;
    // The first request fails, the reconnect succeeds and the second request delivers the
    // collection, with one reconnect counted.
    EXPECT_EQ(S_OK, GetSessionSystemInfoProperties(Failing(1, kCommunicationFailure, true), &retried));
    EXPECT_EQ(1, m_reconnects);
    ASSERT_NE(nullptr, retried);
    retried->Release();
    // The variable still holds the address of the released collection, so null afterwards shows
    // that the failing call cleared it.
    EXPECT_EQ(kLoggedOff, GetSessionSystemInfoProperties(Failing(1, kLoggedOff, false), &retried));
    EXPECT_EQ(nullptr, retried);
    // Clears the thread's error object, so the failure provoked here does not reach a later test.
    SetErrorInfo(0, nullptr);
}

}  // namespace
