// The client security of a logged-on session against the fake CMS: the
// pinger holding the handle exactly while it lives, logoff explicit and on
// release, the session services by CMS version, a session re-established
// from its bag, the user information read and changed on the CMS.
#include "logon_test_support.h"

#include <thread>
#include <vector>

#include "rights/batch_process.h"
#include "session/logon_token.h"
#include "session/user_info.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
using SessionTest::ClientSecurityHolder;
using SessionTest::kAlice;
using SessionTest::kAlicePassword;
using SessionTest::kBob;
using SessionTest::kBobPassword;

// PingerUses, as the tests below use it, gives the use count of a handle, 0 when the CMS has a
// pinger that does not hold the handle, and -1 when there is no pinger at all.
class ClientSecurityTest : public SessionTest::LogonSuite {};

TEST_F(ClientSecurityTest, ThePingerHoldsTheHandleExactlyWhileTheSessionLives) {
    ClientSecurityHolder first, second;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, first));
    const SWCharString handle = first->GetSessionHandle();
    EXPECT_EQ(1, PingerUses(handle));
    ASSERT_EQ(1, Logon(kBob, kBobPassword, second));
    const SWCharString other = second->GetSessionHandle();
    EXPECT_NE(handle, other);
    // Both sessions of the CMS share its one pinger.
    EXPECT_EQ(1, PingerUses(handle));
    EXPECT_EQ(1, PingerUses(other));

    // Logoffs are checked as a difference from this count, so those sent earlier do not matter.
    const unsigned long logoffs = Calls("UserLogoff");
    // An explicit logoff does two things at once: it withdraws the handle from the shared pinger
    // and sends one UserLogoff. Releasing the session later must repeat neither, or the count
    // would reach logoffs + 2 here already.
    first->ExplicitLogoff();
    EXPECT_EQ(0, PingerUses(handle));
    EXPECT_EQ(1, PingerUses(other));  // the pinger stays for the second session
    EXPECT_EQ(logoffs + 1, Calls("UserLogoff"));
    first->ExplicitLogoff();  // once only
    first.reset();            // logged off already: no second logoff, the pinger untouched
    EXPECT_EQ(logoffs + 1, Calls("UserLogoff"));
    EXPECT_EQ(1, PingerUses(other));

    second.reset();  // logoff on release
    EXPECT_EQ(logoffs + 2, Calls("UserLogoff"));
    EXPECT_EQ(-1, PingerUses(other));  // the last session took the pinger with it
}

// Two spellings of one CMS address must lead to the same pinger; a lookup that respected case
// would make two pingers with one handle each.
TEST_F(ClientSecurityTest, TheCmsNameChoosesThePingerWithoutRegardToCase) {
    const SWCharString lower = u"localhost:" + SWCharString(std::to_string(s_cms->Port()));
    const SWCharString upper = u"LOCALHOST:" + SWCharString(std::to_string(s_cms->Port()));
    IntClientSecurity_impl* raw = nullptr;
    bool serverLogon = false;
    ASSERT_EQ(1, m_factory->UserLogon(kAlice, kAlicePassword, lower, u"", SessionTest::kMethod, m_aps, "", raw,
                                      serverLogon));
    // The holder takes the session over before raw is passed to the second logon, which overwrites
    // it.
    ClientSecurityHolder first(raw);
    ASSERT_EQ(1, m_factory->UserLogon(kBob, kBobPassword, upper, u"", SessionTest::kMethod, m_aps, "", raw,
                                      serverLogon));
    ClientSecurityHolder second(raw);
    size_t handles = 0;
    EXPECT_TRUE(IntClientSecurity_impl::InspectPinger(
        lower, [&](ClientPing_impl& pinger) { handles = pinger.GetHandles().size(); }));
    EXPECT_EQ(2u, handles);
    // Releasing the session that logged on with the lower-case name must leave the pinger findable
    // under the other spelling; it goes only with the second session.
    first.reset();
    EXPECT_TRUE(IntClientSecurity_impl::InspectPinger(upper, [](ClientPing_impl&) {}));
    second.reset();
    EXPECT_FALSE(IntClientSecurity_impl::InspectPinger(upper, [](ClientPing_impl&) {}));
}

// Switching off logoff on release suppresses the UserLogoff call only. The handle is still
// withdrawn, and as this was the only session the pinger goes too, hence -1.
TEST_F(ClientSecurityTest, ASessionThatMustOutliveItsHolderOnlyLeavesThePinger) {
    ClientSecurityHolder security;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, security));
    const unsigned long logoffs = Calls("UserLogoff");
    security->SetLogoffOnRelease(false);
    security.reset();
    EXPECT_EQ(logoffs, Calls("UserLogoff"));
    EXPECT_EQ(-1, PingerUses(u""));
}

// Reading stops at the first character that is not a digit: "1234ab" gives "1234", while "a1"
// gives nothing because its digit does not lead.
TEST_F(ClientSecurityTest, SessionIdIsTheHandlesLeadingDigits) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"1234ab", u"1234"}, {u"a1", u""}, {u"", u""}, {u"987", u"987"}};
    for (const auto& [handle, id] : cases)
        EXPECT_EQ(SWCharString(id), IntClientSecurity_impl::SessionIdOfHandle(handle)) << SWCharString(handle).toUTF8();
}

TEST_F(ClientSecurityTest, TheSessionServicesFollowTheCmsVersion) {
    enum class Form { Batch, Session, SessionEx };
    struct Case {
        const char16_t* version;
        Form form;
    } const cases[] = {{u"12.0", Form::SessionEx}, {u"11.9.9", Form::Session}, {u"9.1", Form::Session},
                       {u"9.0", Form::Batch}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SWCharString(c.version).toUTF8());
        Offer(4, c.version);
        const unsigned long frees = m_control->batchFrees("Batch");
        ClientSecurityHolder security;
        ASSERT_EQ(1, Logon(kAlice, kAlicePassword, security));
        BatchProcess* batch = security->GetBatchProcess();
        // Exactly one of the three casts may succeed. This also requires that
        // BatchProcessSessionEx does not derive from BatchProcessSession, since the 12.0 case
        // expects the second cast to fail.
        EXPECT_EQ(c.form == Form::Batch, dynamic_cast<BatchProcessBatch*>(batch) != nullptr);
        EXPECT_EQ(c.form == Form::Session, dynamic_cast<BatchProcessSession*>(batch) != nullptr);
        EXPECT_EQ(c.form == Form::SessionEx, dynamic_cast<BatchProcessSessionEx*>(batch) != nullptr);
        EXPECT_FALSE(CORBA::is_nil(security->GetSessionEx()));
        // The URI carries the whole session handle, not just its leading digits.
        EXPECT_EQ(CmsName() + u"?SI_SESSIONID=" + security->GetSessionHandle(), security->GetServiceURI());
        security.reset();  // the batch service is freed with the session
        // Only the Batch form has something to free on the server, so 9.0 expects frees + 1 and
        // the other versions expect no change.
        EXPECT_EQ(frees + (c.form == Form::Batch ? 1 : 0), m_control->batchFrees("Batch"));
    }
}

TEST_F(ClientSecurityTest, ASessionIsReestablishedFromItsBag) {
    CPropWireObjectPtr bag(new CPropWireObject);
    // The integer 12345 comes back below as the session handle in text form, "12345".
    bag->SetProperty(271, int32_t(12345));
    bag->SetProperty(273, u"101");
    bag->SetProperty(1925, true);
    IntClientSecurity_impl* raw = nullptr;
    bool serverLogon = false;
    EXPECT_EQ(1, m_factory->ReestablishClientSecurity(CmsName(), u"@cluster", bag, m_aps, raw, serverLogon));
    ClientSecurityHolder security(raw);
    ASSERT_TRUE(security);
    // serverLogon starts out false, so true can only have been set by the call.
    EXPECT_TRUE(serverLogon);
    EXPECT_EQ(u"12345", security->GetSessionHandle().str());
    EXPECT_EQ(u"@cluster", security->GetClusterName().str());
    EXPECT_NE(SWCharString::npos, security->GetServiceURI().find(u"SI_SERVER_LOGON_SESSION=1"));
    // Keeps the release at the end of the test from sending a logoff for this session.
    security->SetLogoffOnRelease(false);

    // The server side is gone.
    m_control->setScript("Factory", SessionTest::Scripted(FakeCms::act_abuse, 3));
    EXPECT_EQ(std::make_pair(0x80042603u, 42436u), Failure([&] {
                  m_factory->ReestablishClientSecurity(CmsName(), u"", bag, m_aps, raw, serverLogon);
              }));
    // raw still held the first session's pointer when the failing call began, so null shows that
    // the call resets its output on failure. The session itself stays with its holder.
    EXPECT_EQ(nullptr, raw);
}

// The session and its cache controller hold each other: whichever of the two
// the caller lets go last, both go, and the server session is logged off once.
TEST_F(ClientSecurityTest, TheSessionAndItsCacheControllerGoInEitherOrder) {
    for (const bool controllerLast : {true, false}) {
        SCOPED_TRACE(controllerLast ? "controller last" : "session last");
        ClientSecurityHolder security;
        ASSERT_EQ(1, Logon(kAlice, kAlicePassword, security));
        const SWCharString handle = security->GetSessionHandle();
        const unsigned long logoffs = Calls("UserLogoff");
        // The caller gets a reference of its own here and must release it; both branches below do
        // so exactly once.
        CCacheController* controller = security->GetCacheController();
        ASSERT_NE(nullptr, controller);
        {
            // The scope drops the rights object before the release order is tested, so that it
            // cannot keep the session alive and blur the result.
            Kestrel400::CSmartRefCountPtr<CGetRights> rights = security->CreateGetRights();
            ASSERT_TRUE(rights);
            EXPECT_EQ(security->GetUserId(), rights->GetUserId());
        }
        CLogonTokenMgr* tokens = security->CreateLogonTokenMgr();
        ASSERT_NE(nullptr, tokens);
        tokens->release();
        if (controllerLast) {
            security.reset();
            EXPECT_EQ(logoffs, Calls("UserLogoff"));  // the controller still holds the session
            EXPECT_EQ(1, PingerUses(handle));
            controller->release();
        } else {
            // With the controller let go first, the session is still held by its holder, so the
            // handle must stay in the pinger until the reset.
            controller->release();
            EXPECT_EQ(1, PingerUses(handle));
            security.reset();
        }
        EXPECT_EQ(logoffs + 1, Calls("UserLogoff"));
        // Accepts 0 or -1: the handle must be gone, whether or not a pinger is left.
        EXPECT_GE(0, PingerUses(handle));
    }
}

TEST_F(ClientSecurityTest, UserInformationIsMadeOnceAndReadAndChangedOnTheCms) {
    ClientSecurityHolder security;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, security));
    // The vector has its full size before the threads start, and each thread writes only its own
    // slot, so no lock is needed; the joins come before the first read.
    std::vector<IntUserInfo_impl*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = security->GetUserInfo(); });
    for (std::thread& t : threads) t.join();
    for (IntUserInfo_impl* info : seen) {
        // Every call hands out a reference, released once per slot. After its own release seen[0]
        // is only compared as a pointer, not used.
        EXPECT_EQ(seen[0], info);
        info->release();
    }
    IntUserInfo_impl* info = security->GetUserInfo();
    ASSERT_NE(nullptr, info);

    SWCharString name, description, id, method;
    EXPECT_EQ(0, info->GetUserInfoStrings(name, description, id, method));
    EXPECT_EQ(u"alice", name.str());
    EXPECT_EQ(u"#101", id.str());
    EXPECT_EQ(u"secMeridor", method.str());

    // A wrong old password is answered with 2 and changes nothing, so the next call can still use
    // kAlicePassword.
    EXPECT_EQ(2, info->ChangePassword(u"wrong", u"Fresh-2"));
    EXPECT_EQ(0, info->ChangePassword(kAlicePassword, u"Fresh-2"));

    int32_t value = 0;
    EXPECT_EQ(0, info->SetLocale(1031));
    EXPECT_EQ(0, info->GetLocale(value));
    EXPECT_EQ(1031, value);
    EXPECT_EQ(0, info->SetTimeZone(-120));
    EXPECT_EQ(0, info->GetTimeZone(value));
    EXPECT_EQ(-120, value);

    // Each accepted number is stored as a locale name and turned back into the number on reading:
    // 2057 is kept as "en_GB" and read as 2057. 4242 is refused with -1, so its reading back is
    // skipped.
    struct Case {
        int32_t lcid;
        int32_t status;
        const char16_t* stored;
    } const cases[] = {{1033, 0, u"en_US"}, {1111, 0, u"kok_IN"}, {2057, 0, u"en_GB"}, {1024, 0, u""},
                       {4242, -1, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        EXPECT_EQ(c.status, info->SetPreferredViewingLocale(c.lcid));
        SWCharString stored;
        EXPECT_EQ(0, info->GetProfileString(u"DOCUMENT_KXUserContentLocale", stored));
        EXPECT_EQ(SWCharString(c.stored), stored);
        if (c.status == 0) {
            EXPECT_EQ(0, info->GetPreferredViewingLocale(value));
            EXPECT_EQ(c.lcid, value);
        }
    }

    EXPECT_EQ(0, info->SetSecondaryCredential(SWCharString(u"warehouse"), SWCharString(u"s3cret")));
    SWCharString credential;
    EXPECT_EQ(0, info->GetSecondaryCredential(SWCharString(u"warehouse"), credential));
    EXPECT_EQ(u"s3cret", credential.str());
    // The credential named "warehouse" lives in the profile under a prefixed name. Only the status
    // is checked here, not the stored text.
    EXPECT_EQ(0, info->GetProfileString(u"__VM2CRED_warehouse", credential));
    info->release();
    security.reset();

    // The new password logs on; the old one no longer does.
    EXPECT_EQ(2, Logon(kAlice, kAlicePassword, security));
    EXPECT_EQ(1, Logon(kAlice, u"Fresh-2", security));
    info = security->GetUserInfo();
    ASSERT_NE(nullptr, info);
    // Puts the first password back, because other tests log on as the same user with
    // kAlicePassword.
    EXPECT_EQ(0, info->ChangePassword(u"Fresh-2", kAlicePassword));
    info->release();
}

TEST_F(ClientSecurityTest, AMethodThatUpdatesCredentialsCopiesThemToTheDataSource) {
    // The method object must be seeded before the logon, since the logon itself does the copying:
    // the test calls no setter. The user name lands in the profile string DBUSER and the password
    // in the secondary credential DBPASS. The last line switches the seeding back.
    SeedMethodObject(true);
    ClientSecurityHolder security;
    ASSERT_EQ(1, Logon(kBob, kBobPassword, security));
    IntUserInfo_impl* info = security->GetUserInfo();
    ASSERT_NE(nullptr, info);
    SWCharString user, password;
    EXPECT_EQ(0, info->GetProfileString(u"DBUSER", user));
    EXPECT_EQ(u"bob", user.str());
    EXPECT_EQ(0, info->GetSecondaryCredential(SWCharString(u"DBPASS"), password));
    EXPECT_EQ(u"pw", password.str());
    info->release();
    SeedMethodObject(false);
}

}  // namespace
