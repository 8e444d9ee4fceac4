#include "kestrel/md5.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrel400;

namespace {
SWCharString Hex(const SWCharString& text, bool utf8 = true) {
    MD5::Digest digest{};
    EXPECT_TRUE(MD5::FromString(text, utf8, digest));
    return MD5::DigestToString(digest);
}
}  // namespace

TEST(MD5, KnownVectors) {
    // The test suite of the algorithm's definition.
    const struct {
        const char* text;
        const char16_t* digest;
    } cases[] = {
        {"", u"d41d8cd98f00b204e9800998ecf8427e"},
        {"a", u"0cc175b9c0f1b6a831c399e269772661"},
        {"abc", u"900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(SWCharString(c.text)), c.digest) << c.text;
}

TEST(MD5, WideTextAsUtf8OrUtf16) {
    // "ü" is C3 BC in UTF-8 and FC 00 as a little-endian code unit.
    const SWCharString text(u"\u00fc");
    MD5::Digest expected{};
    const unsigned char utf8[] = {0xC3, 0xBC};
    ASSERT_TRUE(MD5::FromBytes(utf8, sizeof utf8, expected));
    EXPECT_EQ(Hex(text, true), MD5::DigestToString(expected));

    const unsigned char utf16[] = {0xFC, 0x00};
    ASSERT_TRUE(MD5::FromBytes(utf16, sizeof utf16, expected));
    EXPECT_EQ(Hex(text, false), MD5::DigestToString(expected));
    EXPECT_NE(Hex(text, true), Hex(text, false));
}
