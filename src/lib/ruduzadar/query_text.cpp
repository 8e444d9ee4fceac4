/*
 * Checks property names character by character against ASCII ranges and quotes values, so both can
 * be put into query text.
 */
#include "ruduzadar/query_text.h"

using Kestrel400::SWCharString;

namespace {
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

bool IsQueryIdentifier(const SWCharString& name) {
    if (name.isEmpty() || !IsLetter(name[0])) return false;
    for (char16_t c : name) {
        if (!IsLetter(c) && !IsDigit(c)) return false;
    }
    return true;
}

bool IsQueryPropertyName(const SWCharString& name) {
    const SWCharString::size_type dot = name.find(u'.');
    if (dot == SWCharString::npos) return IsQueryIdentifier(name);
    // Splits at the first dot only: in a.b.c the second part is b.c, whose dot fails the
    // identifier check.
    return IsQueryIdentifier(name.left(dot)) && IsQueryIdentifier(name.substr(dot + 1));
}

SWCharString QuoteQueryValue(const SWCharString& value) {
    SWCharString quoted(u"'");
    for (char16_t c : value) {
        quoted.push_back(c);
        // The value it's becomes 'it''s'.
        if (c == u'\'') quoted.push_back(c);
    }
    quoted.push_back(u'\'');
    return quoted;
}
