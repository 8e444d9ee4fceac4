/*
 * Maps scope texts to their stream codes and back; a text without a code becomes 0 and comes back
 * as the empty text.
 */
#include "rights/rights2_records.h"

namespace Rights2Stream {

uint32_t ScopeCodeFromText(const Kestrel400::SWCharString& scope) {
    if (scope.equalsNoCase(u"this")) return 1;
    if (scope.equalsNoCase(u"descendants")) return 2;
    return 0;
}

Kestrel400::SWCharString ScopeTextFromCode(uint32_t code) {
    switch (code) {
        case 1: return u"this";
        case 2: return u"descendants";
        default: return Kestrel400::SWCharString();
    }
}

}  // namespace Rights2Stream
