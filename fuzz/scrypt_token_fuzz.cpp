// Fuzzes the keyed cipher's token reader. Arbitrary text must be refused
// without fault; an input starting with "=" is instead encrypted (with the
// smallest iteration count), must decrypt to itself, and must be refused once
// any one character of its token is changed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kestrel/scrypt.h"

using Kestrel400::SCrypt;
using Kestrel400::SCryptKey;
using Kestrel400::SWCharString;

namespace {

SCryptKey g_key;

// Tokens with a large iteration count are valid but only slow to refuse;
// they teach the fuzzer nothing.
bool TooSlow(const std::string& text) {
    if (text.compare(0, 4, "sc1$") != 0) return false;
    unsigned long long count = 0;
    for (size_t i = 4; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        count = count * 10 + static_cast<unsigned>(text[i] - '0');
        if (count > 4000) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!SCrypt().makeKey(SWCharString(u"fuzz shared secret"), g_key)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const SCrypt cipher;
    SWCharString out;
    if (!bytes.empty() && bytes[0] == '=') {
        if (size > 256) return 0;
        const SWCharString text = SWCharString::FromUTF8(std::string_view(bytes).substr(1));
        SWCharString token;
        if (!cipher.encrypt(text, g_key, SCrypt::kMinIterations, token)) return 0;  // e.g. a lone surrogate
        if (!cipher.decrypt(token, g_key, out) || out != text) __builtin_trap();
        // One changed character: the position and the new character from the input.
        const size_t at = (size > 1 ? static_cast<uint8_t>(bytes[1]) * 7u + size : size) % token.length();
        SWCharString changed = token;
        changed[at] = changed[at] == u'A' ? u'B' : u'A';
        if (cipher.decrypt(changed, g_key, out) || !out.isEmpty()) __builtin_trap();
        return 0;
    }
    if (TooSlow(bytes)) return 0;
    if (cipher.decrypt(SWCharString::FromUTF8(bytes), g_key, out)) __builtin_trap();  // no forgery
    if (!out.isEmpty()) __builtin_trap();
    return 0;
}
