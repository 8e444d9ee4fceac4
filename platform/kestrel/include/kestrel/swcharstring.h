// SWCharString: the library's wide string, a sequence of UTF-16 code units.
//
// Conversions:
// - narrow text is UTF-8; copyFrom reports text that is not valid UTF-8 (the
//   string is then left empty), the narrow constructor puts U+FFFD in place of
//   each invalid sequence;
// - wchar_t text is UTF-32 on this platform: a value above U+FFFF becomes a
//   surrogate pair, every other value one code unit (so lone surrogates are
//   kept as they are); toWide() joins valid pairs again;
// - a BSTR is UTF-16 with its own length (embedded NULs kept) - FromBSTR and
//   AllocSysString.
// Comparison is by code unit; compareNoCase folds letters of the Latin, Greek,
// Cyrillic and Armenian scripts (and the full-width Latin forms) one to one.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comrt/types.h"

namespace Kestrel400 {

class SWCharString {
  public:
    typedef char16_t value_type;
    typedef std::u16string::size_type size_type;
    typedef std::u16string::const_iterator const_iterator;
    static constexpr size_type npos = std::u16string::npos;

    SWCharString() = default;
    SWCharString(const char16_t* text);  // null gives the empty string
    SWCharString(const char16_t* text, size_type length);
    SWCharString(std::u16string_view text) : m_s(text) {}
    SWCharString(const std::u16string& text) : m_s(text) {}
    SWCharString(std::u16string&& text) : m_s(std::move(text)) {}
    SWCharString(size_type count, char16_t unit) : m_s(count, unit) {}
    SWCharString(const wchar_t* text);  // null gives the empty string
    SWCharString(const wchar_t* text, size_type length);
    SWCharString(const std::wstring& text);
    SWCharString(const char* utf8);  // invalid sequences become U+FFFD; null gives ""
    SWCharString(const std::string& utf8);

    // A BSTR with its own length; a null BSTR is the empty string.
    static SWCharString FromBSTR(BSTR bstr);
    // UTF-8 with replacement of invalid sequences (as the narrow constructor).
    static SWCharString FromUTF8(std::string_view utf8);

    // Narrow (UTF-8) text: false, and the string empty, when it is not valid UTF-8.
    bool copyFrom(const char* utf8);
    bool copyFrom(const char* utf8, size_type length);
    bool copyFrom(std::string_view utf8);
    bool copyFrom(const SWCharString& other) {
        m_s = other.m_s;
        return true;
    }

    // UTF-8 text; a lone surrogate becomes U+FFFD.
    std::string toUTF8() const;
    // UTF-8 text; false (and out empty) when the string holds a lone surrogate.
    bool copyTo(std::string& out) const;
    // wchar_t (UTF-32) text: valid surrogate pairs joined, lone surrogates kept.
    std::wstring toWide() const;
    // A new BSTR of the same code units (the caller frees it); null when out of memory.
    BSTR AllocSysString() const;

    const char16_t* c_str() const { return m_s.c_str(); }
    const char16_t* data() const { return m_s.data(); }
    const std::u16string& str() const { return m_s; }
    std::u16string& str() { return m_s; }
    operator std::u16string_view() const { return m_s; }

    size_type length() const { return m_s.length(); }
    size_type size() const { return m_s.size(); }
    size_type GetLength() const { return m_s.length(); }
    bool isEmpty() const { return m_s.empty(); }
    bool empty() const { return m_s.empty(); }
    void clear() { m_s.clear(); }
    void reserve(size_type n) { m_s.reserve(n); }
    void resize(size_type n, char16_t unit = 0) { m_s.resize(n, unit); }

    char16_t operator[](size_type i) const { return m_s[i]; }
    char16_t& operator[](size_type i) { return m_s[i]; }
    char16_t at(size_type i) const { return m_s.at(i); }
    const_iterator begin() const { return m_s.begin(); }
    const_iterator end() const { return m_s.end(); }

    SWCharString& append(const SWCharString& other) {
        m_s.append(other.m_s);
        return *this;
    }
    SWCharString& append(const char16_t* text, size_type length) {
        m_s.append(text, length);
        return *this;
    }
    SWCharString& append(size_type count, char16_t unit) {
        m_s.append(count, unit);
        return *this;
    }
    SWCharString& operator+=(const SWCharString& other) { return append(other); }
    SWCharString& operator+=(const char16_t* text);
    SWCharString& operator+=(const char* utf8);
    SWCharString& operator+=(char16_t unit) {
        m_s.push_back(unit);
        return *this;
    }
    void push_back(char16_t unit) { m_s.push_back(unit); }

    SWCharString substr(size_type pos, size_type count = npos) const;  // pos past the end gives ""
    SWCharString left(size_type count) const { return substr(0, count); }
    SWCharString right(size_type count) const;
    size_type find(const SWCharString& what, size_type pos = 0) const { return m_s.find(what.m_s, pos); }
    size_type find(char16_t unit, size_type pos = 0) const { return m_s.find(unit, pos); }
    size_type rfind(const SWCharString& what, size_type pos = npos) const { return m_s.rfind(what.m_s, pos); }
    size_type rfind(char16_t unit, size_type pos = npos) const { return m_s.rfind(unit, pos); }
    size_type findNoCase(const SWCharString& what, size_type pos = 0) const;
    size_type find_first_of(const SWCharString& units, size_type pos = 0) const {
        return m_s.find_first_of(units.m_s, pos);
    }
    bool startsWith(const SWCharString& prefix) const { return m_s.starts_with(prefix.m_s); }
    bool endsWith(const SWCharString& suffix) const { return m_s.ends_with(suffix.m_s); }
    bool startsWithNoCase(const SWCharString& prefix) const;

    SWCharString& erase(size_type pos, size_type count = npos);
    SWCharString& insert(size_type pos, const SWCharString& what);
    // Replaces every occurrence of what (not empty) by with; answers the count.
    size_type replaceAll(const SWCharString& what, const SWCharString& with);
    // Removes white space (space, tab, CR, LF, VT, FF) at both ends.
    SWCharString& trim();
    SWCharString trimmed() const {
        SWCharString copy(*this);
        return copy.trim();
    }
    // makeLower folds the case (see FoldCase), so that two names equal
    // without regard to case come out the same.
    SWCharString& makeLower();
    SWCharString& makeUpper();
    SWCharString toLower() const {
        SWCharString copy(*this);
        return copy.makeLower();
    }
    SWCharString toUpper() const {
        SWCharString copy(*this);
        return copy.makeUpper();
    }
    // Pieces between separators; empty pieces are kept.
    std::vector<SWCharString> split(char16_t separator) const;

    int compare(const SWCharString& other) const {
        return m_s.compare(other.m_s) < 0 ? -1 : m_s == other.m_s ? 0 : 1;
    }
    int compareNoCase(const SWCharString& other) const;
    bool equalsNoCase(const SWCharString& other) const { return compareNoCase(other) == 0; }

    friend bool operator==(const SWCharString& a, const SWCharString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const SWCharString& a, const char16_t* b) { return a.m_s == (b ? b : u""); }
    friend std::strong_ordering operator<=>(const SWCharString& a, const SWCharString& b) {
        return a.m_s <=> b.m_s;
    }
    friend std::strong_ordering operator<=>(const SWCharString& a, const char16_t* b) {
        return a.m_s <=> std::u16string_view(b ? b : u"");
    }

  protected:
    std::u16string m_s;
};

SWCharString operator+(const SWCharString& a, const SWCharString& b);
SWCharString operator+(const SWCharString& a, const char16_t* b);
SWCharString operator+(const char16_t* a, const SWCharString& b);
SWCharString operator+(const SWCharString& a, char16_t b);

// Unicode's simple case folding and upper-casing, for every script. FoldCase
// is what names compare by (mostly the lower case; Cherokee folds to its
// capitals, as Unicode says); a single code unit that is half of a surrogate
// pair maps to itself, the text forms map the pair's code point. Text keeps
// its length.
char16_t FoldCase(char16_t unit);
char16_t UpperCase(char16_t unit);
void FoldCaseInPlace(std::u16string& text);
void UpperCaseInPlace(std::u16string& text);
// Ordered by the folded code points.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
size_t HashNoCase(std::u16string_view text);

// Code-unit ordering for maps keyed by SWCharString (case-sensitive).
typedef SWCharString SWCharMapString;

}  // namespace Kestrel400

template <>
struct std::hash<Kestrel400::SWCharString> {
    size_t operator()(const Kestrel400::SWCharString& s) const noexcept {
        return std::hash<std::u16string>()(s.str());
    }
};
