// The table of language identifiers and their Windows locale identifiers.
#include "kestrel/slocale.h"

#include <unordered_map>

namespace Kestrel400 {
namespace {

// A row pairs one spelling with its identifier. Several spellings may share an identifier, and row
// order matters in both directions of the lookup.
struct LanguageEntry {
    const char16_t* id;
    LCID lcid;
};

// The first entry of a language is the locale that the bare language gives.
const LanguageEntry kLanguages[] = {
    {u"de-DE", 1031},      {u"de-CH", 2055},      {u"de-AT", 3079},      {u"de-LU", 4103},
    {u"de-LI", 5127},      {u"en-US", 1033},      {u"en-GB", 2057},      {u"en-AU", 3081},
    {u"en-CA", 4105},      {u"en-NZ", 5129},      {u"en-IE", 6153},      {u"en-ZA", 7177},
    {u"en-JM", 8201},      {u"en-029", 9225},     {u"en-VI", 9225},      {u"en-BZ", 10249},
    {u"en-TT", 11273},     {u"en-ZW", 12297},     {u"en-PH", 13321},     {u"fr-FR", 1036},
    {u"fr-BE", 2060},      {u"fr-CA", 3084},      {u"fr-CH", 4108},      {u"fr-LU", 5132},
    {u"fr-MC", 6156},      {u"ja-JP", 1041},      {u"es-ES", 3082},      {u"es-ES_tradnl", 1034},
    {u"es-MX", 2058},      {u"es-GT", 4106},      {u"es-CR", 5130},      {u"es-PA", 6154},
    {u"es-DO", 7178},      {u"es-VE", 8202},      {u"es-CO", 9226},      {u"es-PE", 10250},
    {u"es-AR", 11274},     {u"es-EC", 12298},     {u"es-CL", 13322},     {u"es-UY", 14346},
    {u"es-PY", 15370},     {u"es-BO", 16394},     {u"es-SV", 17418},     {u"es-HN", 18442},
    {u"es-NI", 19466},     {u"es-PR", 20490},     {u"it-IT", 1040},      {u"it-CH", 2064},
    {u"pt-BR", 1046},      {u"pt-PT", 2070},      {u"zh-CN", 2052},      {u"zh-Hans", 2052},
    {u"zh-SG", 4100},      {u"zh-TW", 1028},      {u"zh-Hant", 1028},    {u"zh-HK", 3076},
    {u"zh-MO", 5124},      {u"ko-KR", 1042},      {u"nl-NL", 1043},      {u"nl-BE", 2067},
    {u"sv-SE", 1053},      {u"sv-FI", 2077},      {u"sq-AL", 1052},      {u"af-ZA", 1078},
    {u"ar-SA", 1025},      {u"ar-IQ", 2049},      {u"ar-EG", 3073},      {u"ar-LY", 4097},
    {u"ar-DZ", 5121},      {u"ar-MA", 6145},      {u"ar-TN", 7169},      {u"ar-OM", 8193},
    {u"ar-YE", 9217},      {u"ar-SY", 10241},     {u"ar-JO", 11265},     {u"ar-LB", 12289},
    {u"ar-KW", 13313},     {u"ar-AE", 14337},     {u"ar-BH", 15361},     {u"ar-QA", 16385},
    {u"hy-AM", 1067},      {u"az-AZ", 1068},      {u"az-Latn-AZ", 1068}, {u"eu-ES", 1069},
    {u"be-BY", 1059},      {u"bg-BG", 1026},      {u"bn-IN", 1093},      {u"bs-BA", 5146},
    {u"bs-Latn-BA", 5146}, {u"ca-ES", 1027},      {u"cs-CZ", 1029},      {u"da-DK", 1030},
    {u"el-GR", 1032},      {u"et-EE", 1061},      {u"fo-FO", 1080},      {u"fi-FI", 1035},
    {u"gl-ES", 1110},      {u"gu-IN", 1095},      {u"he-IL", 1037},      {u"hr-HR", 1050},
    {u"hu-HU", 1038},      {u"ka-GE", 1079},      {u"kk-KZ", 1087},      {u"kn-IN", 1099},
    {u"kok-IN", 1111},     {u"lv-LV", 1062},      {u"lt-LT", 1063},      {u"mk-MK", 1071},
    {u"ml-IN", 1100},      {u"mn-MN", 1104},      {u"mr-IN", 1102},      {u"ms-MY", 1086},
    {u"ms-BN", 2110},      {u"mt-MT", 1082},      {u"is-IS", 1039},      {u"nb-NO", 1044},
    {u"no-NO", 1044},      {u"nn-NO", 2068},      {u"se-NO", 1083},      {u"fa-IR", 1065},
    {u"pa-IN", 1094},      {u"pl-PL", 1045},      {u"ro-RO", 1048},      {u"ru-RU", 1049},
    {u"sk-SK", 1051},      {u"sl-SI", 1060},      {u"sr-CS", 2074},      {u"sr-Latn-CS", 2074},
    {u"sr-BA", 6170},      {u"sr-Latn-BA", 6170}, {u"syr-SY", 1114},     {u"ta-IN", 1097},
    {u"th-TH", 1054},      {u"te-IN", 1098},      {u"tr-TR", 1055},      {u"fil-PH", 1124},
    {u"tl-PH", 1124},      {u"tn-ZA", 1074},      {u"uk-UA", 1058},      {u"uz-UZ", 1091},
    {u"uz-Latn-UZ", 1091}, {u"vi-VN", 1066},      {u"cy-GB", 1106},      {u"xh-ZA", 1076},
    {u"zu-ZA", 1077},
};

typedef std::unordered_map<SWCharStringCI, LCID> LanguageMap;

// Built on the first call and never deleted, so lookups keep working while static objects are
// being destroyed. The initialization of a local static runs once even when threads arrive
// together, and the map is only read afterwards, so no lock is needed.
const LanguageMap& Languages() {
    static const LanguageMap* map = [] {
        auto* m = new LanguageMap;
        for (const LanguageEntry& entry : kLanguages) {
            const SWCharStringCI id(entry.id);
            // Each full spelling gets its own key, so "zh-CN" and "zh-Hans" both lead to 2052.
            m->emplace(id, entry.lcid);
            // Only the part before the first dash becomes the bare language: "az-Latn-AZ" gives
            // "az". Since emplace leaves an existing key alone, "de" keeps 1031 from "de-DE" when
            // "de-CH" follows with 2055. Moving a row ahead of the others of its language
            // therefore changes what the bare language means.
            const size_t dash = id.find(u'-');
            if (dash != SWCharString::npos)
                m->emplace(SWCharStringCI(id.left(dash)), entry.lcid);  // first wins
        }
        return m;
    }();
    return *map;
}

}  // namespace

// Searches the table in order, so the first spelling wins where an identifier has several: 1044
// gives "nb-NO", not "no-NO", and 9225 gives "en-029", not "en-VI". Without the region, 1044 gives
// "nb". An unknown identifier gives an empty string.
SWCharString SLocale::LcidToRfc1766(LCID lcid, bool withRegion) {
    for (const LanguageEntry& entry : kLanguages) {
        if (entry.lcid != lcid) continue;
        const SWCharString id(entry.id);
        const size_t dash = id.find(u'-');
        return withRegion || dash == SWCharString::npos ? id : id.left(dash);
    }
    return SWCharString();
}

// Accepts a full identifier or a bare language, but does not fall back from one to the other: "de"
// gives 1031, while "de-BE", which is not in the table, gives kUnknownLCID. A round trip may
// change the spelling: "tl-PH" gives 1124, which LcidToRfc1766 turns into "fil-PH".
LCID SLocale::LanguageIdToLCID(const SWCharStringCI& languageId) {
    const LanguageMap& map = Languages();
    const auto it = map.find(languageId);
    return it == map.end() ? kUnknownLCID : it->second;
}

}  // namespace Kestrel400
