// MD5 through the EVP digest interface of libcrypto.
#include "kestrel/md5.h"

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

namespace Kestrel400 {

// The context is owned by the smart pointer, so each early return below frees it. On false the
// digest must not be used.
bool MD5::FromBytes(const void* data, size_t size, Digest& digest) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx) return false;
    unsigned int length = 0;
    if (EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return false;
    // Empty input skips the update, so a null pointer with size 0 is accepted and gives the MD5 of
    // no bytes.
    if (size && EVP_DigestUpdate(ctx.get(), data, size) != 1) return false;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return false;
    return length == digest.size();
}

bool MD5::FromString(const SWCharString& text, bool utf8, Digest& digest) {
    if (utf8) {
        const std::string bytes = text.toUTF8();
        return FromBytes(bytes.data(), bytes.size(), digest);
    }
    // Without utf8 the hash covers the UTF-16 code units, low byte first on any host and without a
    // terminator: "A" is hashed as 41 00, so the two modes give different digests for the same
    // text.
    std::vector<uint8_t> bytes;
    bytes.reserve(text.length() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return FromBytes(bytes.data(), bytes.size(), digest);
}

SWCharString MD5::DigestToString(const Digest& digest) {
    static const char16_t kHex[] = u"0123456789abcdef";
    SWCharString text;
    text.reserve(digest.size() * 2);
    for (uint8_t b : digest) {
        // High half first, so byte 0x0A becomes "0a" and the leading zero is kept.
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 0x0F]);
    }
    return text;
}

}  // namespace Kestrel400
