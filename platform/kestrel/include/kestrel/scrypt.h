// SCrypt: the library's keyed string cipher.
//
// A key is made from a shared secret (makeKey); encrypt turns a text into a
// printable token that only a holder of the same secret can open (decrypt),
// and any change to the token is detected.
//
// The construction (the party that checks a token must follow it exactly):
// - the secret's UTF-8 bytes are the password of PBKDF2-HMAC-SHA256 with a
//   random 16-byte salt and the iteration count of the token, giving a
//   32-byte key; the salt is drawn once per process, so that a process pays
//   the derivation once per secret, and a party that opens tokens keeps the
//   keys of the last salts it met (a small bounded cache);
// - the text's UTF-8 bytes are sealed with AES-256-GCM under that key, a
//   fresh random 12-byte IV and a 16-byte tag; the token's header (below, up
//   to and including its second "$") is the additional authenticated data;
// - the token is "sc1$" + the iteration count in decimal + "$" + the
//   standard base64 (with padding) of salt | IV | ciphertext | tag.
// Tokens hold only printable ASCII: no blank, tab or line end.
#pragma once

#include <string>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

// The key material of SCrypt; wiped when it goes.
class SCryptKey {
  public:
    SCryptKey() = default;
    SCryptKey(const SCryptKey& other) = default;
    SCryptKey& operator=(const SCryptKey& other);
    ~SCryptKey();

    bool isValid() const { return m_valid; }
    void clear();

  private:
    friend class SCrypt;
    std::string m_secret;
    bool m_valid = false;
};

class SCrypt {
  public:
    // Iterations of the key derivation for new tokens.
    static constexpr unsigned kIterations = 100000;
    // Tokens whose iteration count lies outside these bounds are refused.
    static constexpr unsigned kMinIterations = 1000;
    static constexpr unsigned kMaxIterations = 10000000;

    // The flag is kept for callers written for the platform this came from;
    // there is one cipher.
    explicit SCrypt(bool strong = true) : m_strong(strong) {}

    // False (key left invalid) for an empty secret.
    bool makeKey(const SWCharString& secret, SCryptKey& key) const;
    // False (out empty) for an invalid key or a failure of the cipher.
    bool encrypt(const SWCharString& text, const SCryptKey& key, SWCharString& out) const;
    // False (out empty) for a token that is malformed, was changed, or was
    // made with another secret.
    bool decrypt(const SWCharString& token, const SCryptKey& key, SWCharString& out) const;

    // As encrypt, with the iteration count given (kMinIterations..kMaxIterations).
    bool encrypt(const SWCharString& text, const SCryptKey& key, unsigned iterations,
                 SWCharString& out) const;

    bool isStrong() const { return m_strong; }

  private:
    bool m_strong;
};

}  // namespace Kestrel400
