#include <gtest/gtest.h>

#include <string>

#include "kestrel/scrypt.h"

using namespace Kestrel400;

namespace {
// A low iteration count keeps the tests fast; the construction is the same.
constexpr unsigned kFast = SCrypt::kMinIterations;

class Cipher : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_crypt.makeKey(u"shared=secret", m_key)); }
    SWCharString Seal(const SWCharString& text) {
        SWCharString token;
        EXPECT_TRUE(m_crypt.encrypt(text, m_key, kFast, token));
        return token;
    }
    SCrypt m_crypt{true};
    SCryptKey m_key;
};
}  // namespace

TEST_F(Cipher, RoundTripOfPrintableToken) {
    for (const SWCharString& text : {SWCharString(u""), SWCharString(u"0cc175b9c0f1b6a831c399e269772661"),
                                     SWCharString(u"tab\tline\nend \u00fc\U0001F600")}) {
        const SWCharString token = Seal(text);
        ASSERT_TRUE(token.startsWith(u"sc1$1000$")) << token.toUTF8();
        for (char16_t unit : token) EXPECT_TRUE(unit > 0x20 && unit < 0x7F) << token.toUTF8();
        SWCharString back;
        ASSERT_TRUE(m_crypt.decrypt(token, m_key, back));
        EXPECT_EQ(back, text);
    }
}

TEST_F(Cipher, FreshSaltAndIvEveryTime) { EXPECT_NE(Seal(u"same"), Seal(u"same")); }

TEST_F(Cipher, DefaultIterationCountIsInTheToken) {
    SWCharString token;
    ASSERT_TRUE(m_crypt.encrypt(u"x", m_key, token));
    EXPECT_TRUE(token.startsWith(SWCharString("sc1$" + std::to_string(SCrypt::kIterations) + "$")));
}

TEST_F(Cipher, TamperedOrForeignTokensAreRefused) {
    const SWCharString token = Seal(u"digest text");
    SWCharString out;

    // Every character of the body changed in turn.
    const size_t body = token.find(u'$', 4) + 1;
    for (size_t i = body; i < token.length(); ++i) {
        SWCharString changed = token;
        changed[i] = changed[i] == u'A' ? u'B' : u'A';
        EXPECT_FALSE(m_crypt.decrypt(changed, m_key, out)) << i;
        EXPECT_TRUE(out.isEmpty());
    }
    // The header is authenticated too, and only its one spelling is accepted.
    SWCharString header = token;
    header.replaceAll(u"sc1$1000$", u"sc1$1001$");
    EXPECT_FALSE(m_crypt.decrypt(header, m_key, out));
    SWCharString zero = token;
    zero.replaceAll(u"sc1$1000$", u"sc1$01000$");
    EXPECT_FALSE(m_crypt.decrypt(zero, m_key, out));

    // Cut, garbage, another secret.
    EXPECT_FALSE(m_crypt.decrypt(token.left(token.length() - 4), m_key, out));
    EXPECT_FALSE(m_crypt.decrypt(u"sc1$1000$", m_key, out));
    EXPECT_FALSE(m_crypt.decrypt(u"not a token", m_key, out));
    EXPECT_FALSE(m_crypt.decrypt(u"sc1$99999999999$AAAA", m_key, out));
    SCryptKey other;
    ASSERT_TRUE(m_crypt.makeKey(u"shared=secreT", other));
    EXPECT_FALSE(m_crypt.decrypt(token, other, out));
}

TEST(CipherKey, EmptySecretOrInvalidKeyFails) {
    SCrypt crypt(true);
    SCryptKey key;
    EXPECT_FALSE(crypt.makeKey(u"", key));
    EXPECT_FALSE(key.isValid());
    SWCharString out(u"left over");
    EXPECT_FALSE(crypt.encrypt(u"text", key, out));
    EXPECT_TRUE(out.isEmpty());
    ASSERT_TRUE(crypt.makeKey(u"s", key));
    EXPECT_FALSE(crypt.encrypt(u"text", key, SCrypt::kMinIterations - 1, out));
}
