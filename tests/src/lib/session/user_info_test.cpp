// User information against the fake CMS's session service, with and without
// the user-information bag of the logon: the user's strings (asked once),
// personal objects, password expiry and change, profile strings and secondary
// credentials, locale, time zone and preferred viewing locale, the
// administrative look-ups, buffer limits and the bag under concurrent use.
#include "session/user_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "broker/broker_record.h"
#include "fake_cms_process.h"
#include "fake_session_suite.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::GenericClientException;

// The id is resolved from the property's name at run time, so the tests need no literal for it as
// they do for 197 or 1755.
unsigned int ViewingLocaleId() {
    return Plxlibhelper400::CWireObject::LookupProperty(SWCharString(u"DOCUMENT_KXUserContentLocale"));
}

// The tests read these values back through IntUserInfo_impl: 197 as the name, 1 as the
// description, 273 as the id (12 is answered as #12), 387 as the method, 2034 as the password
// expiry, 1755 as the locale and 503 as the time zone.
CPropWireObjectPtr UserBag() {
    CPropWireObjectPtr bag(new CPropWireObject);
    bag->SetProperty(197, u"alice");
    bag->SetProperty(1, u"from the bag");
    bag->SetProperty(273, u"12");
    bag->SetProperty(387, u"secTest");
    bag->SetProperty(2034, int32_t(30));
    bag->SetProperty(1755, int32_t(1036));
    bag->SetProperty(503, int32_t(7));
    // 2035 is a nested bag with one member per personal object, where 26 is the kind a look-up
    // matches and 2 the id it answers. GetPropertyBag hands out the nested bag itself, so members
    // added through objects end up in the bag returned here.
    bag->AddPropertyBag(2035);
    CPropWireObjectPtr objects;
    bag->GetPropertyBag(2035, objects);
    const std::pair<const char16_t*, int32_t> members[] = {{u"Inbox", 501}, {u"FavoritesFolder", 502}};
    for (const auto& [kind, id] : members) {
        CPropWireObjectPtr member;
        objects->AddMemberBag(&member);
        member->SetProperty(26, kind);
        member->SetProperty(2, id);
    }
    return bag;
}

class UserInfoTest : public SessionTest::FakeSessionSuite {
  protected:
    void SetUp() override {
        m_session = SessionService<PLX_PLXs_Session>();
        ASSERT_FALSE(CORBA::is_nil(m_session));
    }
    // The fake keeps its state from one test to the next, and BagAnswersWithoutAskingTheCms ends
    // with the failure switch on. Without this reset the tests after it would meet a failing
    // service.
    void TearDown() override { SessionFails(false); }

    // A null bag gives an object that has to ask the CMS. A bag that is passed in stays shared
    // with the caller, who can see later writes to it, as the locale test does.
    CSmartRefCountPtr<IntUserInfo_impl> Make(CPropWireObjectPtr bag) {
        return CSmartRefCountPtr<IntUserInfo_impl>(
            new IntUserInfo_impl(m_session.in(), nullptr, std::move(bag)));
    }
    PLX_PLXs_Session_var m_session;
};

// First in the suite: nothing has been stored on the fake yet.
TEST_F(UserInfoTest, WithoutABagUnsetProfileValuesStayUnset) {
    auto info = Make(nullptr);
    // Starting from 99 shows that a status of 3 still overwrites the output, with -1.
    int32_t value = 99;
    EXPECT_EQ(3, info->GetLocale(value));
    EXPECT_EQ(-1, value);
    EXPECT_EQ(3, info->GetTimeZone(value));
    EXPECT_EQ(-1, value);
}

TEST_F(UserInfoTest, BagAnswersWithoutAskingTheCms) {
    auto info = Make(UserBag());
    // From here on the session service fails, so a status of 0 below means that the answer came
    // from the bag.
    SessionFails(true);
    SWCharString name, description, id, method;
    EXPECT_EQ(0, info->GetUserInfoStrings(name, description, id, method));
    EXPECT_EQ(u"alice", name);
    EXPECT_EQ(u"from the bag", description);
    EXPECT_EQ(u"#12", id);
    EXPECT_EQ(u"secTest", method);
    uint32_t expiry = 0;
    EXPECT_EQ(0, info->GetPasswordExpiry(expiry));
    EXPECT_EQ(30u, expiry);
    int32_t value = 0;
    EXPECT_EQ(0, info->GetLocale(value));
    EXPECT_EQ(1036, value);
    EXPECT_EQ(0, info->GetTimeZone(value));
    EXPECT_EQ(7, value);

    // A bag without any properties still counts as a bag: the call succeeds while the service
    // fails, and the id is reduced to its # prefix.
    CPropWireObjectPtr noId(new CPropWireObject);
    EXPECT_EQ(0, Make(noId)->GetUserInfoStrings(name, description, id, method));
    EXPECT_EQ(u"#", id);
    EXPECT_EQ(u"", name);
}

TEST_F(UserInfoTest, PersonalObjectsMatchTheKindIgnoringCase) {
    auto info = Make(UserBag());
    int32_t id = 0;
    EXPECT_EQ(0, info->GetPersonalObjectID(u"favoritesfolder", id));
    EXPECT_EQ(502, id);
    // An unknown kind resets the output as well: id still holds 502 from the look-up before and
    // must become -1.
    EXPECT_EQ(3, info->GetPersonalObjectID(u"Outbox", id));
    EXPECT_EQ(-1, id);
    EXPECT_EQ(3, Make(nullptr)->GetPersonalObjectID(u"Inbox", id));
    // A 2035 property of the wrong type, a string here, is answered like a kind that is not found,
    // without an exception.
    CPropWireObjectPtr flat(new CPropWireObject);
    flat->SetProperty(2035, u"not a bag");
    EXPECT_EQ(3, Make(flat)->GetPersonalObjectID(u"Inbox", id));
    EXPECT_EQ(-1, id);
}

TEST_F(UserInfoTest, WithoutABagTheUserIsAskedOnce) {
    auto info = Make(nullptr);
    std::vector<char16_t> name(64), description(64), id(64), method(64);
    EXPECT_EQ(0,
              info->GetUserInfo(name.data(), 64, description.data(), 64, id.data(), 64, method.data(), 64));
    EXPECT_EQ(u"Administrator", SWCharString(name.data()));
    EXPECT_EQ(u"12", SWCharString(id.data()));
    // The first call has left the user's strings in info, so the second one succeeds although the
    // service now fails. The buffer and the string variant share what was kept.
    SessionFails(true);
    SWCharString n, d, i, m;
    EXPECT_EQ(0, info->GetUserInfoStrings(n, d, i, m));
    EXPECT_EQ(u"secMeridor", m);
    // A fresh object does ask, and the server's failure arrives mapped.
    EXPECT_THROW(Make(nullptr)->GetUserInfoStrings(n, d, i, m), GenericClientException);
    SessionFails(false);
    // With the service answering again, the id's buffer is what makes this throw: 12 needs three
    // places with its terminator, and the limit given is 2.
    EXPECT_THROW(info->GetUserInfo(name.data(), 64, description.data(), 64, id.data(), 2, method.data(), 64),
                 GenericClientException);
}

TEST_F(UserInfoTest, PasswordExpiryAndChangeGoToTheCms) {
    auto info = Make(nullptr);
    uint32_t expiry = 0;
    EXPECT_EQ(1, info->GetPasswordExpiry(expiry));  // the fake answers S_GRANTED
    // The expiry is filled in although the status is 1 rather than 0.
    EXPECT_EQ(42u, expiry);
    EXPECT_EQ(2, info->ChangePassword(u"old", u"new"));  // and denies the change
}

TEST_F(UserInfoTest, LocaleAndTimeZoneAreKeptOnTheCmsAndInTheBag) {
    auto bag = UserBag();
    auto withBag = Make(bag);
    // A setter writes to two places. The bag is read directly below for the locale, and an object
    // without a bag then gets 1031 and -5 from the CMS. Both values stay on the fake, which is why
    // the test of unset values has to run before this one.
    EXPECT_EQ(0, withBag->SetLocale(1031));
    EXPECT_EQ(0, withBag->SetTimeZone(-5));
    int32_t value = 0;
    EXPECT_TRUE(bag->GetPropLong(1755, value));
    EXPECT_EQ(1031, value);
    auto without = Make(nullptr);
    EXPECT_EQ(0, without->GetLocale(value));
    EXPECT_EQ(1031, value);
    EXPECT_EQ(0, without->GetTimeZone(value));
    EXPECT_EQ(-5, value);
}

TEST_F(UserInfoTest, SecondaryCredentialsAreProfileStringsWithTheirPrefix) {
    auto info = Make(nullptr);
    EXPECT_EQ(0, info->SetSecondaryCredential(SWCharString(u"db"), SWCharString(u"s3cret")));
    SWCharString value;
    // The credential db is an ordinary profile string under the prefixed name, so the general
    // getter finds it too.
    EXPECT_EQ(0, info->GetProfileString(u"__VM2CRED_db", value));
    EXPECT_EQ(u"s3cret", value);
    // The secret has six characters, so seven places are the smallest buffer that holds it with
    // its terminator; a limit of 6 throws.
    std::vector<char16_t> buffer(7);
    EXPECT_EQ(0, info->GetSecondaryCredential(u"db", buffer.data(), 7));
    EXPECT_EQ(u"s3cret", SWCharString(buffer.data()));
    EXPECT_THROW(info->GetSecondaryCredential(u"db", buffer.data(), 6), GenericClientException);
    // A credential that was never stored is reported by status 3, not by an exception.
    EXPECT_EQ(3, info->GetSecondaryCredential(u"none", buffer.data(), 7));
}

TEST_F(UserInfoTest, PreferredViewingLocale) {
    auto bag = UserBag();
    auto info = Make(bag);
    // The stored profile string leads to two results: the number from GetPreferredViewingLocale
    // and the text that FillUserPreferences writes. Their spelling can differ: de_DE is filled in
    // as de-DE, while kok_IN keeps its underscore.
    struct Case {
        const char16_t* stored;
        int32_t lcid;
        const char16_t* filled;
    };
    const Case cases[] = {{u"kok_IN", 1111, u"kok_IN"}, {u"", 1024, u""}, {u"de_DE", 1031, u"de-DE"}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, info->SetProfileStringFromStrings(u"DOCUMENT_KXUserContentLocale", c.stored));
        int32_t lcid = 0;
        EXPECT_EQ(0, info->GetPreferredViewingLocale(lcid));
        EXPECT_EQ(c.lcid, lcid);
        CPropWireObjectPtr target(new CPropWireObject);
        info->FillUserPreferences(target);
        // The stale start value makes sure that the text compared below was really read from the
        // target.
        SWCharString filled = u"stale";
        EXPECT_TRUE(target->GetPropString(ViewingLocaleId(), filled));
        EXPECT_EQ(SWCharString(c.filled), filled);
        int32_t value = 0;
        // The target started without properties, so FillUserPreferences must also have supplied
        // the locale and the time zone.
        EXPECT_TRUE(target->GetPropLong(1755, value));
        EXPECT_TRUE(target->GetPropLong(503, value));
    }
    // The property is put into the bag first, so that its absence after the removal proves
    // something. The removal has to reach both the bag and the profile string on the CMS, which
    // then still answers with status 0, not 3.
    bag->SetProperty(ViewingLocaleId(), u"de_DE");
    EXPECT_EQ(0, info->RemovePreferredViewingLocale());
    EXPECT_FALSE(bag->IsPresent(ViewingLocaleId()));
    SWCharString stored = u"stale";
    EXPECT_EQ(0, info->GetProfileString(u"DOCUMENT_KXUserContentLocale", stored));
    EXPECT_EQ(u"", stored);
    int32_t lcid = 0;
    EXPECT_EQ(0, IntUserInfo_impl::LocaleNameToLcid(u"en_US", lcid));
    EXPECT_EQ(1033, lcid);
}

TEST_F(UserInfoTest, AdministrativeLookUpsFillTheirBuffers) {
    auto info = Make(nullptr);
    std::vector<char16_t> one(16), two(16);
    EXPECT_EQ(0, info->AdmGetUserId(u"bob", u"secTest", one.data(), 16, two.data(), 16));
    EXPECT_EQ(u"bob", SWCharString(one.data()));  // the fake echoes its arguments
    EXPECT_EQ(u"secTest", SWCharString(two.data()));
    EXPECT_EQ(0, info->AdmGetUserName(u"#7", u"m", one.data(), 16, two.data(), 16));
    EXPECT_EQ(u"#7", SWCharString(one.data()));
    EXPECT_EQ(0, info->AdmValidateGroup(u"admins", u"m", one.data(), 16));
    EXPECT_EQ(u"admins", SWCharString(one.data()));
    // The echoed name has eleven characters and needs twelve places, but only 4 are offered.
    EXPECT_THROW(info->AdmValidateUser(u"a-long-name", u"m", one.data(), 4), GenericClientException);
}

TEST(UserInfoBuffers, CopyStringToBufferKeepsRoomForTheTerminator) {
    std::vector<char16_t> buffer(1024);
    // The limit counts the terminator: 1023 characters fill 1024 places exactly, and one character
    // more is refused.
    IntUserInfo_impl::CopyStringToBuffer(SWCharString(1023, u'a'), buffer.data(), 1024);
    EXPECT_EQ(1023u, SWCharString(buffer.data()).length());
    // A plain try block is used because the code, message id and text of the exception are
    // checked, which EXPECT_THROW alone does not do.
    try {
        IntUserInfo_impl::CopyStringToBuffer(SWCharString(1024, u'a'), buffer.data(), 1024);
        ADD_FAILURE();
    } catch (const GenericClientException& e) {
        EXPECT_EQ(static_cast<HRESULT>(0x80042A09u), e.get_ErrorCode());
        EXPECT_EQ(46701u, e.get_MessageId());
        EXPECT_EQ(u"The buffer is too small.", e.get_Text());
    }
}

TEST(UserInfoBag, ReadersAndWritersShareTheBag) {
    const CPropWireObjectPtr bag = UserBag();
    // The session reference is nil, so the readers depend on the bag for their answers.
    CSmartRefCountPtr<IntUserInfo_impl> info(new IntUserInfo_impl(PLX_PLXs_Session::_nil(), nullptr, bag));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                SWCharString name, description, id, method;
                int32_t value = 0;
                // Threads 1 and 3 write while 0 and 2 read. The writers replace the name and
                // together append 1000 members without a kind to the list that the readers search,
                // and inbox must still be found among them.
                if (t % 2) {
                    bag->SetProperty(197, SWCharString(std::to_string(i)));
                    CPropWireObjectPtr objects;
                    bag->GetPropertyBag(2035, objects);
                    objects->AddMemberBag();
                } else {
                    EXPECT_EQ(0, info->GetUserInfoStrings(name, description, id, method));
                    EXPECT_EQ(0, info->GetPersonalObjectID(u"inbox", value));
                    EXPECT_EQ(0, info->GetLocale(value));
                }
                EXPECT_TRUE(info->GetUserInfoBag());
            }
        });
    // The threads use info and bag by reference, so they must end before these locals do;
    // destroying a std::thread that is still joinable would also terminate the program.
    for (std::thread& t : threads) t.join();
}

}  // namespace
