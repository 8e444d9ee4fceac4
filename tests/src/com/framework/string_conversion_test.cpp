// Narrow and wide C strings to the library's wide string.
#include "string_conversion.h"

#include <gtest/gtest.h>

#include "comrt/comrt.h"

namespace {

using Kestrel400::SWCharString;

TEST(StringConversion, NarrowText) {
    struct Case {
        const char* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"Logon", u"Logon"},
        {"", u""},
        {nullptr, u""},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         u"Gr\u00FC\u00DFe"},                 // UTF-8
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the BMP: a surrogate pair
        {"bad \xFF byte", u"?"},              // not UTF-8: the whole result is "?"
        {"cut \xC3", u"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(ConvertAnsiToSWCharString(c.text), SWCharString(c.expected));
        EXPECT_EQ(AnsiToSWCharString(c.text), SWCharString(c.expected));
    }
}

TEST(StringConversion, WideTextAndBSTR) {
    EXPECT_EQ(WideToSWCharString(nullptr), SWCharString());
    EXPECT_EQ(WideToSWCharString(u"Session"), SWCharString(u"Session"));
    BSTR empty = SysAllocString(u"");
    EXPECT_EQ(WideToSWCharString(empty), SWCharString());
    SysFreeString(empty);
    BSTR text = SysAllocStringLen(u"ab\0cd", 5);  // a BSTR is read up to its first NUL
    EXPECT_EQ(WideToSWCharString(text), SWCharString(u"ab"));
    SysFreeString(text);
}

}  // namespace
