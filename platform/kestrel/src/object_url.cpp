/*
 * Turns text of the form class?name=value&name=value into a class name and a list of properties,
 * and back again. Parsing cuts the text at the raw separators first and resolves the % escapes in
 * each piece afterwards, so an escaped separator stays part of its name or value. Writing escapes
 * the same separators, which lets the result be parsed again. Property names are matched without
 * regard to case.
 */
#include "kestrel/object_url.h"

using Kestrel400::SWCharString;

namespace {

bool IsReserved(char16_t unit) { return unit == u'%' || unit == u'?' || unit == u'&' || unit == u'='; }

// The reserved units are all ASCII, so two hexadecimal digits are enough: "a&b" becomes "a%26b".
// The % itself is reserved too, or a literal "%26" in a value would come back as "&".
void AppendEscaped(SWCharString& out, const SWCharString& text) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    for (char16_t unit : text) {
        if (IsReserved(unit)) {
            out += u'%';
            out += kHex[(unit >> 4) & 0xF];
            out += kHex[unit & 0xF];
        } else {
            out += unit;
        }
    }
}

int HexValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    return -1;
}

// The text of [begin, end) with its escapes resolved; false for a broken one.
bool Unescape(const SWCharString& text, size_t begin, size_t end, SWCharString& out) {
    out.clear();
    for (size_t i = begin; i < end; ++i) {
        if (text[i] != u'%') {
            out += text[i];
            continue;
        }
        // An escape needs three units before end, so it cannot borrow digits from the next piece:
        // in "a%2" the % is at 1 and end is 3, which leaves 2 and fails.
        if (end - i < 3) return false;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        // An escape yields one UTF-16 unit from 0 to 255, not a UTF-8 byte: "%E9" is U+00E9.
        out += static_cast<char16_t>(high * 16 + low);
        i += 2;
    }
    return true;
}

}  // namespace

// Parse may fail after storing some parts, so these are cleared and an invalid object holds no
// half-read data.
CObUrl::CObUrl(const SWCharString& text) {
    m_valid = Parse(text);
    if (!m_valid) {
        m_className.clear();
        m_props.clear();
    }
}

bool CObUrl::Parse(const SWCharString& text) {
    const size_t query = text.find(u'?');
    const size_t classEnd = query == SWCharString::npos ? text.length() : query;
    if (!Unescape(text, 0, classEnd, m_className)) return false;
    if (query == SWCharString::npos) return true;
    size_t begin = query + 1;
    // The last piece sets begin to length + 1, which ends the loop. Text that ends in "?" enters
    // once with an empty piece.
    while (begin <= text.length()) {
        size_t end = text.find(u'&', begin);
        if (end == SWCharString::npos) end = text.length();
        // Empty pieces, as in "a=1&&b=2", are skipped and are no error.
        if (end > begin) {
            const size_t equals = text.find(u'=', begin);
            // A "=" beyond end belongs to a later pair, so "a&b=1" is refused. Only the first one
            // splits: "k=a=b" gives k the value "a=b".
            if (equals == SWCharString::npos || equals > end) return false;
            SWCharString name;
            SWCharString value;
            if (!Unescape(text, begin, equals, name) || !Unescape(text, equals + 1, end, value)) return false;
            SetPropString(name, value);
        }
        begin = end + 1;
    }
    return true;
}

void CObUrl::SetPropString(const SWCharString& name, const SWCharString& value) {
    // A repeated name replaces the value but keeps the first spelling and position, so in parsed
    // text the last duplicate wins.
    for (auto& prop : m_props) {
        if (prop.first.equalsNoCase(name)) {
            prop.second = value;
            return;
        }
    }
    m_props.emplace_back(name, value);
}

bool CObUrl::GetPropString(const SWCharString& name, SWCharString& value) const {
    for (const auto& prop : m_props) {
        if (prop.first.equalsNoCase(name)) {
            value = prop.second;
            return true;
        }
    }
    return false;
}

SWCharString CObUrl::MakeURL() const {
    SWCharString out;
    AppendEscaped(out, m_className);
    // The "?" is written even without properties; Parse accepts that form.
    out += u'?';
    for (size_t i = 0; i < m_props.size(); ++i) {
        if (i) out += u'&';
        AppendEscaped(out, m_props[i].first);
        out += u'=';
        AppendEscaped(out, m_props[i].second);
    }
    return out;
}
