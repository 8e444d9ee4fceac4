/*
 * Fills a buffer from getrandom and writes each byte as two digits, so the text is twice count
 * long.
 */
#include "filerepo/random_text.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

std::string RandomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        // getrandom may deliver fewer bytes than asked, so the rest is requested again.
        const ssize_t n = getrandom(bytes.data() + got, count - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random bytes");
        }
        got += static_cast<std::size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High half first: 0x3F becomes "3f".
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return text;
}
