// SLocale: locale services of the library. LanguageIdToLCID turns a language
// identifier ("de", "en-GB", "zh-TW", "pt-BR", "es-ES_tradnl"; compared
// without regard to case) into its Windows locale identifier. A bare language
// gives the locale of its main country ("en" 1033, "es" 3082, "zh" 2052);
// scripts may be named ("sr-Latn-CS", "zh-Hant"). An unknown identifier
// gives kUnknownLCID. LcidToRfc1766 goes the other way: the identifier of the
// table's first entry for the locale ("en-US" for 1033), or only its language
// ("en") when the region is not wanted; the empty text for an unknown LCID.
#pragma once

#include "comrt/types.h"
#include "kestrel/swcharstring_ci.h"

namespace Kestrel400 {

class SLocale {
  public:
    static constexpr LCID kUnknownLCID = 0;

    static LCID LanguageIdToLCID(const SWCharStringCI& languageId);
    static SWCharString LcidToRfc1766(LCID lcid, bool withRegion);
};

}  // namespace Kestrel400
