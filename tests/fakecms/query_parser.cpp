/*
 * Turns query text into a ParsedQuery and tests the resulting conditions against an object's
 * properties. ParseQuery does a recursive descent over the text with one cursor, m_pos: the
 * methods for the grammar's rules either move it past what they read or throw QueryError, so no
 * half-built result gets out. Matches then walks the WHERE tree and fetches property values
 * through the caller's reader. It relies on the shape the parser builds: Or and And nodes fill
 * parts, comparisons fill name and values.
 */
#include "query_parser.h"

#include <cctype>

#include "kestrel/swcharstring.h"

namespace FakeCmsServer {
namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Folds a to z only, by the distance of 32 between the cases: 'b' (98) becomes 'B' (66), while an
// accented letter stays as it is. Key words, table names and LIKE all use this folding.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
std::u16string ToUpper(std::u16string s) {
  for (char16_t& c : s) c = Upper(c);
  return s;
}

// Keeps a reference to the text, not a copy, so the text must outlive the parser. An instance
// parses one query, as m_pos is never set back to the start.
class Parser {
 public:
  explicit Parser(const std::u16string& text) : m_text(text) {}

  ParsedQuery Parse() {
    ParsedQuery q;
    ExpectWord(u"SELECT");
    if (Accept(u'*')) {
      q.selectAll = true;
    } else {
      do q.select.push_back(Name()); while (Accept(u','));
    }
    ExpectWord(u"FROM");
    // Only table names are folded to upper case; names in the select list, conditions and order
    // keys keep the case they were written in.
    do q.tables.push_back(ToUpper(Identifier())); while (Accept(u','));
    if (AcceptWord(u"WHERE")) q.where = Or();
    if (AcceptWord(u"ORDER")) {
      ExpectWord(u"BY");
      do {
        QueryOrderKey key;
        key.name = Name();
        // ASC changes nothing, since ascending is already true, but it has to be consumed or it
        // would be left over as unexpected text.
        if (AcceptWord(u"DESC")) key.ascending = false;
        else AcceptWord(u"ASC");
        q.order.push_back(key);
      } while (Accept(u','));
    }
    SkipSpace();
    // Without this check a valid query followed by something the grammar lacks, such as GROUP BY,
    // would pass with its tail ignored.
    if (m_pos != m_text.size()) Fail("unexpected text");
    return q;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw QueryError("unsupported query at " + std::to_string(m_pos) + ": " + what);
  }
  void SkipSpace() {
    while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t' || m_text[m_pos] == u'\n' ||
                                     m_text[m_pos] == u'\r'))
      ++m_pos;
  }
  bool Accept(char16_t c) {
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  void Expect(char16_t c) {
    if (!Accept(c)) Fail(std::string("expected '") + static_cast<char>(c) + "'");
  }
  // Looks at the identifier without consuming it: only leading space is skipped, and the caller
  // accepts the word by setting m_pos to end. An empty result means that no letter or underscore
  // stands at the cursor.
  std::u16string PeekIdentifier(size_t& end) {
    SkipSpace();
    end = m_pos;
    if (end >= m_text.size() || !IsLetter(m_text[end])) return {};
    while (end < m_text.size() && (IsLetter(m_text[end]) || IsDigit(m_text[end]))) ++end;
    return m_text.substr(m_pos, end - m_pos);
  }
  // Compares the whole identifier, so ORDER is not found at the front of ORDERS. The word must be
  // passed in upper case, because only the text is folded. On failure the identifier stays unread
  // and the caller can try another key word.
  bool AcceptWord(const char16_t* word) {
    size_t end = 0;
    if (ToUpper(PeekIdentifier(end)) != word) return false;
    m_pos = end;
    return true;
  }
  void ExpectWord(const char16_t* word) {
    if (!AcceptWord(word)) Fail("expected " + Kestrel400::SWCharString(word).toUTF8());
  }
  std::u16string Identifier() {
    size_t end = 0;
    std::u16string id = PeekIdentifier(end);
    if (id.empty()) Fail("expected a name");
    m_pos = end;
    return id;
  }
  std::u16string Name() {
    std::u16string name = Identifier();
    // The dot must touch both names, as no space is skipped here: a.b is one name, but in "a .b"
    // the name ends at a.
    if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
      ++m_pos;
      if (m_pos >= m_text.size() || !IsLetter(m_text[m_pos])) Fail("expected a name after '.'");
      name += u'.';
      name += Identifier();
    }
    return name;
  }
  QueryLiteral Literal() {
    SkipSpace();
    QueryLiteral lit;
    if (m_pos < m_text.size() && m_text[m_pos] == u'\'') {
      ++m_pos;
      for (;;) {
        if (m_pos >= m_text.size()) Fail("unterminated string");
        const char16_t c = m_text[m_pos++];
        if (c == u'\'') {
          // Two quotes in a row stand for one quote character and the string goes on; a single one
          // ends it. So 'it''s' gives it's, and '' gives an empty text.
          if (m_pos < m_text.size() && m_text[m_pos] == u'\'') {
            lit.text.push_back(u'\'');
            ++m_pos;
            continue;
          }
          return lit;
        }
        lit.text.push_back(c);
      }
    }
    const size_t start = m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == u'-') ++m_pos;
    if (m_pos >= m_text.size() || !IsDigit(m_text[m_pos])) Fail("expected a number or a quoted string");
    while (m_pos < m_text.size() && IsDigit(m_text[m_pos])) ++m_pos;
    // Eleven characters, sign included, have room for any 32-bit value, -2147483648 being the
    // longest. The limit also keeps std::stoll in range, so too many digits end in a QueryError
    // and not in std::out_of_range.
    if (m_pos - start > 11) Fail("number too long");
    lit.isNumber = true;
    lit.number = std::stoll(Kestrel400::SWCharString(m_text.substr(start, m_pos - start)).toUTF8());
    return lit;
  }
  // OR binds more loosely than AND because its operands are whole And() results: a = 1 OR b = 2
  // AND c = 3 gives Or[a, And[b, c]]. A lone operand is returned unwrapped, so an Or node built
  // here has at least two parts.
  std::unique_ptr<QueryCondition> Or() {
    auto left = And();
    if (!AcceptWord(u"OR")) return left;
    auto node = std::make_unique<QueryCondition>();
    node->kind = QueryCondition::Or;
    node->parts.push_back(std::move(left));
    do node->parts.push_back(And()); while (AcceptWord(u"OR"));
    return node;
  }
  // A run of ANDs becomes one flat node: a AND b AND c has three parts, in the order written.
  std::unique_ptr<QueryCondition> And() {
    auto left = Factor();
    if (!AcceptWord(u"AND")) return left;
    auto node = std::make_unique<QueryCondition>();
    node->kind = QueryCondition::And;
    node->parts.push_back(std::move(left));
    do node->parts.push_back(Factor()); while (AcceptWord(u"AND"));
    return node;
  }
  std::unique_ptr<QueryCondition> Factor() {
    // Counts the factors still open, not their total, as the count drops again on the way out.
    // Each parenthesis recurses through Or(), so this bounds the stack: 31 nested parentheses
    // around a comparison reach 32 and pass, one more pair fails.
    if (++m_depth > 32) Fail("conditions nest too deep");
    std::unique_ptr<QueryCondition> node;
    if (Accept(u'(')) {
      node = Or();
      Expect(u')');
    } else {
      node = std::make_unique<QueryCondition>();
      node->name = Name();
      if (Accept(u'=')) {
        node->kind = QueryCondition::Equals;
        node->values.push_back(Literal());
      } else if (AcceptWord(u"LIKE")) {
        node->kind = QueryCondition::Like;
        QueryLiteral pattern = Literal();
        if (pattern.isNumber) Fail("LIKE takes a quoted pattern");
        node->values.push_back(pattern);
      } else if (AcceptWord(u"IN")) {
        node->kind = QueryCondition::In;
        Expect(u'(');
        do node->values.push_back(Literal()); while (Accept(u','));
        Expect(u')');
      } else {
        Fail("expected =, LIKE or IN");
      }
    }
    --m_depth;
    return node;
  }

  const std::u16string& m_text;
  size_t m_pos = 0;
  int m_depth = 0;
};

// On a mismatch the last '%' takes one more character and matching resumes just after it. With
// "abcbd" and "a%bd", the first b matches but c is not d, so the '%' grows until it covers "bc"
// and "bd" matches the rest.
bool LikeMatch(const std::u16string& s, size_t si, const std::u16string& p, size_t pi) {
  // Iterative match with back-tracking to the last '%'.
  size_t starP = std::u16string::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == u'_' || Upper(p[pi]) == Upper(s[si]))) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == u'%') {
      starP = pi++;
      starS = si;
    } else if (starP != std::u16string::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'%') ++pi;
  return pi == p.size();
}

// The literal's type picks the comparison. A number matches a long, or a bool read as 1 or 0, but
// not a string of digits; a quoted literal matches only strings, without regard to case.
bool EqualsLiteral(const Plxlibhelper400::CWireValue& value, const QueryLiteral& lit) {
  if (lit.isNumber) {
    if (const int32_t* l = value.longValue()) return *l == lit.number;
    if (const bool* b = value.boolValue()) return (*b ? 1 : 0) == lit.number;
    return false;
  }
  if (const Kestrel400::SWCharString* s = value.string()) return s->equalsNoCase(Kestrel400::SWCharString(lit.text));
  return false;
}

}  // namespace

ParsedQuery ParseQuery(const std::u16string& text) { return Parser(text).Parse(); }

bool Matches(const QueryCondition& condition, const PropertyReader& read) {
  switch (condition.kind) {
    // Or and And stop at the first part that decides the result, so the reader may not be asked
    // for the names in later parts.
    case QueryCondition::Or:
      for (const auto& part : condition.parts)
        if (Matches(*part, read)) return true;
      return false;
    case QueryCondition::And:
      for (const auto& part : condition.parts)
        if (!Matches(*part, read)) return false;
      return true;
    default:
      break;
  }
  const std::optional<Plxlibhelper400::CWireValue> value = read(condition.name);
  // A property the object lacks makes the comparison false; it is not an error.
  if (!value) return false;
  if (condition.kind == QueryCondition::Like) {
    const Kestrel400::SWCharString* s = value->string();
    return s && LikeMatch(s->str(), 0, condition.values[0].text, 0);
  }
  // Equals and In share this loop, Equals being the case with a single value.
  for (const QueryLiteral& lit : condition.values)
    if (EqualsLiteral(*value, lit)) return true;
  return false;
}

}  // namespace FakeCmsServer
