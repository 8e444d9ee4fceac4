// Logon tokens: joining and splitting token strings, and asking the fake CMS
// for tokens and releasing them on the newer (session extension) and the
// older path, with the buffer limits, the validity counts and the invalid
// tokens that never reach the CMS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "fake_session_suite.h"
#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "session/logon_token.h"
#include "session_test_support.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;

TEST(LogonTokenText, MakeAndSplit) {
    struct Case {
        const char16_t* token;
        const char16_t* name;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"cms@abc", u"cms", u"abc"},
        {u"cms.example:6400@abc:def@x", u"cms.example:6400", u"abc:def@x"},  // port kept; first "@" splits
        {u"cms:abc", u"cms", u"abc"},                                         // older separator
        {u"cms:6400:abc", u"cms", u"6400:abc"},
        {u"abc", u"", u"abc"},
        {u"@abc", u"", u"abc"},
        {u"cms@", u"cms", u""},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        SWCharString name = u"stale", text = u"stale";
        IntLogonToken_impl::SplitLogonToken(c.token, name, text);
        EXPECT_EQ(SWCharString(c.name), name) << SWCharString(c.token).toUTF8();
        EXPECT_EQ(SWCharString(c.text), text) << SWCharString(c.token).toUTF8();
    }
    // What MakeLogonToken joins splits back, a CMS name with a port included.
    for (const char16_t* name : {u"cms", u"cms.example:6400", u"[::1]:6400"}) {
        for (const char16_t* text : {u"abc", u"a:b", u""}) {
            SWCharString splitName, splitText;
            IntLogonToken_impl::SplitLogonToken(IntLogonToken_impl::MakeLogonToken(name, text), splitName, splitText);
            EXPECT_EQ(SWCharString(name), splitName);
            EXPECT_EQ(SWCharString(text), splitText);
        }
    }
    EXPECT_EQ(SWCharString(u"cms@"), IntLogonToken_impl::MakeLogonToken(u"cms", u""));
}

TEST(LogonTokenText, ValidityDaysBecomeMinutesWithoutWrapping) {
    EXPECT_EQ(0u, IntLogonToken_impl::ValidityMinutes(0));
    EXPECT_EQ(2880u, IntLogonToken_impl::ValidityMinutes(2));
    EXPECT_EQ(2982616u * 1440u, IntLogonToken_impl::ValidityMinutes(2982616));
    EXPECT_EQ(std::numeric_limits<CORBA::ULong>::max(), IntLogonToken_impl::ValidityMinutes(2982617));
    EXPECT_EQ(std::numeric_limits<CORBA::ULong>::max(),
              IntLogonToken_impl::ValidityMinutes(std::numeric_limits<int32_t>::max()));
    for (int32_t days : {-1, std::numeric_limits<int32_t>::min()}) {
        try {
            IntLogonToken_impl::ValidityMinutes(days);
            ADD_FAILURE() << days;
        } catch (const GenericClientException& e) {
            EXPECT_EQ(Plxlibhelper400::PLX_E_INVALID_ARGUMENT, e.get_ErrorCode());
            EXPECT_EQ(42503u, e.get_MessageId());
        }
    }
}

class LogonTokenTest : public SessionTest::FakeSessionSuite {
  protected:
    static constexpr int32_t kBuffer = 1024;

    void SetUp() override {
        m_sessionEx = SessionService<PLX_PLXs_SessionEx>();
        ASSERT_FALSE(CORBA::is_nil(m_sessionEx));
        m_owner = Kestrel400::CSmartRefCountPtr<Kestrel400::CRefCount>(new Kestrel400::CRefCount);
        m_withEx = Make(true);
        m_older = Make(false);
        m_buffer.assign(kBuffer, u'#');
    }
    void TearDown() override { SessionFails(false); }

    static SWCharString Cms() { return SWCharString(s_cms->Address()); }

    Kestrel400::CSmartRefCountPtr<IntLogonToken_impl> Make(bool withExtension) {
        return Kestrel400::CSmartRefCountPtr<IntLogonToken_impl>(new IntLogonToken_impl(
            Cms(), m_sessionEx.in(), withExtension ? m_sessionEx.in() : PLX_PLXs_SessionEx::_nil(), m_owner.get()));
    }

    // A profile string of the fake's session service.
    SWCharString FakeRecord(const char16_t* name) {
        CORBA::WString_var wireName = Broker::NewCorbaWString(name);
        CORBA::WString_var value;
        m_sessionEx->GetSecondaryCredential(wireName.in(), value.out());
        return SWCharString(Broker::FromCorbaWString(value.in()));
    }

    SWCharString Buffer() const { return SWCharString(m_buffer.data()); }

    PLX_PLXs_SessionEx_var m_sessionEx;
    Kestrel400::CSmartRefCountPtr<Kestrel400::CRefCount> m_owner;
    Kestrel400::CSmartRefCountPtr<IntLogonToken_impl> m_withEx, m_older;
    std::vector<char16_t> m_buffer;
};

TEST_F(LogonTokenTest, DaysAreAskedAsMinutesAndTheTokenCarriesTheCmsName) {
    EXPECT_EQ(0, m_withEx->GetLogonToken(u"desk", 2, 5, m_buffer.data(), kBuffer));
    EXPECT_EQ(u"desk/2880/5", FakeRecord(u"fake.tokenRequest"));
    EXPECT_EQ(Cms() + u"@desk", Buffer());

    EXPECT_EQ(0, m_withEx->GetLogonToken(u"desk", std::numeric_limits<int32_t>::max(), 1, m_buffer.data(), kBuffer));
    EXPECT_EQ(u"desk/4294967295/1", FakeRecord(u"fake.tokenRequest"));

    EXPECT_EQ(0, m_withEx->GetLogonTokenEx(u"desk", 90, 3, m_buffer.data(), kBuffer));
    EXPECT_EQ(u"desk/90/3", FakeRecord(u"fake.tokenRequest"));
    EXPECT_EQ(Cms() + u"@desk", Buffer());
}

TEST_F(LogonTokenTest, NegativeValidityIsRefusedWithoutAskingTheCms) {
    EXPECT_EQ(0, m_withEx->GetLogonTokenEx(u"before", 1, 1, m_buffer.data(), kBuffer));
    EXPECT_THROW(m_withEx->GetLogonToken(u"desk", -1, 1, m_buffer.data(), kBuffer), GenericClientException);
    EXPECT_THROW(m_older->GetLogonToken(u"desk", -1, 1, m_buffer.data(), kBuffer), GenericClientException);
    EXPECT_THROW(m_withEx->GetLogonTokenEx(u"desk", -5, 1, m_buffer.data(), kBuffer), GenericClientException);
    EXPECT_EQ(u"before/1/1", FakeRecord(u"fake.tokenRequest"));
}

TEST_F(LogonTokenTest, OlderPathJoinsWithAtSoTheTokenSplitsBack) {
    EXPECT_EQ(0, m_older->GetLogonToken(u"h\u00f6st", 2, 1, m_buffer.data(), kBuffer));
    SWCharString name, text;
    IntLogonToken_impl::SplitLogonToken(Buffer(), name, text);
    EXPECT_EQ(Cms(), name);  // the CMS name carries a port
    EXPECT_EQ(u"h\u00f6st", text);

    EXPECT_EQ(0, m_older->GetV7LogonToken(u"v7", m_buffer.data(), kBuffer));
    EXPECT_EQ(u"v7", Buffer());
}

TEST_F(LogonTokenTest, BufferLimits) {
    const size_t cms = Cms().length();
    auto client = [&](size_t tokenLength) { return SWCharString(tokenLength - cms - 1, u'x'); };
    auto tooSmall = [](auto call) {
        try {
            call();
            return false;
        } catch (const GenericClientException& e) {
            return e.get_ErrorCode() == static_cast<HRESULT>(0x80042A09u) && e.get_MessageId() == 46701u;
        }
    };
    // Newer path: two characters to spare.
    EXPECT_EQ(0, m_withEx->GetLogonTokenEx(client(1022).c_str(), 1, 1, m_buffer.data(), kBuffer));
    EXPECT_EQ(1022u, Buffer().length());
    EXPECT_TRUE(tooSmall([&] { m_withEx->GetLogonTokenEx(client(1023).c_str(), 1, 1, m_buffer.data(), kBuffer); }));
    // Older path: the terminator only.
    EXPECT_EQ(0, m_older->GetLogonToken(client(1023).c_str(), 1, 1, m_buffer.data(), kBuffer));
    EXPECT_EQ(1023u, Buffer().length());
    EXPECT_TRUE(tooSmall([&] { m_older->GetLogonToken(client(1024).c_str(), 1, 1, m_buffer.data(), kBuffer); }));
    EXPECT_EQ(0, m_older->GetV7LogonToken(SWCharString(1023, u'v').c_str(), m_buffer.data(), kBuffer));
    EXPECT_TRUE(tooSmall([&] { m_older->GetV7LogonToken(SWCharString(1024, u'v').c_str(), m_buffer.data(), kBuffer); }));
    EXPECT_TRUE(tooSmall([&] { m_withEx->GetLogonToken(u"desk", 1, 1, m_buffer.data(), 0); }));
}

TEST_F(LogonTokenTest, WithoutTheSessionExtensionMinutesAreNotOffered) {
    const bool asserting = Kestrel400::ShouldAssert();
    Kestrel400::SetShouldAssert(false);
    EXPECT_EQ(-1, m_older->GetLogonTokenEx(u"desk", 1, 1, m_buffer.data(), kBuffer));
    Kestrel400::SetShouldAssert(asserting);
}

TEST_F(LogonTokenTest, ReleaseSendsTheTokenTextOnBothPaths) {
    EXPECT_EQ(0, m_withEx->ReleaseToken((Cms() + u"@one:1").c_str()));
    EXPECT_EQ(u"one:1", FakeRecord(u"fake.releasedToken"));
    EXPECT_EQ(0, m_older->ReleaseToken(u"other.cms@two@2"));
    EXPECT_EQ(u"two@2", FakeRecord(u"fake.releasedToken"));
}

TEST_F(LogonTokenTest, InvalidTokensAreRefusedBeforeTheCmsAndNeverTraced) {
    EXPECT_EQ(0, m_withEx->ReleaseToken(u"cms@before"));
    SessionTest::LogCapture log;
    std::vector<SWCharString> reports;
    auto previous = Kestrel400::SetAssertObserver(
        [&](const Kestrel400::SAssertReport& r) { reports.push_back(r.expression + r.message); });
    setenv("SESSION_LOGGING", "1", 1);
    for (const char16_t* token : {u"cms@", u"secretnoat", u"cms:secret", u""}) {
        for (auto* tokens : {&m_withEx, &m_older}) {
            try {
                (*tokens)->ReleaseToken(token);
                ADD_FAILURE() << SWCharString(token).toUTF8();
            } catch (const GenericClientException& e) {
                EXPECT_EQ(Plxlibhelper400::PLX_E_SESSION_SDK_FAILURE, e.get_ErrorCode());
                EXPECT_EQ(42010u, e.get_MessageId());
                EXPECT_EQ(u"logon token is invalid on the client side.", e.get_Text());
            }
        }
    }
    unsetenv("SESSION_LOGGING");
    Kestrel400::SetAssertObserver(previous);
    EXPECT_EQ(u"before", FakeRecord(u"fake.releasedToken"));
    EXPECT_FALSE(reports.empty());
    for (const SWCharString& report : reports) EXPECT_EQ(SWCharString::npos, report.find(u"secret"));
    EXPECT_FALSE(log.Has("secret"));
}

TEST_F(LogonTokenTest, ServerFailuresArriveMapped) {
    SessionFails(true, 77);
    for (auto* tokens : {&m_withEx, &m_older}) {
        try {
            (*tokens)->GetLogonToken(u"desk", 1, 1, m_buffer.data(), kBuffer);
            ADD_FAILURE();
        } catch (const GenericClientException& e) {
            EXPECT_EQ(static_cast<HRESULT>(0x80040000u + 77), e.get_ErrorCode());
            EXPECT_NE(SWCharString::npos, e.get_Detail().find(u"logon_token.cpp("));
        }
        EXPECT_THROW((*tokens)->ReleaseToken(u"cms@t"), GenericClientException);
    }
}

TEST_F(LogonTokenTest, TheOwnerIsHeldWhileTheTokenObjectLives) {
    EXPECT_EQ(3, m_owner->getCount());
    m_withEx = nullptr;
    m_older = nullptr;
    EXPECT_EQ(1, m_owner->getCount());
}

}  // namespace
