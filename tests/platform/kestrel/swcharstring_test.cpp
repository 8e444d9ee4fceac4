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

// Every script folds as Unicode's simple case folding says; text keeps its
// length (a Deseret letter is a surrogate pair in either case).
TEST(SWCharString, CaseFoldingFollowsUnicodeInEveryScript) {
    struct Case {
        const char* script;
        const char16_t *upper, *lower;
    } same[] = {
        {"Georgian Mtavruli", u"\u1C90\u1C91\u1C92", u"\u10D0\u10D1\u10D2"},
        {"Georgian Asomtavruli", u"\u10A0\u10C5", u"\u2D00\u2D25"},
        {"Cherokee", u"\u13A0\u13A1\u13F0", u"\uAB70\uAB71\u13F8"},
        {"Deseret", u"\U00010400\U00010427x", u"\U00010428\U0001044FX"},
        {"Greek final sigma", u"\u03A3\u0391\u03A3", u"\u03C3\u03B1\u03C2"},
        {"Kelvin sign", u"\u212A", u"k"},
        {"Glagolitic", u"\u2C00", u"\u2C30"},
        {"Adlam", u"\U0001E900", u"\U0001E922"},
    };
    for (const Case& c : same) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(SWCharString(c.upper).compareNoCase(c.lower), 0);
        EXPECT_EQ(SWCharStringCI(c.upper), SWCharStringCI(c.lower));
        EXPECT_EQ(std::hash<SWCharStringCI>()(c.upper), std::hash<SWCharStringCI>()(c.lower));
        EXPECT_EQ(SWCharString(c.upper).toLower(), SWCharString(c.lower).toLower());
        EXPECT_EQ(SWCharString(c.upper).toLower().length(), SWCharString(c.upper).length());
    }
    // Folding and upper-casing map the code point of a surrogate pair.
    EXPECT_EQ(SWCharString(u"\U00010400a").toLower(), u"\U00010428a");
    EXPECT_EQ(SWCharString(u"\U00010428a").toUpper(), u"\U00010400A");
    EXPECT_EQ(SWCharString(u"\uAB70\u10D0").toUpper(), u"\u13A0\u1C90");
    EXPECT_EQ(SWCharString(u"\uAB70").toLower(), u"\u13A0") << "Cherokee folds to its capitals";

    struct Different {
        const char16_t *a, *b;
    } different[] = {
        {u"\u10D0", u"\u10D1"},
        {u"\u00DF", u"ss"},  // simple folding: no change of length
        {u"\U00010400", u"\U00010401"},
        {u"\U00010400", u"\xD801"},  // a pair against its lone high half
        {u"i", u"\u0130"},           // dotted capital I has no simple folding
    };
    for (const Different& d : different) {
        EXPECT_NE(SWCharString(d.a).compareNoCase(d.b), 0) << SWCharString(d.a).toUTF8();
        EXPECT_EQ(SWCharString(d.a).compareNoCase(d.b), -SWCharString(d.b).compareNoCase(d.a));
    }
    // A lone surrogate is left as it is, and compares as itself.
    const std::u16string lone{u'A', char16_t(0xDC00), u'b'};
    EXPECT_EQ(SWCharString(lone).toLower(), SWCharString(std::u16string{u'a', char16_t(0xDC00), u'b'}));
    EXPECT_EQ(SWCharString(lone).compareNoCase(std::u16string{u'a', char16_t(0xDC00), u'B'}), 0);
    EXPECT_EQ(Kestrel400::FoldCase(char16_t(0xD801)), char16_t(0xD801));
    EXPECT_EQ(Kestrel400::FoldCase(u'\u1C90'), u'\u10D0');
    EXPECT_EQ(Kestrel400::UpperCase(u'\uAB70'), u'\u13A0');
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
