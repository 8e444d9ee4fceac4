// The wide string class.
#include "kestrel/swcharstring.h"

#include <cwchar>

#include "comrt/bstr.h"
#include "kestrel/utf.h"

namespace Kestrel400 {

// Keeps text as UTF-16 in m_s and carries it to and from UTF-8, wchar_t text and BSTRs, mostly
// through the Utf functions. Construction from UTF-8 is lenient and puts replacement characters
// for malformed bytes, while copyFrom and copyTo are strict and answer false. A null pointer makes
// an empty string in the constructors and adds nothing in the pointer forms of +=. Lengths and
// positions count UTF-16 units, so a character above U+FFFF takes two.
SWCharString::SWCharString(const char16_t* text) {
    if (text) m_s = text;
}

SWCharString::SWCharString(const char16_t* text, size_type length) {
    if (text) m_s.assign(text, length);
}

SWCharString::SWCharString(const wchar_t* text) {
    if (text) Utf::FromUtf32(std::wstring_view(text), m_s);
}

SWCharString::SWCharString(const wchar_t* text, size_type length) {
    if (text) Utf::FromUtf32(std::wstring_view(text, length), m_s);
}

SWCharString::SWCharString(const std::wstring& text) { Utf::FromUtf32(text, m_s); }

SWCharString::SWCharString(const char* utf8) {
    if (utf8) Utf::DecodeUtf8Lenient(utf8, m_s);
}

SWCharString::SWCharString(const std::string& utf8) { Utf::DecodeUtf8Lenient(utf8, m_s); }

SWCharString SWCharString::FromBSTR(BSTR bstr) {
    if (!bstr) return SWCharString();
    // The length comes from the BSTR itself, not from a search for a terminator, so embedded nulls
    // are kept.
    return SWCharString(bstr, SysStringLen(bstr));
}

SWCharString SWCharString::FromUTF8(std::string_view utf8) {
    SWCharString s;
    Utf::DecodeUtf8Lenient(utf8, s.m_s);
    return s;
}

bool SWCharString::copyFrom(const char* utf8) {
    if (!utf8) {
        m_s.clear();
        return true;
    }
    return copyFrom(std::string_view(utf8));
}

bool SWCharString::copyFrom(const char* utf8, size_type length) {
    if (!utf8) {
        m_s.clear();
        // Null with length 0 passes as empty text; null with any other length is a failure, and
        // the string is emptied in both cases.
        return length == 0;
    }
    return copyFrom(std::string_view(utf8, length));
}

bool SWCharString::copyFrom(std::string_view utf8) {
    if (Utf::DecodeUtf8(utf8, m_s)) return true;
    // The strict decoder leaves the units before the bad sequence in m_s, so they are dropped here
    // and a failed copy reads as empty.
    m_s.clear();
    return false;
}

std::string SWCharString::toUTF8() const {
    std::string out;
    Utf::EncodeUtf8Lenient(m_s, out);
    return out;
}

bool SWCharString::copyTo(std::string& out) const { return Utf::EncodeUtf8(m_s, out); }

std::wstring SWCharString::toWide() const {
    std::wstring out;
    Utf::ToUtf32(m_s, out);
    return out;
}

BSTR SWCharString::AllocSysString() const {
    // The new BSTR belongs to the caller, who releases it with SysFreeString.
    return SysAllocStringLen(m_s.data(), static_cast<UINT>(m_s.size()));
}

SWCharString& SWCharString::operator+=(const char16_t* text) {
    if (text) m_s.append(text);
    return *this;
}

SWCharString& SWCharString::operator+=(const char* utf8) { return append(SWCharString(utf8)); }

SWCharString SWCharString::substr(size_type pos, size_type count) const {
    // Answers empty for a start past the end, where the standard substr would throw.
    if (pos >= m_s.size()) return SWCharString();
    return SWCharString(m_s.substr(pos, count));
}

SWCharString SWCharString::right(size_type count) const {
    if (count >= m_s.size()) return *this;
    return SWCharString(m_s.substr(m_s.size() - count));
}

SWCharString::size_type SWCharString::findNoCase(const SWCharString& what, size_type pos) const {
    const size_type n = what.m_s.size();
    if (n > m_s.size()) return npos;
    // Only places where the whole text still fits are tried: two units in a string of five are
    // compared at 0 to 3.
    for (size_type i = pos; i + n <= m_s.size(); ++i)
        if (CompareNoCase(std::u16string_view(m_s).substr(i, n), what.m_s) == 0) return i;
    return npos;
}

bool SWCharString::startsWithNoCase(const SWCharString& prefix) const {
    return prefix.m_s.size() <= m_s.size() &&
           CompareNoCase(std::u16string_view(m_s).substr(0, prefix.m_s.size()), prefix.m_s) == 0;
}

SWCharString& SWCharString::erase(size_type pos, size_type count) {
    if (pos < m_s.size()) m_s.erase(pos, count);
    return *this;
}

SWCharString& SWCharString::insert(size_type pos, const SWCharString& what) {
    // A position past the end is pulled back to the end, so the text is appended instead of insert
    // throwing.
    m_s.insert(pos < m_s.size() ? pos : m_s.size(), what.m_s);
    return *this;
}

SWCharString::size_type SWCharString::replaceAll(const SWCharString& what, const SWCharString& with) {
    // Empty text is found at every position, so the loop below would never finish.
    if (what.isEmpty()) return 0;
    size_type count = 0;
    // The search resumes behind the text just put in, so a replacement that contains the search
    // text is not replaced again: "a" to "aa" in "aba" gives "aabaa" and a count of 2.
    for (size_type pos = m_s.find(what.m_s); pos != npos; pos = m_s.find(what.m_s, pos + with.m_s.size())) {
        m_s.replace(pos, what.m_s.size(), with.m_s);
        ++count;
    }
    return count;
}

namespace {
bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}
}  // namespace

SWCharString& SWCharString::trim() {
    // The kept text is the range from b up to but not including e; when all is blank, b meets e
    // and the result is empty.
    size_type b = 0, e = m_s.size();
    while (b < e && IsSpace(m_s[b])) ++b;
    while (e > b && IsSpace(m_s[e - 1])) --e;
    m_s = m_s.substr(b, e - b);
    return *this;
}

SWCharString& SWCharString::makeLower() {
    FoldCaseInPlace(m_s);
    return *this;
}

SWCharString& SWCharString::makeUpper() {
    UpperCaseInPlace(m_s);
    return *this;
}

std::vector<SWCharString> SWCharString::split(char16_t separator) const {
    std::vector<SWCharString> pieces;
    size_type start = 0;
    for (;;) {
        const size_type pos = m_s.find(separator, start);
        // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty string gives one empty
        // piece.
        pieces.emplace_back(m_s.substr(start, pos == npos ? npos : pos - start));
        if (pos == npos) break;
        // After a trailing separator start equals the length, which substr still accepts, so a
        // last empty piece is added.
        start = pos + 1;
    }
    return pieces;
}

int SWCharString::compareNoCase(const SWCharString& other) const { return CompareNoCase(m_s, other.m_s); }

SWCharString operator+(const SWCharString& a, const SWCharString& b) {
    SWCharString r(a);
    r += b;
    return r;
}
SWCharString operator+(const SWCharString& a, const char16_t* b) {
    SWCharString r(a);
    r += b;
    return r;
}
SWCharString operator+(const char16_t* a, const SWCharString& b) {
    SWCharString r(a);
    r += b;
    return r;
}
SWCharString operator+(const SWCharString& a, char16_t b) {
    SWCharString r(a);
    r += b;
    return r;
}

}  // namespace Kestrel400
