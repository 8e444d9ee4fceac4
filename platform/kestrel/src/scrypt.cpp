// The keyed string cipher: PBKDF2-HMAC-SHA256 and AES-256-GCM of libcrypto.
#include "kestrel/scrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "kestrel/swcharstring_conv.h"

namespace Kestrel400 {
namespace {

constexpr size_t kSaltSize = 16;
constexpr size_t kIvSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
// A token is this prefix, the decimal iteration count, "$", then Base64 of salt, IV, ciphertext
// and tag in that order. Both encrypt and decrypt depend on that layout.
const char kPrefix[] = "sc1$";

typedef std::vector<uint8_t> Bytes;

// Wipes its bytes when it goes.
struct SecretBytes {
    uint8_t data[kKeySize] = {};
    ~SecretBytes() { OPENSSL_cleanse(data, sizeof data); }
};

std::string Base64Encode(const Bytes& in) {
    // The extra byte takes the NUL that EVP_EncodeBlock writes after the text. For 20 bytes of
    // input the buffer has 29 bytes and n is 28, so the resize cuts the NUL off.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), static_cast<int>(in.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

bool Base64Decode(const std::string& in, Bytes& out) {
    // Refusing empty input also keeps the look at the last two characters below within bounds.
    if (in.empty() || in.size() % 4 != 0) return false;
    for (char c : in) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/' || c == '=';
        if (!ok) return false;
    }
    size_t padding = 0;
    if (in[in.size() - 1] == '=') ++padding;
    if (in[in.size() - 2] == '=') ++padding;
    // A '=' may stand only in the trailing padding. "AB==" passes, since the first one is at 2 and
    // 4 - 2 is 2; "A=B=" fails, since 1 is less than 4 - 1. Without any '=', find gives npos,
    // which is never less.
    if (in.find('=') < in.size() - padding) return false;
    out.assign(in.size() / 4 * 3, 0);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(in.data()),
                                  static_cast<int>(in.size()));
    if (n < 0 || static_cast<size_t>(n) < padding) return false;
    // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" yields 3, of which 1 is real.
    out.resize(static_cast<size_t>(n) - padding);
    // Only the one canonical spelling: unused low bits before the padding must be
    // zero, so that no two texts stand for the same token.
    return Base64Encode(out) == in;
}

bool DeriveKey(const std::string& secret, const uint8_t* salt, unsigned iterations, SecretBytes& key) {
    return PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt,
                             static_cast<int>(kSaltSize), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(kKeySize), key.data) == 1;
}

// Derived keys by secret, salt and iteration count, so that the derivation,
// whose cost is what protects a guessable secret, is paid once per salt and
// not once per token. The secret is held as its SHA-256 fingerprint only.
// Bounded: the least recently used entry goes (and is wiped) first.
class DerivedKeyCache {
  public:
    explicit DerivedKeyCache(size_t capacity) : m_capacity(capacity) {}

    // The key, derived on the first use of its secret, salt and count.
    bool Get(const std::string& secret, const uint8_t* salt, unsigned iterations, SecretBytes& key) {
        SecretBytes fingerprint;
        SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), fingerprint.data);
        {
            // The lock covers the search and the copy, because another thread may reorder or drop
            // entries as soon as it is released.
            std::lock_guard<std::mutex> hold(m_lock);
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->iterations != iterations || CRYPTO_memcmp(it->salt, salt, kSaltSize) != 0 ||
                    CRYPTO_memcmp(it->fingerprint.data, fingerprint.data, kKeySize) != 0)
                    continue;
                // Moves the node to the front without copying it, which keeps the list in order of
                // use and the least recently used entry at the back.
                m_entries.splice(m_entries.begin(), m_entries, it);
                std::memcpy(key.data, it->key.data, kKeySize);
                return true;
            }
        }
        // Derived outside the lock: other secrets and salts need not wait.
        if (!DeriveKey(secret, salt, iterations, key)) return false;
        // Two threads that miss on the same key together both derive it and both add an entry.
        // Searches then take the first one found, and the other ages out.
        std::lock_guard<std::mutex> hold(m_lock);
        m_entries.emplace_front();
        Entry& entry = m_entries.front();
        std::memcpy(entry.fingerprint.data, fingerprint.data, kKeySize);
        std::memcpy(entry.salt, salt, kSaltSize);
        entry.iterations = iterations;
        std::memcpy(entry.key.data, key.data, kKeySize);
        while (m_entries.size() > m_capacity) m_entries.pop_back();
        return true;
    }

  private:
    struct Entry {
        SecretBytes fingerprint;
        uint8_t salt[kSaltSize] = {};
        unsigned iterations = 0;
        SecretBytes key;
    };
    std::mutex m_lock;
    std::list<Entry> m_entries;
    const size_t m_capacity;
};

// The keys of the tokens this process makes: one per secret and count.
DerivedKeyCache& SealingKeys() {
    static DerivedKeyCache* cache = new DerivedKeyCache(8);
    return *cache;
}
// The keys of the tokens this process opens: one per sender's salt.
DerivedKeyCache& OpeningKeys() {
    // Kept apart from the sealing cache, so that opening tokens with many different salts cannot
    // push out the keys this process seals with. A 65th distinct key drops the one unused for
    // longest.
    static DerivedKeyCache* cache = new DerivedKeyCache(64);
    return *cache;
}

// The salt of every token this process makes, drawn once. The salt keeps a
// derivation from serving more than one process; the fresh IV of each token
// keeps its tokens apart.
bool ProcessSalt(uint8_t* salt) {
    static std::mutex lock;
    static uint8_t value[kSaltSize];
    static bool drawn = false;
    std::lock_guard<std::mutex> hold(lock);
    // A failed draw leaves the flag false, so the next call tries again instead of handing out an
    // unset salt.
    if (!drawn) drawn = RAND_bytes(value, static_cast<int>(kSaltSize)) == 1;
    if (drawn) std::memcpy(salt, value, kSaltSize);
    return drawn;
}

std::string Header(unsigned iterations) { return std::string(kPrefix) + std::to_string(iterations) + "$"; }

typedef std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> CipherCtx;

}  // namespace

SCryptKey& SCryptKey::operator=(const SCryptKey& other) {
    // Without this test, assigning a key to itself would wipe the secret before it is copied.
    if (this != &other) {
        clear();
        m_secret = other.m_secret;
        m_valid = other.m_valid;
    }
    return *this;
}

SCryptKey::~SCryptKey() { clear(); }

void SCryptKey::clear() {
    // Must come before the string's own clear, which resets the length but does not overwrite the
    // characters.
    if (!m_secret.empty()) OPENSSL_cleanse(m_secret.data(), m_secret.size());
    m_secret.clear();
    m_valid = false;
}

bool SCrypt::makeKey(const SWCharString& secret, SCryptKey& key) const {
    // Cleared before the check, so a refused secret leaves the key invalid rather than holding its
    // former value.
    key.clear();
    if (secret.isEmpty()) return false;
    key.m_secret = secret.toUTF8();
    key.m_valid = true;
    return true;
}

bool SCrypt::encrypt(const SWCharString& text, const SCryptKey& key, SWCharString& out) const {
    return encrypt(text, key, kIterations, out);
}

bool SCrypt::encrypt(const SWCharString& text, const SCryptKey& key, unsigned iterations,
                     SWCharString& out) const {
    out.clear();
    // These are the same limits that decrypt applies, so no token is made with a count that
    // decrypt would refuse.
    if (!key.isValid() || iterations < kMinIterations || iterations > kMaxIterations) return false;
    const std::string plain = text.toUTF8();
    // Goes into the cipher as additional authenticated data: it stays readable, but the tag covers
    // it, so a token whose prefix or count was changed does not open.
    const std::string header = Header(iterations);

    // One buffer holds all four parts, and the pointers below lead into it, so it must not be
    // resized after this. A text of 5 bytes needs 16 + 12 + 5 + 16 = 49 bytes, which become 68
    // Base64 characters.
    Bytes blob(kSaltSize + kIvSize + plain.size() + kTagSize);
    uint8_t* salt = blob.data();
    uint8_t* iv = salt + kSaltSize;
    uint8_t* body = iv + kIvSize;
    uint8_t* tag = body + plain.size();
    // The IV must be new for each token, because all tokens of this process with the same secret
    // and count share one key, and GCM loses its protection when an IV repeats under a key.
    if (!ProcessSalt(salt) || RAND_bytes(iv, static_cast<int>(kIvSize)) != 1) return false;

    SecretBytes derived;
    if (!SealingKeys().Get(key.m_secret, salt, iterations, derived)) return false;

    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    // The order is fixed: choose the cipher, set the IV length, then give key and IV. The update
    // with a null output feeds the header as authenticated data and must precede the text.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, derived.data, iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const uint8_t*>(header.data()),
                          static_cast<int>(header.size())) != 1)
        return false;
    // An empty text skips this step and still gives a full token, whose tag covers the header
    // alone.
    if (!plain.empty() &&
        EVP_EncryptUpdate(ctx.get(), body, &n, reinterpret_cast<const uint8_t*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return false;
    // The tag exists only after the final call, which writes no further bytes in GCM.
    if (EVP_EncryptFinal_ex(ctx.get(), body + plain.size(), &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1)
        return false;

    out = SWCharString(header + Base64Encode(blob));
    return true;
}

bool SCrypt::decrypt(const SWCharString& token, const SCryptKey& key, SWCharString& out) const {
    // The result is assigned only on the last step, so every failure after this leaves it empty.
    out.clear();
    if (!key.isValid()) return false;
    std::string text;
    if (!token.copyTo(text) || text.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return false;
    const size_t dollar = text.find('$', sizeof kPrefix - 1);
    if (dollar == std::string::npos) return false;
    unsigned iterations = 0;
    // The range check comes before the key derivation, so the count in a token cannot demand more
    // work than kMaxIterations.
    if (!SWCharStringConv::FromString(
            SWCharString(text.substr(sizeof kPrefix - 1, dollar - (sizeof kPrefix - 1))), iterations) ||
        iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    const std::string header = text.substr(0, dollar + 1);
    if (header != Header(iterations)) return false;  // one spelling of the count only

    Bytes blob;
    // The minimum of 44 bytes keeps the subtraction for bodySize from wrapping; exactly 44 means
    // an empty text.
    if (!Base64Decode(text.substr(dollar + 1), blob) || blob.size() < kSaltSize + kIvSize + kTagSize)
        return false;
    const uint8_t* salt = blob.data();
    const uint8_t* iv = salt + kSaltSize;
    const uint8_t* body = iv + kIvSize;
    const size_t bodySize = blob.size() - kSaltSize - kIvSize - kTagSize;
    const uint8_t* tag = body + bodySize;

    SecretBytes derived;
    if (!OpeningKeys().Get(key.m_secret, salt, iterations, derived)) return false;

    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string plain(bodySize, '\0');
    int n = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, derived.data, iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const uint8_t*>(header.data()),
                          static_cast<int>(header.size())) != 1)
        return false;
    // What this writes is not yet authenticated and must not leave the function before the final
    // call succeeds.
    if (bodySize && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()), &n, body,
                                      static_cast<int>(bodySize)) != 1)
        return false;
    // The expected tag has to be set before the final call, which does the comparison.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                            const_cast<uint8_t*>(tag)) != 1)
        return false;
    uint8_t last[16];
    // Fails when key, header, salt, IV, body or tag do not belong together; the unverified text is
    // wiped before returning.
    if (EVP_DecryptFinal_ex(ctx.get(), last, &n) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return false;
    }
    // Converted into a separate string, so the plain bytes are wiped whether or not the conversion
    // succeeds.
    SWCharString result;
    const bool ok = result.copyFrom(std::string_view(plain));
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!ok) return false;
    out = result;
    return true;
}

}  // namespace Kestrel400
