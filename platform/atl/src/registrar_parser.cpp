// The parser of registration scripts: tokens, replaceable names, and the tree
// of root keys, keys and values.
#include <cstdint>
#include <cstdio>

#include "atl/com_bstr.h"
#include "registrar_script.h"

namespace ATL::registrar {

namespace {

// A number in decimal (std::to_string would bring a unique symbol into the
// module, which would keep it from being unloaded).
std::string Decimal(long long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", n);
    return text;
}

enum class Tok { End, Word, LBrace, RBrace, Equals };

struct Token {
    Tok kind = Tok::End;
    std::u16string text;
    bool quoted = false;
    int line = 1;
    int column = 1;
};

struct ParseError {
    int line;
    int column;
    std::string message;
};

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF; }

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

std::u16string ToUpper(std::u16string s) {
    for (auto& c : s) c = Upper(c);
    return s;
}

bool EqualsNoCase(const std::u16string& a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string Quote(const std::u16string& s) { return "'" + AtlUtf16ToUtf8(s.data(), s.size()) + "'"; }

class Lexer {
  public:
    Lexer(const std::u16string& text, const std::map<std::u16string, std::u16string>& replacements)
        : m_text(text), m_replacements(replacements) {}

    Token Next() {
        SkipSpace();
        Token t;
        t.line = m_line;
        t.column = m_column;
        if (m_pos >= m_text.size()) return t;
        const char16_t c = m_text[m_pos];
        if (c == u'{' && !BracedWordAhead()) {
            Advance();
            t.kind = Tok::LBrace;
        } else if (c == u'}') {
            Advance();
            t.kind = Tok::RBrace;
        } else if (c == u'=') {
            Advance();
            t.kind = Tok::Equals;
        } else if (c == u'\'') {
            t.kind = Tok::Word;
            t.quoted = true;
            ReadQuoted(t);
        } else {
            t.kind = Tok::Word;
            ReadBare(t);
        }
        return t;
    }

  private:
    void Advance() {
        if (m_text[m_pos] == u'\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_pos;
    }
    void SkipSpace() {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos])) Advance();
    }
    // A '{' that starts a word such as {GUID}: a run of at least three
    // characters without blanks that ends with '}'.
    bool BracedWordAhead() const {
        size_t end = m_pos;
        while (end < m_text.size() && !IsSpace(m_text[end]) && m_text[end] != u'=') ++end;
        return end - m_pos >= 3 && m_text[end - 1] == u'}';
    }
    // %NAME% at the current '%': appends the replacement; %% is a '%'.
    void ReadReplacement(std::u16string& out) {
        const int line = m_line, column = m_column;
        Advance();  // '%'
        std::u16string name;
        while (m_pos < m_text.size() && m_text[m_pos] != u'%') {
            if (m_text[m_pos] == u'\n' || m_text[m_pos] == u'\'')
                throw ParseError{line, column, "unterminated replaceable name"};
            name.push_back(m_text[m_pos]);
            Advance();
        }
        if (m_pos >= m_text.size()) throw ParseError{line, column, "unterminated replaceable name"};
        Advance();  // closing '%'
        if (name.empty()) {
            out.push_back(u'%');
            return;
        }
        const auto it = m_replacements.find(ToUpper(name));
        if (it == m_replacements.end())
            throw ParseError{line, column,
                             "unknown replaceable name %" + AtlUtf16ToUtf8(name.data(), name.size()) + "%"};
        out += it->second;
    }
    void ReadQuoted(Token& t) {
        Advance();  // opening quote
        for (;;) {
            if (m_pos >= m_text.size()) throw ParseError{t.line, t.column, "unterminated string"};
            const char16_t c = m_text[m_pos];
            if (c == u'\'') {
                Advance();
                if (m_pos < m_text.size() && m_text[m_pos] == u'\'') {
                    t.text.push_back(u'\'');
                    Advance();
                    continue;
                }
                return;
            }
            if (c == u'%') {
                ReadReplacement(t.text);
                continue;
            }
            t.text.push_back(c);
            Advance();
        }
    }
    void ReadBare(Token& t) {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos];
            if (IsSpace(c) || c == u'=' || c == u'}' || c == u'\'' || (c == u'{' && !t.text.empty())) break;
            if (c == u'{') {  // a braced word: up to its closing brace
                while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]) && m_text[m_pos] != u'=') {
                    const char16_t d = m_text[m_pos];
                    if (d == u'%') {
                        ReadReplacement(t.text);
                        continue;
                    }
                    t.text.push_back(d);
                    Advance();
                }
                return;
            }
            if (c == u'%') {
                ReadReplacement(t.text);
                continue;
            }
            t.text.push_back(c);
            Advance();
        }
    }

    const std::u16string& m_text;
    const std::map<std::u16string, std::u16string>& m_replacements;
    size_t m_pos = 0;
    int m_line = 1;
    int m_column = 1;
};

class Parser {
  public:
    Parser(const std::u16string& text, const std::map<std::u16string, std::u16string>& replacements)
        : m_lexer(text, replacements) {
        m_tok = m_lexer.Next();
    }

    void ParseAll(Script* script) {
        while (m_tok.kind != Tok::End) script->roots.push_back(ParseRoot());
    }

  private:
    [[noreturn]] void Fail(const Token& at, const std::string& message) {
        throw ParseError{at.line, at.column, message};
    }
    std::string Describe(const Token& t) {
        switch (t.kind) {
            case Tok::End:
                return "the end of the script";
            case Tok::LBrace:
                return "'{'";
            case Tok::RBrace:
                return "'}'";
            case Tok::Equals:
                return "'='";
            case Tok::Word:
                break;
        }
        return Quote(t.text);
    }
    void Take() { m_tok = m_lexer.Next(); }
    void Expect(Tok kind, const char* what) {
        if (m_tok.kind != kind) Fail(m_tok, std::string("expected ") + what + ", found " + Describe(m_tok));
        Take();
    }
    bool IsKeyword(const char16_t* word) const {
        return m_tok.kind == Tok::Word && !m_tok.quoted && EqualsNoCase(m_tok.text, word);
    }

    static HKEY RootOf(const std::u16string& name) {
        static const struct {
            const char16_t* shortName;
            const char16_t* longName;
            HKEY key;
        } kRoots[] = {
            {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
            {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
            {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
            {u"HKU", u"HKEY_USERS", HKEY_USERS},
        };
        for (const auto& r : kRoots)
            if (EqualsNoCase(name, r.shortName) || EqualsNoCase(name, r.longName)) return r.key;
        return nullptr;
    }

    ScriptRoot ParseRoot() {
        ScriptRoot root;
        if (m_tok.kind != Tok::Word) Fail(m_tok, "expected a root key, found " + Describe(m_tok));
        root.root = RootOf(m_tok.text);
        if (!root.root) Fail(m_tok, "unknown root key " + Quote(m_tok.text));
        root.name = m_tok.text;
        Take();
        Expect(Tok::LBrace, "'{' after the root key");
        while (m_tok.kind != Tok::RBrace) {
            if (m_tok.kind == Tok::End)
                Fail(m_tok, "expected '}' closing the root key, found the end of the script");
            if (IsKeyword(u"val")) {
                root.values.push_back(ParseNamedValue());
            } else {
                root.keys.push_back(ParseKey());
            }
        }
        Take();
        return root;
    }

    // Keys nest at most as deep as a registry tree may (the parser, the
    // registration steps and the tree's destruction all recurse per level).
    static constexpr int kMaxKeyDepth = 512;

    ScriptKey ParseKey(int depth = 1) {
        if (depth > kMaxKeyDepth) Fail(m_tok, "keys nested more than 512 levels deep");
        ScriptKey key;
        if (IsKeyword(u"NoRemove")) {
            key.flag = KeyFlag::NoRemove;
            Take();
        } else if (IsKeyword(u"ForceRemove")) {
            key.flag = KeyFlag::ForceRemove;
            Take();
        } else if (IsKeyword(u"Delete")) {
            key.flag = KeyFlag::Delete;
            Take();
        }
        if (m_tok.kind != Tok::Word) Fail(m_tok, "expected a key name, found " + Describe(m_tok));
        if (m_tok.text.empty()) Fail(m_tok, "empty key name");
        key.name = m_tok.text;
        Take();
        if (m_tok.kind == Tok::Equals) {
            Take();
            key.hasDefault = true;
            ParseTypedValue(&key.defaultValue);
        }
        if (m_tok.kind == Tok::LBrace) {
            Take();
            while (m_tok.kind != Tok::RBrace) {
                if (m_tok.kind == Tok::End)
                    Fail(m_tok,
                         "expected '}' closing the key " + Quote(key.name) + ", found the end of the script");
                if (IsKeyword(u"val")) {
                    key.values.push_back(ParseNamedValue());
                } else {
                    key.children.push_back(ParseKey(depth + 1));
                }
            }
            Take();
        }
        return key;
    }

    ScriptValue ParseNamedValue() {
        Take();  // val
        ScriptValue value;
        if (m_tok.kind != Tok::Word)
            Fail(m_tok, "expected a value name after 'val', found " + Describe(m_tok));
        value.name = m_tok.text;
        Take();
        Expect(Tok::Equals, "'=' after the value name");
        ParseTypedValue(&value);
        return value;
    }

    void ParseTypedValue(ScriptValue* value) {
        if (m_tok.kind != Tok::Word || m_tok.quoted || m_tok.text.size() != 1)
            Fail(m_tok, "expected a value type (s, d, b or m), found " + Describe(m_tok));
        const char16_t type = Upper(m_tok.text[0]);
        const Token typeToken = m_tok;
        Take();
        if (m_tok.kind != Tok::Word) Fail(m_tok, "expected a value, found " + Describe(m_tok));
        const Token text = m_tok;
        Take();
        switch (type) {
            case u'S':
                value->type = REG_SZ;
                StoreText(value, text.text);
                break;
            case u'M':
                value->type = REG_MULTI_SZ;
                StoreMulti(value, text.text);
                break;
            case u'D':
                value->type = REG_DWORD;
                StoreNumber(value, text);
                break;
            case u'B':
                value->type = REG_BINARY;
                StoreBinary(value, text);
                break;
            default:
                Fail(typeToken, "unknown value type " + Quote(typeToken.text) + " (s, d, b or m)");
        }
    }

    static void StoreUnits(ScriptValue* value, const std::u16string& units) {
        value->data.resize(units.size() * sizeof(char16_t));
        for (size_t i = 0; i < units.size(); ++i) {
            value->data[2 * i] = static_cast<BYTE>(units[i] & 0xFF);
            value->data[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
        }
    }
    static void StoreText(ScriptValue* value, std::u16string text) {
        text.push_back(0);
        StoreUnits(value, text);
    }
    // Strings separated by the two characters \0, ended by an empty string.
    static void StoreMulti(ScriptValue* value, const std::u16string& text) {
        std::u16string units;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'0') {
                units.push_back(0);
                ++i;
            } else {
                units.push_back(text[i]);
            }
        }
        if (units.empty() || units.back() != 0) units.push_back(0);
        units.push_back(0);
        StoreUnits(value, units);
    }
    void StoreNumber(ScriptValue* value, const Token& t) {
        const std::u16string& s = t.text;
        uint64_t n = 0;
        size_t i = 0;
        unsigned base = 10;
        if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
            base = 16;
            i = 2;
        }
        if (i >= s.size()) Fail(t, "expected a number, found " + Quote(s));
        for (; i < s.size(); ++i) {
            const char16_t c = Upper(s[i]);
            unsigned digit;
            if (c >= u'0' && c <= u'9')
                digit = static_cast<unsigned>(c - u'0');
            else if (base == 16 && c >= u'A' && c <= u'F')
                digit = static_cast<unsigned>(c - u'A' + 10);
            else
                Fail(t, "expected a number, found " + Quote(s));
            n = n * base + digit;
            if (n > 0xFFFFFFFFull) Fail(t, "number out of range " + Quote(s));
        }
        const DWORD d = static_cast<DWORD>(n);
        value->data = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16),
                       static_cast<BYTE>(d >> 24)};
    }
    void StoreBinary(ScriptValue* value, const Token& t) {
        const std::u16string& s = t.text;
        if (s.size() % 2 != 0) Fail(t, "expected pairs of hex digits, found " + Quote(s));
        value->data.clear();
        for (size_t i = 0; i < s.size(); i += 2) {
            int byte = 0;
            for (size_t k = 0; k < 2; ++k) {
                const char16_t c = Upper(s[i + k]);
                int digit;
                if (c >= u'0' && c <= u'9')
                    digit = c - u'0';
                else if (c >= u'A' && c <= u'F')
                    digit = c - u'A' + 10;
                else
                    Fail(t, "expected pairs of hex digits, found " + Quote(s));
                byte = byte * 16 + digit;
            }
            value->data.push_back(static_cast<BYTE>(byte));
        }
    }

    Lexer m_lexer;
    Token m_tok;
};

}  // namespace

bool ParseScript(const std::u16string& text, const std::map<std::u16string, std::u16string>& replacements,
                 Script* script, std::string* error) {
    try {
        Script parsed;
        Parser(text, replacements).ParseAll(&parsed);
        *script = std::move(parsed);
        return true;
    } catch (const ParseError& e) {
        *error = "line " + Decimal(e.line) + ", column " + Decimal(e.column) + ": " + e.message;
        return false;
    }
}

}  // namespace ATL::registrar
