/*
 * Checks the mapping between language tags and numeric locale identifiers in both directions
 * against literal expected values. The two directions are not exact inverses: several tags can
 * share one number, as "zh" and "zh-CN" share 2052.
 */
#include "kestrel/slocale.h"

#include <gtest/gtest.h>

using namespace Kestrel400;

// Case does not matter, and a bare language takes the number of one region: "de" and "de-DE" both
// give 1031. A tag that finds no match, such as "en_US" or "en-", gives kUnknownLCID.
TEST(SLocale, LanguageIdentifiersToLocaleIdentifiers) {
    const struct {
        const char16_t* id;
        LCID lcid;
    } cases[] = {
        {u"de", 1031},
        {u"de-DE", 1031},
        {u"DE-ch", 2055},
        {u"en", 1033},
        {u"en-US", 1033},
        {u"en-gb", 2057},
        {u"en-029", 9225},
        {u"fr", 1036},
        {u"fr-CA", 3084},
        {u"ja", 1041},
        {u"es", 3082},
        {u"es-ES_tradnl", 1034},
        {u"es-MX", 2058},
        {u"pt", 1046},
        {u"pt-PT", 2070},
        {u"zh", 2052},
        {u"zh-CN", 2052},
        {u"zh-TW", 1028},
        {u"zh-hant", 1028},
        {u"sr-Latn-CS", 2074},
        {u"nb-NO", 1044},
        {u"ar", 1025},
        {u"kok-IN", 1111},
        {u"sv", 1053},
        {u"xx", SLocale::kUnknownLCID},
        {u"", SLocale::kUnknownLCID},
        {u"en_US", SLocale::kUnknownLCID},
        {u"en-", SLocale::kUnknownLCID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SLocale::LanguageIdToLCID(SWCharStringCI(c.id)), c.lcid) << SWCharString(c.id).toUTF8();
}

TEST(SLocale, LocaleIdentifiersToLanguageIdentifiers) {
    // The flag keeps or drops the region: 1033 gives "en-US" or "en".
    EXPECT_EQ(u"en-US", SLocale::LcidToRfc1766(1033, true).str());
    EXPECT_EQ(u"en", SLocale::LcidToRfc1766(1033, false).str());
    EXPECT_EQ(u"en-GB", SLocale::LcidToRfc1766(2057, true).str());
    EXPECT_EQ(u"kok-IN", SLocale::LcidToRfc1766(1111, true).str());
    EXPECT_EQ(u"es-ES_tradnl", SLocale::LcidToRfc1766(1034, true).str());
    EXPECT_EQ(u"", SLocale::LcidToRfc1766(4242, true).str());
    EXPECT_EQ(u"", SLocale::LcidToRfc1766(SLocale::kUnknownLCID, true).str());
}
