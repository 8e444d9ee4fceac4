// The password logon through the test plug-in and the token logon against the
// fake CMS: the rounds of the exchange, denial, the plug-in's and the
// server's failures, answers that name no session, the logon generations
// and what never reaches a trace.
#include "logon_test_support.h"

#include <string>

#include "session/logon_token.h"
#include "session/plugin_interface.h"
#include "session/session_status.h"
#include "session_test_support.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using SessionTest::ClientSecurityHolder;
using SessionTest::kAlice;
using SessionTest::kAlicePassword;
using SessionTest::kBob;
using SessionTest::kBobPassword;
using SessionTest::LogonScript;

// Runs password and token logons against a fake CMS and compares what the client reports with what
// the CMS counted. A test first shapes the CMS through m_control, by a logon script, an offered
// generation or a scripted error, and then logs on. Status 1 comes with a filled security holder;
// other statuses leave it empty, and harder failures arrive as exceptions, which Failure turns
// into a pair of codes. Call counters are compared with values read beforehand, so a test does not
// depend on the calls made before it.
constexpr unsigned int kLogonFailure = 0x80042A01u;

class LogonHandshake : public SessionTest::LogonSuite {};

TEST_F(LogonHandshake, GrantedAfterOneOrSeveralRoundsWithEveryAnswerChecked) {
    // The largest value must stay within kMaxContinuationRounds, because one round beyond that
    // limit makes the logon fail, as a later test shows.
    for (CORBA::ULong rounds : {1u, 3u, 32u}) {
        SCOPED_TRACE(rounds);
        m_control->setLogonScript(LogonScript(rounds));
        const unsigned long before = Calls("ContinueLogonEx4"), refused = Calls("refused");
        ClientSecurityHolder security;
        EXPECT_EQ(1, Logon(kAlice, kAlicePassword, security));
        ASSERT_TRUE(security);
        // Each round costs one continuation call; the call that opens the logon has a counter of
        // its own and is not included.
        EXPECT_EQ(rounds, Calls("ContinueLogonEx4") - before);
        // An unchanged count means that the CMS turned down none of the plug-in's answers on the
        // way to the grant.
        EXPECT_EQ(refused, Calls("refused"));
        EXPECT_EQ(u"101", security->GetUserId().str());
        // The default token is the CMS's name, "@tok" and the session ID joined together. The test
        // that logs on again with a session's own token relies on this form being splittable.
        EXPECT_EQ(CmsName() + u"@tok" + security->GetSessionID(), security->GetDefaultToken());
        EXPECT_EQ(1, PingerUses(security->GetSessionHandle()));
    }
}

TEST_F(LogonHandshake, DeniedAndUnknownAnswersBuildNoSession) {
    // The first password differs from the right one only in the case of its first letter, so
    // passwords are compared case-sensitively. The last two cases use good credentials and are
    // turned down by the scripted final status alone.
    struct Case {
        const char* what;
        const char16_t* user;
        const char16_t* password;
        CORBA::ULong finalStatus;
        int32_t expected;
    } const cases[] = {
        {"wrong password", kAlice, u"sesame-17", 0, 2},
        {"unknown user", u"mallory", kAlicePassword, 0, 2},
        {"status outside the table", kAlice, kAlicePassword, 46702, -1},
        {"does not exist", kAlice, kAlicePassword, PLX_PLXs_S_NOTEXIST, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCms::LogonScript script = LogonScript(2);
        script.finalStatus = c.finalStatus;
        m_control->setLogonScript(script);
        const unsigned long sessions = Calls("UserLogoff");
        {
            // The holder ends with this inner block, so a logoff caused by releasing it would
            // already be counted when UserLogoff is compared below.
            ClientSecurityHolder security;
            EXPECT_EQ(c.expected, Logon(c.user, c.password, security));
            EXPECT_FALSE(security);
        }
        EXPECT_EQ(-1, PingerUses(u""));  // no pinger for the CMS: no handle registered
        EXPECT_EQ(sessions, Calls("UserLogoff"));
    }
}

// Only an answer without any session handle is a failure: no session URI
// can be built from it. One without the user id is a session whose user
// information is empty.
TEST_F(LogonHandshake, AnswersWithoutAHandleFailAndWithoutAUserIdHaveNoUserInformation) {
    // The three flags are copied into the logon script. The expected user information depends only
    // on whether a granted answer carried a user id, not on the form of its handle.
    struct Case {
        const char* what;
        bool withoutHandle, withoutUserId, handleAsNumber;
        int32_t expected;
        bool userInfo;
    } const cases[] = {
        {"no handle", true, false, false, -1, false},
        {"no handle and no user id", true, true, false, -1, false},
        {"no user id", false, true, false, 1, false},
        {"handle as a number", false, false, true, 1, true},
        {"handle as a number, no user id", false, true, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCms::LogonScript script = LogonScript();
        script.withoutHandle = c.withoutHandle;
        script.withoutUserId = c.withoutUserId;
        script.handleAsNumber = c.handleAsNumber;
        m_control->setLogonScript(script);
        ClientSecurityHolder security;
        EXPECT_EQ(c.expected, Logon(kAlice, kAlicePassword, security));
        EXPECT_EQ(c.expected == 1, static_cast<bool>(security));
        // The cases without a handle end here, since their holder is empty and must not be
        // dereferenced.
        if (!security) continue;
        EXPECT_FALSE(security->GetSessionID().isEmpty());
        EXPECT_EQ(1, PingerUses(security->GetSessionHandle()));
        // the long property as decimal text: digits only
        if (c.handleAsNumber) {
            // A numeric handle has no further parts to strip, so the session ID and the handle are
            // the same text.
            EXPECT_EQ(security->GetSessionHandle(), security->GetSessionID());
        }
        EXPECT_EQ(c.userInfo, static_cast<bool>(security->GetUserInfoBag()));
        EXPECT_EQ(c.userInfo, !security->GetUserId().isEmpty());
    }
}

// All the failures share one holder, and the check near the end shows that none of them left a
// session in it.
TEST_F(LogonHandshake, PluginAndServerFailuresMidHandshake) {
    ClientSecurityHolder security;
    // The plug-in refuses the challenge "FAIL" with its code 150.
    FakeCms::LogonScript script = LogonScript(2);
    // The string member takes ownership of a plain char pointer and frees it later, so it must be
    // given a copy from string_dup, not a literal's storage.
    script.challenge = CORBA::string_dup("FAIL");
    m_control->setLogonScript(script);
    GenericClientException e;
    EXPECT_EQ(std::make_pair(kLogonFailure, 33000u), Failure([&] { Logon(kAlice, kAlicePassword, security); }, &e));
    ASSERT_EQ(1, e.get_MessageParams().GetSize());
    EXPECT_EQ(u"Logon of scripted refused by the test plug-in", e.get_MessageParams()[0].str());
    EXPECT_EQ(u"Scripted refusal", e.get_Text().str());

    // A challenge larger than a plug-in is handed.
    script = LogonScript();
    // One byte over the limit is enough, and the second code, 42252, sets this failure apart from
    // the plug-in's own refusal, which gives 33000.
    script.challengeBytes = IntProxyFactory_impl::kMaxChallengeBytes + 1;
    m_control->setLogonScript(script);
    EXPECT_EQ(std::make_pair(kLogonFailure, 42252u), Failure([&] { Logon(kAlice, kAlicePassword, security); }));

    // An exchange that does not end.
    m_control->setLogonScript(LogonScript(IntProxyFactory_impl::kMaxContinuationRounds + 1));
    // An endless exchange yields the same pair as the plug-in's refusal above, so the pair alone
    // does not tell the two apart.
    EXPECT_EQ(std::make_pair(kLogonFailure, 33000u), Failure([&] { Logon(kAlice, kAlicePassword, security); }));

    // The server's plug-in failure in the plug-in's own words.
    m_control->setLogonScript(LogonScript());
    // The server's code reappears in the low half of the client's error code: 0x2909 becomes
    // 0x80042909, just as 0x2903 becomes 0x80042903 below.
    FakeCms::Script abuse = SessionTest::Scripted(FakeCms::act_abuse, 0x2909);
    abuse.messages.length(2);
    PLX::message_id id;
    id.msgId = 7;
    // The id announces one string, and the second message supplies it: "carol" ends up in the text
    // that the test plug-in words. The sequence needs its length set before its elements are
    // touched.
    id.num_strings = 1;
    abuse.messages[0].msgId(id);
    abuse.messages[1].msgString(L"carol");
    m_control->setScript("LogonGen4", abuse);
    EXPECT_EQ(std::make_pair(0x80042909u, 33000u), Failure([&] { Logon(kAlice, kAlicePassword, security); }, &e));
    ASSERT_EQ(1, e.get_MessageParams().GetSize());
    EXPECT_EQ(u"Logon of carol refused by the test plug-in", e.get_MessageParams()[0].str());
    EXPECT_EQ(u"scripted", e.get_Text().str());

    // Another server error goes through the general mapping.
    m_control->setScript("LogonGen4", SessionTest::Scripted(FakeCms::act_abuse, 0x2903));
    // Only the error code is compared here; the second code is left open for the general mapping.
    EXPECT_EQ(0x80042903u, Failure([&] { Logon(kAlice, kAlicePassword, security); }).first);
    EXPECT_FALSE(security);
    EXPECT_EQ(-1, PingerUses(u""));
}

TEST_F(LogonHandshake, APasswordLogonFallsBackFromTheNewestGenerationToTheBaseOne) {
    // Generations 4 and 3 have operations of their own, while 2 and 1 share UserLogon and
    // ContinueLogon.
    struct Case {
        short generation;
        const char* first;
        const char* next;
    } const cases[] = {{4, "UserLogonEx4", "ContinueLogonEx4"},
                       {3, "UserLogonEx3", "ContinueLogonEx3"},
                       {2, "UserLogon", "ContinueLogon"},
                       {1, "UserLogon", "ContinueLogon"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        Offer(c.generation);
        // The counters are read anew for each generation, because the last two cases add to the
        // same ones.
        const unsigned long first = Calls(c.first), next = Calls(c.next);
        ClientSecurityHolder security;
        EXPECT_EQ(1, Logon(kBob, kBobPassword, security, "client \xc3\xa9 info"));
        ASSERT_TRUE(security);
        EXPECT_EQ(1u, Calls(c.first) - first);
        EXPECT_EQ(1u, Calls(c.next) - next);
        EXPECT_EQ(u"102", security->GetUserId().str());
        if (c.generation == 4) {
            // Only the newest generation is checked for the client information. The two bytes of
            // the UTF-8 "é" must arrive unchanged, so the text may not be converted on its way.
            CORBA::String_var info = m_control->lastClientInfo();
            EXPECT_STREQ("client \xc3\xa9 info", info.in());
        }
    }
}

TEST_F(LogonHandshake, ATokenLogonUsesTheNewestGenerationOnly) {
    struct Case {
        short generation;
        const char* operation;
    } const cases[] = {{4, "LogonWithTokenEx4"}, {3, "LogonWithTokenEx3"}, {2, "LogonWithTokenEx"}, {1, "LogonWithToken"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        Offer(c.generation);
        const unsigned long before = Calls(c.operation);
        ClientSecurityHolder security;
        EXPECT_EQ(1, TokenLogon(SessionTest::kBobToken, security));
        ASSERT_TRUE(security);
        EXPECT_EQ(u"102", security->GetUserId().str());
        // A refused token is refused on that generation alone.
        EXPECT_EQ(2, TokenLogon(u"no-such-token", security));
        // The holder still had the session of the successful logon, so this also shows that a
        // refused logon clears it.
        EXPECT_FALSE(security);
        // The two calls are the accepted token and the refused one; a retry of the refused one on
        // the same operation would make three.
        EXPECT_EQ(2u, Calls(c.operation) - before);
    }
    // The sum covers the operations of all four generations. A retry on any of them would
    // therefore push the later sum beyond total + 1.
    unsigned long total = 0;
    for (const Case& c : cases) total += Calls(c.operation);
    // A failed call is not retried on another generation.
    Offer(4);
    m_control->setScript("LogonGen4", SessionTest::Scripted(FakeCms::act_abuse, 0x2903));
    ClientSecurityHolder security;
    EXPECT_EQ(0x80042903u, Failure([&] { TokenLogon(SessionTest::kBobToken, security); }).first);
    unsigned long after = 0;
    for (const Case& c : cases) after += Calls(c.operation);
    EXPECT_EQ(total + 1, after);
    // An empty token fails before any call.
    EXPECT_EQ(std::make_pair(kLogonFailure, 42010u), Failure([&] { TokenLogon(u"", security); }));
    after = 0;
    for (const Case& c : cases) after += Calls(c.operation);
    // The sum has not moved since the failed call, which proves that the empty token was rejected
    // on the client's side.
    EXPECT_EQ(total + 1, after);
}

TEST_F(LogonHandshake, TheSessionsOwnTokenLogsOnAgain) {
    ClientSecurityHolder first;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, first));
    SWCharString cms, text;
    // The token logon takes only the part that follows the CMS's name, so the default token has to
    // be split first. The first session stays held until the end of the test, and is thus still
    // there when its token is used.
    IntLogonToken_impl::SplitLogonToken(first->GetDefaultToken(), cms, text);
    EXPECT_EQ(CmsName(), cms);
    ClientSecurityHolder second;
    EXPECT_EQ(1, TokenLogon(text, second));
    ASSERT_TRUE(second);
    EXPECT_EQ(u"101", second->GetUserId().str());
}

TEST_F(LogonHandshake, TheAuthenticationObjectIsAskedOnceWhileCached) {
    const unsigned long before = m_control->storeCalls("queryEx3");
    ClientSecurityHolder first, second;
    ASSERT_EQ(1, Logon(kAlice, kAlicePassword, first));
    const unsigned long once = m_control->storeCalls("queryEx3");
    // The first logon must really ask the store; without this check the equality below would also
    // hold if no logon ever did.
    EXPECT_LT(before, once);
    // A different user logs on this time, so the cached object serves the method and not just one
    // user.
    ASSERT_EQ(1, Logon(kBob, kBobPassword, second));
    EXPECT_EQ(once, m_control->storeCalls("queryEx3"));
}

TEST_F(LogonHandshake, ARefusedMethodQueryLeavesTheParametersToTheLogonService) {
    // The store refuses the query (server error 0x1E01): the logon goes on with
    // the parameters the logon service gives.
    m_control->setScript("StoreRuduZadarEx4", SessionTest::Scripted(FakeCms::act_abuse, 0x1E01));
    const unsigned long before = Calls("GetParams");
    ClientSecurityHolder security;
    EXPECT_EQ(1, Logon(kAlice, kAlicePassword, security));
    // The refusal has to be lifted before the next part, which needs a query that succeeds and
    // finds nothing.
    m_control->clearScript("StoreRuduZadarEx4");
    EXPECT_EQ(before + 1, Calls("GetParams"));

    // Without the method's object the method is not supported.
    m_control->clearStore();
    Offer(4);
    // A refused query is tolerated, but one that is answered without an object ends the logon.
    EXPECT_EQ(std::make_pair(kLogonFailure, 46702u), Failure([&] { Logon(kAlice, kAlicePassword, security); }));
    // Undoes the clearStore above, so that the method's object is there again for the next logon.
    SeedMethodObject(false);
}

TEST_F(LogonHandshake, AMethodNameEntersTheQueryAsOneLiteral) {
    // Each quote in the name is doubled, so x' OR '1'='1 stays inside a single literal and cannot
    // add a condition of its own.
    EXPECT_EQ(u"SELECT SI_UPDATE_DB_CREDENTIAL FROM CI_SYSTEMOBJECTS WHERE SI_PARENTID = 26 AND SI_NAME = "
              u"'x'' OR ''1''=''1'",
              IntProxyFactory_impl::AuthenticationQuery(u"x' OR '1'='1", nullptr, false).str());
    // Without a parameter list the flag decides what is selected: true asks for all properties,
    // false only for SI_UPDATE_DB_CREDENTIAL. With a list, as below, the named parameters are
    // selected and that property is added after them.
    EXPECT_EQ(u"SELECT * FROM CI_SYSTEMOBJECTS WHERE SI_PARENTID = 26 AND SI_NAME = 'secMeridor'",
              IntProxyFactory_impl::AuthenticationQuery(u"secMeridor", nullptr, true).str());
    char16_t domain[] = u"Domain";
    ParasSeqNode node{domain, 1, nullptr, nullptr};
    EXPECT_EQ(u"SELECT Domain, SI_UPDATE_DB_CREDENTIAL FROM CI_SYSTEMOBJECTS WHERE SI_PARENTID = 26 AND "
              u"SI_NAME = 'm'",
              IntProxyFactory_impl::AuthenticationQuery(u"m", &node, true).str());
}

TEST_F(LogonHandshake, NoSecretReachesATrace) {
    m_control->setLogonScript(LogonScript(2));
    std::vector<std::string> lines;
    {
        SessionTest::LogCapture capture;
        ClientSecurityHolder security;
        ASSERT_EQ(1, Logon(kAlice, kAlicePassword, security));
        ClientSecurityHolder viaToken;
        ASSERT_EQ(1, TokenLogon(SessionTest::kBobToken, viaToken));
        viaToken->ExplicitLogoff();
        lines = capture.Lines();
    }
    // Guards the loop below, which would pass without checking anything if no line had been
    // captured.
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // The first two entries are alice's password and bob's token, exactly as the two logons
        // above send them.
        for (const char* secret : {"Sesame-17", "bob-token-5", "CH1-", "CH2-", "HELLO"})
            EXPECT_EQ(std::string::npos, line.find(secret)) << line;
        EXPECT_EQ(std::string::npos, line.find("ab]")) << line;  // the handle's letters are masked
    }
}

}  // namespace
