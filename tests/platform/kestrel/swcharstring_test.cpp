#include "kestrel/swcharstring.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>

#include "comrt/bstr.h"
#include "kestrel/swcharstring_ci.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;

TEST(SWCharString, Utf8RoundTripKeepsEveryPlane) {
    // ASCII, Latin-1, CJK, and a character outside the BMP (a surrogate pair).
    const std::string utf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z";
    SWCharString s;
    ASSERT_TRUE(s.copyFrom(utf8.c_str()));
    EXPECT_EQ(s, SWCharString(u"a\u00E9\u4E2D\U0001F600z"));
    ASSERT_EQ(s.length(), 6u);
    EXPECT_EQ(s[3], 0xD83D);
    EXPECT_EQ(s[4], 0xDE00);
    EXPECT_EQ(s.toUTF8(), utf8);
    std::string back;
    EXPECT_TRUE(s.copyTo(back));
    EXPECT_EQ(back, utf8);
}

TEST(SWCharString, InvalidUtf8IsReported) {
    const char* cases[] = {
        "\x80",              // stray continuation byte
        "\xC3",              // truncated two-byte sequence
        "ab\xE4\xB8",        // truncated three-byte sequence
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",              // never valid
    };
    for (const char* text : cases) {
        SWCharString s(u"previous");
        EXPECT_FALSE(s.copyFrom(text)) << text;
        EXPECT_TRUE(s.isEmpty());
    }
    // The lenient constructor puts U+FFFD in place of each bad sequence.
    EXPECT_EQ(SWCharString("a\xC3"
                           "b"),
              SWCharString(u"a\uFFFDb"));
    EXPECT_EQ(SWCharString("\xE4\xB8"), SWCharString(u"\uFFFD"));
    SWCharString empty;
    EXPECT_TRUE(empty.copyFrom(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(empty.isEmpty());
}

TEST(SWCharString, LoneSurrogatesAreReplacedOrReportedOnTheWayOut) {
    const SWCharString lone(u"x\xD800y", 3);
    EXPECT_EQ(lone.toUTF8(), "x\xEF\xBF\xBDy");
    std::string out = "old";
    EXPECT_FALSE(lone.copyTo(out));
    EXPECT_TRUE(out.empty());
}

TEST(SWCharString, WideTextBecomesUtf16AndBack) {
    const wchar_t wide[] = {L'a', static_cast<wchar_t>(0x1F600), static_cast<wchar_t>(0xDC00), 0};
    const SWCharString s(wide);
    ASSERT_EQ(s.length(), 4u);  // the pair, and the lone low surrogate kept as it is
    EXPECT_EQ(s[1], 0xD83D);
    EXPECT_EQ(s[3], 0xDC00);
    EXPECT_EQ(s.toWide(), std::wstring(wide));
    EXPECT_TRUE(SWCharString(static_cast<const wchar_t*>(nullptr)).isEmpty());
}

TEST(SWCharString, BstrKeepsEmbeddedNulsAndNullIsEmpty) {
    BSTR b = SysAllocStringLen(u"a\0b", 3);
    const SWCharString s = SWCharString::FromBSTR(b);
    SysFreeString(b);
    EXPECT_EQ(s.length(), 3u);
    BSTR copy = s.AllocSysString();
    EXPECT_EQ(SysStringLen(copy), 3u);
    EXPECT_EQ(copy[2], u'b');
    SysFreeString(copy);
    EXPECT_TRUE(SWCharString::FromBSTR(nullptr).isEmpty());
}

TEST(SWCharString, EditingAndSearching) {
    SWCharString s(u"  Host.Domain:6400  ");
    s.trim();
    EXPECT_EQ(s, u"Host.Domain:6400");
    EXPECT_EQ(s.find(u'.'), 4u);
    EXPECT_EQ(s.substr(s.find(u':')), u":6400");
    EXPECT_EQ(s.substr(99), u"");
    EXPECT_EQ(s.left(4), u"Host");
    EXPECT_EQ(s.right(4), u"6400");
    EXPECT_EQ(s.findNoCase(u"DOMAIN"), 5u);
    EXPECT_TRUE(s.startsWithNoCase(u"host"));
    EXPECT_EQ(s + u"/x", u"Host.Domain:6400/x");
    SWCharString r(u"a;b;;c");
    EXPECT_EQ(r.split(u';').size(), 4u);
    EXPECT_EQ(r.replaceAll(u";", u";;"), 3u);
    EXPECT_EQ(r, u"a;;b;;;;c");
}

TEST(SWCharString, CaseFoldingCoversMoreThanAscii) {
    EXPECT_EQ(
        SWCharString(u"\u00C9COLE \u0100 \u0394\u0416").compareNoCase(u"\u00E9cole \u0101 \u03B4\u0436"), 0);
    EXPECT_EQ(SWCharString(u"\u00E9\u017E\u044F").toUpper(), u"\u00C9\u017D\u042F");
    EXPECT_LT(SWCharString(u"abc").compareNoCase(u"ABD"), 0);
    EXPECT_NE(SWCharString(u"abc"), u"ABC");  // plain comparison is by code unit
}

TEST(SWCharStringCI, MapsFindKeysInAnyCase) {
    std::map<SWCharStringCI, int> ordered;
    ordered[u"CMS1.corp:6400"] = 1;
    ordered[u"cms1.CORP:6400"] = 2;  // the same key
    ordered[u"cms2"] = 3;
    EXPECT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered.at(u"Cms1.Corp:6400"), 2);
    EXPECT_EQ(ordered.begin()->first, SWCharString(u"CMS1.corp:6400"));  // keeps the first spelling

    std::unordered_map<SWCharStringCI, int> hashed;
    hashed[u"\u00C9t\u00E9"] = 7;
    EXPECT_EQ(hashed.count(u"\u00E9T\u00C9"), 1u);

    // Against a plain string, on either side, the comparison ignores case.
    const SWCharString plain(u"SECMERIDOR");
    const SWCharStringCI ci(u"secMeridor");
    EXPECT_TRUE(ci == plain);
    EXPECT_TRUE(plain == ci);
    EXPECT_TRUE(ci == u"SecMeridor");
    EXPECT_FALSE(ci < plain || plain < ci);
}
