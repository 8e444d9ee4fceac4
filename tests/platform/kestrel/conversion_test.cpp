/*
 * Pins down number and text conversion at the limits of each integer type, and the step between
 * wide strings and UTF-8. Each parse reports success as a bool and writes its output only when it
 * succeeds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "kestrel/sstring.h"
#include "kestrel/swcharstring_conv.h"

using Kestrel400::SWCharString;
using Conv = Kestrel400::SWCharStringConv;

TEST(SWCharStringConv, NumbersToText) {
    EXPECT_EQ(Conv::ToString(0), u"0");
    EXPECT_EQ(Conv::ToString(-42), u"-42");
    // The magnitude 2147483648 doesn't fit in an int32_t, so negating the value first would
    // overflow.
    EXPECT_EQ(Conv::ToString(INT32_MIN), u"-2147483648");
    EXPECT_EQ(Conv::ToString(UINT32_MAX), u"4294967295");
    EXPECT_EQ(Conv::ToString(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(Conv::ToString(255, 16), u"ff");
    EXPECT_EQ(Conv::ToString(int32_t{-1}, 16), u"ffffffff");  // negative in radix 16: as unsigned
    // A radix of 1 gives an empty string rather than an error.
    EXPECT_EQ(Conv::ToString(5, 1), u"");
    EXPECT_EQ(Conv::ToString(static_cast<const void*>(nullptr)), u"0x0");
    EXPECT_EQ(Conv::ToString(reinterpret_cast<const void*>(uintptr_t{0xABC0})), u"0xabc0");
}

TEST(SWCharStringConv, TextToNumbers) {
    struct Case {
        const char16_t* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {u"123", true, 123},
        {u" 600000 ", true, 600000},
        {u"-7", true, -7},
        {u"+7", true, 7},
        {u"2147483647", true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN},
        {u"2147483648", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u"12a", false, 0},
        {u"1 2", false, 0},
        {u"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // The value -99 appears in no row, so finding it afterwards shows that a failed parse left
        // the output alone.
        int32_t v = -99;
        EXPECT_EQ(Conv::FromString(SWCharString(c.text), v), c.ok) << SWCharString(c.text).toUTF8();
        EXPECT_EQ(v, c.ok ? c.value : -99);
    }
    uint32_t u = 1;
    EXPECT_FALSE(Conv::FromString(SWCharString(u"-1"), u));  // no sign for unsigned types
    EXPECT_TRUE(Conv::FromString(SWCharString(u"4294967295"), u));
    EXPECT_EQ(u, UINT32_MAX);
    EXPECT_FALSE(Conv::FromString(SWCharString(u"4294967296"), u));
    EXPECT_TRUE(Conv::FromString(SWCharString(u"FF"), u, 16));
    EXPECT_EQ(u, 255u);
    // The 1 is a valid octal digit but the 9 is not; the whole text is refused instead of yielding
    // 1.
    EXPECT_FALSE(Conv::FromString(SWCharString(u"19"), u, 8));
}

TEST(SString, ConvertsToAndFromTheWideString) {
    const Kestrel400::SString_t narrow(SWCharString(u"K\u00F8benhavn \U0001F600"));
    // The expected literal is split because the b and e that follow would otherwise be read as
    // more digits of the \xB8 escape.
    EXPECT_EQ(narrow,
              "K\xC3\xB8"
              "benhavn \xF0\x9F\x98\x80");
    SWCharString wide;
    EXPECT_TRUE(narrow.toWide(wide));
    EXPECT_EQ(wide, u"K\u00F8benhavn \U0001F600");
    // The byte 0xFF can't occur in UTF-8. The overload with an output reports it, while the one
    // returning a string puts U+FFFD in its place.
    EXPECT_FALSE(Kestrel400::SString_t("\xFF").toWide(wide));
    EXPECT_EQ(Kestrel400::SString_t("\xFF").toWide(), u"\uFFFD");
}
