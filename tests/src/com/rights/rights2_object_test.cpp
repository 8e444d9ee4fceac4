// The rights-2 COM object over a scripted implementation and a fake session:
// forwarding of every method, the retry after a reconnect (a batch restored
// before a commit runs again), failures reported with their error object,
// bad input, and the object's registration with its session.
#include "rights2_object.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "../trace_capture.h"
#include "atl/com_bstr.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "rights/rights2_records.h"
#include "rights2_test_support.h"
#include "test_support/temporary_registry.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Rights2Test::FakeSession;
using Rights2Test::TakeErrorObject;

namespace {

// Drives a CComRights2 object through its ISRightsAdmin2 and ISBatch pointers and checks both what
// reaches the CRights2 below it and what comes back to the caller. The fixture joins object,
// session and scripted implementation before a test starts; the test then makes its calls and
// compares the implementation's log, the out values, the session's reconnect count and the
// thread's error object. One logged call uses up one script entry, so the position of a failure in
// the script decides which run of the work it strikes. Taking the error object also removes it
// from the thread, so a check sees only failures since the last take.
constexpr HRESULT kLost = static_cast<HRESULT>(0x8004080Bu);       // a communication failure
constexpr HRESULT kDenied = static_cast<HRESULT>(0x80042907u);     // any other library failure
constexpr HRESULT kBatchMode = static_cast<HRESULT>(0x80042A07u);  // vmErrorSessionBatchMode
constexpr HRESULT kRaiseOther = 1;                                 // an exception not the library's

// Null and empty text look the same in the log: both add nothing between the separating spaces.
std::string Text(const char16_t* s) { return SWCharString(s ? s : u"").toUTF8(); }

// A rights-2 implementation that logs its calls, answers fixed lists and
// raises what its script says, one entry per call.
class ScriptedRights2 : public CRights2 {
  public:
    int32_t BeginBatch() override { return Log("BeginBatch", 0); }
    int32_t CommitBatch() override { return Log("CommitBatch", 0); }
    int32_t RollbackBatch() override { return Log("RollbackBatch", 0); }
    // Writes to the log directly instead of through Log, so it uses up no script entry. With the
    // script {kLost} the first commit fails, while the restore and the second commit go through.
    // The word self means that the pointer handed in is this same object.
    void RestoreBatchInfo(CRights2* previous) override {
        log.push_back(previous == this ? "RestoreBatchInfo self" : "RestoreBatchInfo other");
    }
    SIBatch2* GetBatch() override { return nullptr; }
    int GetBatchState() override { return 0; }
    int32_t GetExplicitRights(int32_t objectId, Entries& rights) override {
        // The list is filled before Log can throw or answer a bad status, so a failing call leaves
        // entries behind as well. The object must go by the exception or the status, not by
        // whether the list is empty.
        rights = explicitRights;
        return Log("GetExplicitRights " + std::to_string(objectId), queryStatus);
    }
    int32_t GetExplicitLimits(int32_t objectId, Entries& limits) override {
        limits = explicitLimits;
        return Log("GetExplicitLimits " + std::to_string(objectId), queryStatus);
    }
    int32_t GetExplicitRoles(int32_t objectId, Entries& roles) override {
        roles = explicitRoles;
        return Log("GetExplicitRoles " + std::to_string(objectId), queryStatus);
    }
    int32_t SetRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                     const char16_t* objectType, bool value) override {
        return Log(
            Line("SetRight", rightId, principalId, objectId, scope, objectType) + " " + (value ? "1" : "0"),
            0);
    }
    int32_t SetLimit(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                     const char16_t* objectType, int32_t value) override {
        return Log(
            Line("SetLimit", rightId, principalId, objectId, scope, objectType) + " " + std::to_string(value),
            0);
    }
    int32_t SetRole(int32_t roleId, int32_t principalId, int32_t objectId) override {
        return Log(Line("SetRole", roleId, principalId, objectId), 0);
    }
    int32_t RemoveRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                        const char16_t* objectType) override {
        // The one change that answers 3 instead of 0. The object has to turn that into S_OK here,
        // although the same 3 from a query is a failure.
        return Log(Line("RemoveRight", rightId, principalId, objectId, scope, objectType), 3);
    }
    int32_t RemoveLimit(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                        const char16_t* objectType) override {
        return Log(Line("RemoveLimit", rightId, principalId, objectId, scope, objectType), 0);
    }
    int32_t RemoveRole(int32_t roleId, int32_t principalId, int32_t objectId) override {
        return Log(Line("RemoveRole", roleId, principalId, objectId), 0);
    }
    int32_t RemoveRights(int32_t principalId, int32_t objectId) override {
        return Log(Line("RemoveRights", principalId, objectId), 0);
    }
    int32_t RemoveLimits(int32_t principalId, int32_t objectId) override {
        return Log(Line("RemoveLimits", principalId, objectId), 0);
    }
    int32_t RemoveRoles(int32_t principalId, int32_t objectId) override {
        return Log(Line("RemoveRoles", principalId, objectId), 0);
    }
    int32_t GetKnownRightsAndLimits(int32_t objectId, Ids& rights, Ids& limits) override {
        // Three rights against two limits, so a test can tell from the count alone whether the
        // object handed out the right list.
        rights = {3, 6, 9};
        limits = {20, 21};
        return Log("GetKnownRightsAndLimits " + std::to_string(objectId), queryStatus);
    }
    int32_t GetKnownRoles(SIArray<SecurityRoleItem>& roles) override {
        roles = {{1, u"AR-viewer"}, {2, u"AR-editor"}};
        return Log("GetKnownRoles", queryStatus);
    }
    int32_t GetSecurityInfoForPrincipal(int32_t objectId, int32_t principalId, Entries& rights,
                                        Entries& limits, Entries& roles) override {
        rights = explicitRights;
        limits = explicitLimits;
        roles = explicitRoles;
        return Log(Line("GetSecurityInfoForPrincipal", objectId, principalId), queryStatus);
    }
    void DoNothing() override {}

    std::vector<std::string> log;
    std::deque<HRESULT> script;  // per call: S_OK, a library failure's code, or kRaiseOther
    // Returned by the queries only; the changes and the batch calls answer fixed numbers. It
    // counts only when the script does not make the call throw.
    int32_t queryStatus = 0;
    // The second number is the principal. Principal 7 stands in the rights and the roles,
    // principal 8 in the limits, so three entries make two distinct principals.
    Entries explicitRights{{3, 7, u"Folder", u"this", 1}};
    Entries explicitLimits{{20, 8, u"Doc", u"descendants", 50}};
    Entries explicitRoles{{2, 7, u"", u"", 0}};

  private:
    // Joins a name and any number of ids with single spaces, left to right: SetRole with 2, 7, 9
    // gives "SetRole 2 7 9".
    template <class... Ids>
    static std::string Line(const char* name, Ids... ids) {
        std::string line = name;
        ((line += " " + std::to_string(ids)), ...);
        return line;
    }
    // For calls with scope and type. Being no template, it wins over the one above when three ids
    // and two texts are passed; its own inner call has only the ids and so goes to the template.
    static std::string Line(const char* name, int32_t a, int32_t b, int32_t c, const char16_t* scope,
                            const char16_t* type) {
        return Line(name, a, b, c) + " " + Text(scope) + " " + Text(type);
    }
    // Every scripted call ends here. The line is logged before anything is thrown, so the log
    // counts failed runs too. An exhausted script means success, which lets a test script only the
    // calls up to the last failure.
    int32_t Log(const std::string& line, int32_t status) {
        log.push_back(line);
        const HRESULT next = script.empty() ? S_OK : script.front();
        // Removed before the throw, so that the repeated call meets the next entry and not the
        // same failure again.
        if (!script.empty()) script.pop_front();
        // Has to come before the general test below, which would otherwise wrap the value 1 in a
        // library exception.
        if (next == kRaiseOther) throw std::runtime_error("not the library's");
        if (next != S_OK)
            throw Plxlibhelper400::GenericClientException(next, Plxlibhelper400::PLX_MSG_PASSTHROUGH,
                                                          SWCharString(u"scripted failure"));
        return status;
    }
};

// Owns one reference each to the object, its ISRightsAdmin2 and its ISBatch. m_impl is a plain
// pointer that stays valid only while the object keeps its implementation.
class Rights2ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, SComCreateObject(&m_object));
        // A freshly created ATL object has a reference count of zero. Without this reference, the
        // first matching QueryInterface and Release would destroy it.
        m_object->AddRef();
        m_object->m_ObjectLocale = 1033;
        m_object->SetSession(&m_session);
        m_impl = new ScriptedRights2();
        m_object->SetRights2Impl(m_impl);
        m_impl->release();  // the object's reference keeps it
        ASSERT_EQ(S_OK, m_object->QueryInterface(IID_ISRightsAdmin2, reinterpret_cast<void**>(&m_admin)));
        ASSERT_EQ(S_OK, m_admin->GetISBatch(&m_batch));
        // Drops any error object left on the thread, so that one found later comes from the test's
        // own calls.
        SetErrorInfo(0, nullptr);
    }
    // The null checks cover a SetUp that stopped half way and the test that releases the pointers
    // itself. Releasing here, before the fixture's members are destroyed, means the session still
    // exists when the object signs off from it.
    void TearDown() override {
        if (m_batch) m_batch->Release();
        if (m_admin) m_admin->Release();
        if (m_object) m_object->Release();
        SetErrorInfo(0, nullptr);
    }

    VmTest::TemporaryRegistry m_registry{"rights2-object"};
    FakeSession m_session;
    ATL::CComObject<CComRights2>* m_object = nullptr;
    ScriptedRights2* m_impl = nullptr;
    ISRightsAdmin2* m_admin = nullptr;
    ISBatch* m_batch = nullptr;
    // Listens from the fixture's construction on, so a test that looks for one particular message
    // clears the list first.
    Rights2Test::AssertRecorder m_asserts;
};

TEST_F(Rights2ObjectTest, EveryChangeForwardsItsArgumentsInOrder) {
    ATL::CComBSTR scope(u"This"), type(u"Folder");
    EXPECT_EQ(S_OK, m_admin->SetRight(3, 7, 9, scope, type, VARIANT_TRUE));
    // VARIANT_TRUE is -1, yet a plain 1 has to count as true too; both arrive as the same "1" in
    // the log.
    EXPECT_EQ(S_OK, m_admin->SetRight(3, 7, 9, scope, type, 1));
    // Null scope and type are accepted. Two empty texts between their spaces give the three spaces
    // in "SetRight 3 7 9   0".
    EXPECT_EQ(S_OK, m_admin->SetRight(3, 7, 9, nullptr, nullptr, 0));
    EXPECT_EQ(S_OK, m_admin->SetLimit(20, 7, 9, scope, type, -5));
    EXPECT_EQ(S_OK, m_admin->SetRole(2, 7, 9));
    EXPECT_EQ(S_OK, m_admin->RemoveRight(3, 7, 9, scope, type));  // "does not exist" is no failure
    EXPECT_EQ(S_OK, m_admin->RemoveLimit(20, 7, 9, scope, type));
    EXPECT_EQ(S_OK, m_admin->RemoveRole(2, 7, 9));
    EXPECT_EQ(S_OK, m_admin->RemoveRights(7, 9));
    EXPECT_EQ(S_OK, m_admin->RemoveLimits(7, 9));
    EXPECT_EQ(S_OK, m_admin->RemoveRoles(7, 9));
    EXPECT_EQ((std::vector<std::string>{"SetRight 3 7 9 This Folder 1", "SetRight 3 7 9 This Folder 1",
                                        "SetRight 3 7 9   0", "SetLimit 20 7 9 This Folder -5",
                                        "SetRole 2 7 9", "RemoveRight 3 7 9 This Folder",
                                        "RemoveLimit 20 7 9 This Folder", "RemoveRole 2 7 9",
                                        "RemoveRights 7 9", "RemoveLimits 7 9", "RemoveRoles 7 9"}),
              m_impl->log);
    EXPECT_EQ(0, m_session.ReconnectCount());
}

// Follows the fixed lists of the implementation into the COM collections: three rights, two
// limits, two roles, and the explicit entries merged by principal.
TEST_F(Rights2ObjectTest, TheQueriesTurnTheListsIntoCollections) {
    ATL::CComPtr<ISSecurityItems> rights, limits;
    ASSERT_EQ(S_OK, m_admin->get_KnownRights(9, &rights));
    ASSERT_EQ(S_OK, m_admin->get_KnownLimits(9, &limits));
    LONG n = 0;
    rights->get_Count(&n);
    EXPECT_EQ(3, n);
    limits->get_Count(&n);
    EXPECT_EQ(2, n);
    ATL::CComPtr<ISSecurityItem> limit;
    EXPECT_EQ(S_OK, limits->get_Item(21, nullptr, nullptr, &limit));
    ATL::CComPtr<ISRoleInfos> roles;
    ASSERT_EQ(S_OK, m_admin->get_KnownRoles(&roles));
    roles->get_Count(&n);
    EXPECT_EQ(2, n);
    ATL::CComPtr<ISPrincipals2> principals;
    // Takes three calls below, one each for rights, limits and roles. Principal 7 occurs in two of
    // the lists but is counted once.
    ASSERT_EQ(S_OK, m_admin->get_ExplicitPrincipals(9, &principals));
    principals->get_Count(&n);
    EXPECT_EQ(2, n);  // principals 7 and 8
    ATL::CComPtr<ISPrincipal2> principal;
    ASSERT_EQ(S_OK, m_admin->get_SecurityInfoForPrincipal(9, 7, &principal));
    LONG id = 0;
    principal->get_id(&id);
    EXPECT_EQ(7, id);
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, principal->get_Name(&name));
    // The query yields ids and no names; asking for the name succeeds with a null string instead
    // of failing.
    EXPECT_EQ(nullptr, name);
    ATL::CComPtr<ISSecurityItems> principalLimits;
    ASSERT_EQ(S_OK, principal->get_limits(&principalLimits));
    principalLimits->get_Count(&n);
    // The scripted query does not filter by principal, so the single limit counted here is the
    // entry listed for principal 8. The object passes on what it was given.
    EXPECT_EQ(1, n);
    // each Known query is one round trip
    EXPECT_EQ((std::vector<std::string>{"GetKnownRightsAndLimits 9", "GetKnownRightsAndLimits 9",
                                        "GetKnownRoles", "GetExplicitRights 9", "GetExplicitLimits 9",
                                        "GetExplicitRoles 9", "GetSecurityInfoForPrincipal 9 7"}),
              m_impl->log);
}

TEST_F(Rights2ObjectTest, ACommunicationFailureReconnectsAndRunsTheWorkOnceMore) {
    // One entry only: the first SetRight throws, the second finds the script empty and succeeds,
    // hence two log lines and one reconnect.
    m_impl->script = {kLost};
    EXPECT_EQ(S_OK, m_admin->SetRight(3, 7, 9, nullptr, nullptr, VARIANT_TRUE));
    EXPECT_EQ(1, m_session.ReconnectCount());
    EXPECT_EQ(2u, m_impl->log.size());

    // a query runs whole again, its lists made anew
    m_impl->log.clear();
    // The rights call succeeds and the limits call fails. The second run starts again at the
    // rights, which gives 2 + 3 = 5 calls, and the count of 2 principals shows no leftovers from
    // the first run.
    m_impl->script = {S_OK, kLost};
    ATL::CComPtr<ISPrincipals2> principals;
    ASSERT_EQ(S_OK, m_admin->get_ExplicitPrincipals(9, &principals));
    LONG n = 0;
    principals->get_Count(&n);
    EXPECT_EQ(2, n);
    EXPECT_EQ(5u, m_impl->log.size());
    EXPECT_EQ(2, m_session.ReconnectCount());
}

// A table of failures run through get_KnownRights, which makes one implementation call per run, so
// the log size equals the number of runs. GUID_NULL in a row means that its error object is not
// checked.
TEST_F(Rights2ObjectTest, FailuresAreReportedWithTheirErrorObjectAndNothingHandedOut) {
    const struct {
        const char* name;
        std::deque<HRESULT> script;
        HRESULT reconnectResult;
        HRESULT expected;
        int reconnects;
        size_t runs;
        GUID iid;
    } cases[] = {
        {"second failure", {kLost, kLost}, S_OK, kLost, 1, 2, IID_ISRightsAdmin2},
        {"other failure", {kDenied}, S_OK, kDenied, 0, 1, IID_ISRightsAdmin2},
        {"failed reconnect",
         {kLost},
         static_cast<HRESULT>(0x80042A70u),
         static_cast<HRESULT>(0x80042A70u),
         1,
         1,
         GUID_NULL},
        {"unknown exception",
         {kRaiseOther},
         S_OK,
         static_cast<HRESULT>(0x80042A71u),
         0,
         1,
         IID_ISRightsAdmin2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_impl->log.clear();
        // The count is compared per row, so reconnects of earlier rows have to go.
        m_session.reconnects.clear();
        m_session.reconnectResult = c.reconnectResult;
        m_impl->script = c.script;
        // A marker that is no real object and must not be used as one. Finding it unchanged proves
        // that a failing method leaves the out pointer alone, which a null start value could not
        // show.
        ISSecurityItems* items = reinterpret_cast<ISSecurityItems*>(0x1);
        EXPECT_EQ(c.expected, m_admin->get_KnownRights(9, &items));
        EXPECT_EQ(reinterpret_cast<ISSecurityItems*>(0x1), items);
        EXPECT_EQ(c.reconnects, m_session.ReconnectCount());
        EXPECT_EQ(c.runs, m_impl->log.size());
        const Rights2Test::ErrorObject error = TakeErrorObject();
        if (!IsEqualGUID(c.iid, GUID_NULL)) {
            ASSERT_TRUE(error.present);
            EXPECT_TRUE(IsEqualGUID(c.iid, error.guid));
        }
    }
}

// The call itself returns normally here, but with a status other than 0. The lists are filled all
// the same, so the null out pointers show that the status decides. Status 4 becomes the batch mode
// error and any other value tried, here 3, becomes 0x80040804.
TEST_F(Rights2ObjectTest, AQueryWithoutAnAnswerIsAFailure) {
    for (const int32_t status : {3, 4}) {
        SCOPED_TRACE(status);
        m_impl->queryStatus = status;
        const HRESULT expected = status == 4 ? kBatchMode : static_cast<HRESULT>(0x80040804u);
        ISRoleInfos* roles = nullptr;
        EXPECT_EQ(expected, m_admin->get_KnownRoles(&roles));
        EXPECT_EQ(nullptr, roles);
        ISPrincipal2* principal = nullptr;
        EXPECT_EQ(expected, m_admin->get_SecurityInfoForPrincipal(9, 7, &principal));
        EXPECT_EQ(nullptr, principal);
        ISPrincipals2* principals = nullptr;
        EXPECT_EQ(expected, m_admin->get_ExplicitPrincipals(9, &principals));
        EXPECT_EQ(nullptr, principals);
        EXPECT_TRUE(TakeErrorObject().present);
    }
    // A bad status is no communication failure, so the work is not repeated.
    EXPECT_EQ(0, m_session.ReconnectCount());
}

// Plays a lost connection in the middle of a batch. The restore has to stand between the two
// commits, since the log is compared in order.
TEST_F(Rights2ObjectTest, ACommitAfterAReconnectRestoresTheBatchFirst) {
    VmSecStatus status = vmSecOK;
    ASSERT_EQ(S_OK, m_batch->Batch(&status));
    EXPECT_EQ(vmSecOK, status);
    m_impl->log.clear();
    m_impl->script = {kLost};
    // The same implementation serves before and after the reconnect, so it is handed itself as the
    // previous one and logs "self".
    ASSERT_EQ(S_OK, m_batch->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ((std::vector<std::string>{"CommitBatch", "RestoreBatchInfo self", "CommitBatch"}), m_impl->log);

    // a second failure is reported for ISRights; the status stays unknown
    m_impl->log.clear();
    // Both runs of the rollback fail, so the second failure reaches the caller. The status held
    // vmSecOK from the commit, which makes the change to vmSecUnknown visible.
    m_impl->script = {kLost, kLost};
    EXPECT_EQ(kLost, m_batch->Rollback(&status));
    EXPECT_EQ(vmSecUnknown, status);
    Rights2Test::ErrorObject error = TakeErrorObject();
    ASSERT_TRUE(error.present);
    EXPECT_TRUE(IsEqualGUID(IID_ISRights, error.guid));

    // This code is no communication failure and ends the call on its first run. Its error object
    // names ISBatch, unlike the ISRights of the repeated failure above.
    m_impl->script = {kBatchMode};
    EXPECT_EQ(kBatchMode, m_batch->Batch(&status));
    EXPECT_EQ(vmSecUnknown, status);
    error = TakeErrorObject();
    ASSERT_TRUE(error.present);
    EXPECT_TRUE(IsEqualGUID(IID_ISBatch, error.guid));
}

TEST_F(Rights2ObjectTest, WithoutAnImplementationEveryMethodFails) {
    // The fixture has given up its own reference, so m_impl must not be used from here on in this
    // test.
    m_object->SetRights2Impl(nullptr);
    const HRESULT kNoImplementation = static_cast<HRESULT>(0x80042A0Bu);
    EXPECT_EQ(kNoImplementation, m_admin->SetRole(1, 2, 3));
    EXPECT_TRUE(TakeErrorObject().present);
    ISRoleInfos* roles = nullptr;
    EXPECT_EQ(kNoImplementation, m_admin->get_KnownRoles(&roles));
    EXPECT_EQ(nullptr, roles);
    // Starts as vmSecOK so that the expected vmSecUnknown must have been written by the failing
    // call.
    VmSecStatus status = vmSecOK;
    EXPECT_EQ(kNoImplementation, m_batch->Batch(&status));
    EXPECT_EQ(vmSecUnknown, status);
    EXPECT_EQ(0, m_session.ReconnectCount());
}

// Each refusal has to show in three ways: E_POINTER, an assertion message naming the parameter,
// and an error object.
TEST_F(Rights2ObjectTest, NullOutPointersAreRefusedBeforeTheImplementationIsCalled) {
    const struct {
        const char* text;
        std::function<HRESULT()> call;
    } cases[] = {
        {"Invalid pointer ibatch", [&] { return m_admin->GetISBatch(nullptr); }},
        {"Invalid pointer status", [&] { return m_batch->Batch(nullptr); }},
        {"Invalid pointer status", [&] { return m_batch->Commit(nullptr); }},
        {"Invalid pointer status", [&] { return m_batch->Rollback(nullptr); }},
        {"Invalid pointer principalsCollection", [&] { return m_admin->get_ExplicitPrincipals(9, nullptr); }},
        {"Invalid pointer ppSecItems", [&] { return m_admin->get_KnownRights(9, nullptr); }},
        {"Invalid pointer ppSecItems", [&] { return m_admin->get_KnownLimits(9, nullptr); }},
        {"Invalid pointer ppSecItems", [&] { return m_admin->get_KnownRoles(nullptr); }},
        {"Invalid pointer pCOMPrincipal",
         [&] { return m_admin->get_SecurityInfoForPrincipal(9, 7, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Several rows expect the same text; without clearing, a message from an earlier row would
        // satisfy a later one.
        m_asserts.messages.clear();
        EXPECT_EQ(E_POINTER, c.call());
        EXPECT_TRUE(m_asserts.Saw(c.text));
        EXPECT_TRUE(TakeErrorObject().present);
    }
    // Checked once after the whole table: none of the calls got as far as the implementation.
    EXPECT_TRUE(m_impl->log.empty());
}

TEST_F(Rights2ObjectTest, ACollectionThatCannotBeMadeIsReported) {
    // The factory is replaced by one that fails, so the implementation answers well but the COM
    // object for the answer cannot be made.
    const SComMarshalerFactory previous = SComSetMarshalerFactory([](IUnknown*, IUnknown** out) -> HRESULT {
        *out = nullptr;
        return E_OUTOFMEMORY;
    });
    ISRoleInfos* roles = nullptr;
    ISPrincipal2* principal = nullptr;
    const HRESULT rolesResult = m_admin->get_KnownRoles(&roles);
    const HRESULT principalResult = m_admin->get_SecurityInfoForPrincipal(9, 7, &principal);
    // Put back before any check, so that a failed check cannot leave the failing factory in place
    // for later tests.
    SComSetMarshalerFactory(previous);
    EXPECT_EQ(E_OUTOFMEMORY, rolesResult);
    EXPECT_EQ(E_OUTOFMEMORY, principalResult);
    EXPECT_EQ(nullptr, roles);
    EXPECT_EQ(nullptr, principal);
    const Rights2Test::ErrorObject error = TakeErrorObject();
    ASSERT_TRUE(error.present);
    EXPECT_TRUE(IsEqualGUID(IID_ISRightsAdmin2, error.guid));
}

TEST_F(Rights2ObjectTest, TheObjectAnswersItsInterfacesAndRegistersWithItsSession) {
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(S_OK, m_admin->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_ISRights));
    EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_ISRightsAdmin2));
    EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_ISBatch));
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_ISRightsAdmin));
    support->Release();
    void* rights = nullptr;
    // ISRights is named as a source of error objects but is not an interface the object can be
    // asked for.
    EXPECT_EQ(E_NOINTERFACE, m_admin->QueryInterface(IID_ISRights, &rights));
    ISRightsAdmin2* back = nullptr;
    ASSERT_EQ(S_OK, m_batch->QueryInterface(IID_ISRightsAdmin2, reinterpret_cast<void**>(&back)));
    // Both interfaces belong to one object, so going back from the batch must give the very
    // pointer the fixture holds.
    EXPECT_EQ(m_admin, back);
    back->Release();

    ASSERT_EQ(1u, m_session.initializing.size());
    // The session was given the object during SetUp, under the same address as its ISBatch
    // pointer.
    EXPECT_EQ(static_cast<IUnknown*>(m_batch), m_session.initializing[0]);
    // The references are given up by hand, since the sign-off is expected once the last one goes.
    // Each pointer is set to null so that TearDown does not release it again.
    m_batch->Release();
    m_batch = nullptr;
    m_admin->Release();
    m_admin = nullptr;
    m_object->Release();
    m_object = nullptr;
    ASSERT_EQ(1u, m_session.terminating.size());
    // The object is gone by now; only the two recorded addresses are compared, and neither may be
    // followed.
    EXPECT_EQ(m_session.initializing[0], m_session.terminating[0]);
    EXPECT_EQ(0u, m_session.refs);
}

TEST_F(Rights2ObjectTest, TheKnownQueriesTraceTheirEntryAndExit) {
    // The trace lines carry the address of the CComRights2 part of the object, so the pointer is
    // converted before it is turned into text.
    const std::string self = TraceCapture::Address(static_cast<CComRights2*>(m_object));
    const std::string failed = TraceCapture::Number(E_FAIL);
    TraceCapture trace("rights2_object.cpp=3");
    ATL::CComPtr<ISSecurityItems> items;
    ASSERT_EQ(S_OK, m_admin->get_KnownLimits(9, &items));
    // The entry line has "-" where the exit line has the result, 0 for success; the object id 9
    // closes both.
    EXPECT_EQ(trace.Take(),
              (std::vector<std::string>{"IN:\t[CComRights2::get_KnownLimits]\t[" + self + "]\t[-]\t[9]",
                                        "OUT:\t[CComRights2::get_KnownLimits]\t[" + self + "]\t[0]\t[9]"}));
    // after a second failure the exit line shows a plain failure
    m_impl->script = {kLost, kLost};
    ISRoleInfos* roles = nullptr;
    EXPECT_EQ(kLost, m_admin->get_KnownRoles(&roles));
    // Only the first and last lines are compared, which leaves room for other lines written while
    // the failure is handled. The caller gets kLost although the exit line shows E_FAIL.
    const std::vector<std::string> lines = trace.Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("IN:\t[CComRights2::get_KnownRoles]\t[" + self + "]\t[-]\t", lines.front());
    EXPECT_EQ("OUT:\t[CComRights2::get_KnownRoles]\t[" + self + "]\t[" + failed + "]\t", lines.back());
}

}  // namespace
