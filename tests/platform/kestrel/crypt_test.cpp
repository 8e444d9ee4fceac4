/*
 * Seals text into printable tokens and opens them again, then checks that altered tokens, wrong
 * secrets and bad parameters are refused. A token is the text sc1$, the iteration count, another $
 * and a base64 body holding salt, IV, ciphertext and tag. PeerToken builds the same format
 * directly with OpenSSL, so the opening side is also tested against tokens that the class under
 * test did not make. A key must be made from a secret before anything can be sealed or opened.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestrel/scrypt.h"

using namespace Kestrel400;

namespace {
// A low iteration count keeps the tests fast; the construction is the same.
constexpr unsigned kFast = SCrypt::kMinIterations;

class Cipher : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_crypt.makeKey(u"shared=secret", m_key)); }
    // Checks with EXPECT because the ASSERT macros return without a value and can't be used in a
    // function that returns one.
    SWCharString Seal(const SWCharString& text) {
        SWCharString token;
        EXPECT_TRUE(m_crypt.encrypt(text, m_key, kFast, token));
        return token;
    }
    SCrypt m_crypt{true};
    SCryptKey m_key;
};

// Searching from index 4 skips the $ in sc1$ and finds the one after the iteration count.
// EVP_DecodeBlock counts padding as zero bytes, so a padded body comes out one or two bytes too
// long; a decoding error gives an empty vector.
std::vector<uint8_t> Body(const SWCharString& token) {
    const std::string text = token.toUTF8();
    const std::string base64 = text.substr(text.find('$', 4) + 1);
    std::vector<uint8_t> bytes(base64.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                  static_cast<int>(base64.size()));
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return bytes;
}

// A token as another process would seal it, with a salt of its own, built
// from the documented construction alone.
SWCharString PeerToken(const std::string& secret, uint8_t saltByte, const std::string& text) {
    const std::string header = "sc1$" + std::to_string(kFast) + "$";
    // Salt in bytes 0 to 15, IV in 16 to 27, ciphertext from 28 on, and the 16-byte tag last.
    std::vector<uint8_t> blob(16 + 12 + text.size() + 16);
    for (size_t i = 0; i < 16; ++i) blob[i] = static_cast<uint8_t>(saltByte + i);
    for (size_t i = 16; i < 28; ++i) blob[i] = static_cast<uint8_t>(i);
    uint8_t key[32];
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), blob.data(), 16,
                                static_cast<int>(kFast), EVP_sha256(), 32, key),
              1);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, blob.data() + 16), 1);
    // A null output buffer makes this additional authenticated data: the header is covered by the
    // tag but not encrypted. It has to go in before the text.
    EXPECT_EQ(EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const uint8_t*>(header.data()),
                                static_cast<int>(header.size())),
              1);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, blob.data() + 28, &n, reinterpret_cast<const uint8_t*>(text.data()),
                                static_cast<int>(text.size())),
              1);
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx, blob.data() + 28 + text.size(), &n), 1);
    // The tag exists only once the final call has run. That call writes no bytes in GCM mode, so
    // both can point at the same place.
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, blob.data() + 28 + text.size()), 1);
    EVP_CIPHER_CTX_free(ctx);
    // Leaves room for the terminating null that EVP_EncodeBlock writes but doesn't count; the
    // resize then drops it. A one-character text gives 45 bytes, so 60 characters plus 1.
    std::string base64(4 * ((blob.size() + 2) / 3) + 1, '\0');
    base64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                                      blob.data(), static_cast<int>(blob.size()))));
    return SWCharString(header + base64);
}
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

// The key derivation is paid once per process and secret: every token of the
// process carries the process's salt, and a fresh IV keeps the tokens apart.
TEST_F(Cipher, OneSaltPerProcessFreshIvPerToken) {
    const std::vector<uint8_t> a = Body(Seal(u"same"));
    const std::vector<uint8_t> b = Body(Seal(u"same"));
    SCryptKey other;
    ASSERT_TRUE(m_crypt.makeKey(u"another secret", other));
    SWCharString token;
    ASSERT_TRUE(m_crypt.encrypt(u"same", other, kFast, token));
    const std::vector<uint8_t> c = Body(token);
    ASSERT_EQ(a.size(), b.size());
    // Guards the iterator ranges below, which reach to byte 28.
    ASSERT_GE(a.size(), 28u);
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 16),
              std::vector<uint8_t>(b.begin(), b.begin() + 16));
    // Even a token made under another secret carries the same salt.
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 16),
              std::vector<uint8_t>(c.begin(), c.begin() + 16));
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 16, a.begin() + 28),
              std::vector<uint8_t>(b.begin() + 16, b.begin() + 28));
    EXPECT_NE(a, b);
}

// The opening side keeps derived keys per salt: tokens of many senders (more
// than it keeps) all open, again after their keys were dropped, and a key is
// never taken for another secret's.
TEST_F(Cipher, TokensOfOtherProcessesOpenWhateverTheirSalt) {
    SWCharString out;
    for (int round = 0; round < 2; ++round) {
        // The 70 senders have 70 different salts, as the salt's first byte is the sender's number.
        // The second round meets each of them again.
        for (int sender = 0; sender < 70; ++sender) {
            const std::string text = "digest of sender " + std::to_string(sender);
            ASSERT_TRUE(
                m_crypt.decrypt(PeerToken("shared=secret", static_cast<uint8_t>(sender), text), m_key, out))
                << sender;
            EXPECT_EQ(out.toUTF8(), text);
        }
    }
    SCryptKey other;
    ASSERT_TRUE(m_crypt.makeKey(u"shared=secreT", other));
    // Salt 3 has already been used with the first secret in the loop, so a lookup by salt alone
    // would find the wrong key here.
    EXPECT_FALSE(m_crypt.decrypt(PeerToken("shared=secret", 3, "x"), other, out));
    EXPECT_FALSE(m_crypt.decrypt(PeerToken("shared=secreT", 3, "x"), m_key, out));
    EXPECT_TRUE(m_crypt.decrypt(PeerToken("shared=secreT", 3, "x"), other, out));
}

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
        // Guarantees a different character that is still valid base64. In the last character
        // before the padding, A to B alters only bits that belong to no byte, and such a token
        // must be refused too.
        changed[i] = changed[i] == u'A' ? u'B' : u'A';
        EXPECT_FALSE(m_crypt.decrypt(changed, m_key, out)) << i;
        EXPECT_TRUE(out.isEmpty());
    }
    // The header is authenticated too, and only its one spelling is accepted.
    SWCharString header = token;
    // A count of 1001 is well formed, but it changes both the derived key and the authenticated
    // header.
    header.replaceAll(u"sc1$1000$", u"sc1$1001$");
    EXPECT_FALSE(m_crypt.decrypt(header, m_key, out));
    SWCharString zero = token;
    // The leading zero leaves the number at 1000, so only a check of the spelling can tell the two
    // apart.
    zero.replaceAll(u"sc1$1000$", u"sc1$01000$");
    EXPECT_FALSE(m_crypt.decrypt(zero, m_key, out));

    // Cut, garbage, another secret.
    EXPECT_FALSE(m_crypt.decrypt(token.left(token.length() - 4), m_key, out));
    EXPECT_FALSE(m_crypt.decrypt(u"sc1$1000$", m_key, out));
    EXPECT_FALSE(m_crypt.decrypt(u"not a token", m_key, out));
    // The count is too large for 32 bits and must not wrap round to a usable number.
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
    // Starts out filled, so the check below shows that a failed encrypt empties its output.
    SWCharString out(u"left over");
    EXPECT_FALSE(crypt.encrypt(u"text", key, out));
    EXPECT_TRUE(out.isEmpty());
    ASSERT_TRUE(crypt.makeKey(u"s", key));
    // The key is valid by now, which leaves the count, one below the minimum, as the reason for
    // the refusal.
    EXPECT_FALSE(crypt.encrypt(u"text", key, SCrypt::kMinIterations - 1, out));
}
