// The text form of a property bag.
//
// One grammar serves every URL version and both forms (wide and 8-bit); a
// text names its version, and the parser reads every version it knows.
//
//   text    = "" / "PB" version body
//   version = "0" / "1" / "3"
//   body    = "{" *(entry ";") "}"
//   entry   = key ["/" flags] ("=" value / "-")
//   key     = id / string
//   flags   = 1*8HEXDIG
//   value   = "s" string
//           / "l" integer
//           / "b0" / "b1"
//           / "d" integer "," integer "," integer "," integer
//           / "a" 1*(2HEXDIG)
//           / "p" body
//           / "q" body
//   string  = DQUOTE *(plain / "\\" / "\" DQUOTE / "\u" 4HEXDIG) DQUOTE
//   integer = ["-"] ("0" / %x31-39 *DIGIT)     (no "-0")
//
// - The empty text is the empty bag (a server answers an empty bag so).
// - An entry is one property. Its key is the decimal id (1 .. 0x1EFFFFFF, no
//   leading zero), or for an id the process registered for a name (0x1F000000
//   and up, see property_names.h) that name as a string: such ids differ from
//   process to process, names do not. A key appears once per body.
// - flags is the property's flag word in hexadecimal (written in upper case,
//   without leading zeros, left out when 0; read in either case).
// - "-" is a removed property (its flag word carries 0x04000000, and the
//   parser sets that bit); "=" a present one (whose flag word must not carry
//   that bit) with its value:
//   s a string; l a signed 32-bit number; b a boolean; d a date-time as year,
//   month and day (16-bit each) and milliseconds in the day (32-bit), written
//   as stored, valid date or not; a an any: the CDR encapsulation of its type
//   code and value (byte-order octet first) in hexadecimal, so anys of every
//   type, nested sequences and records included, come back unchanged;
//   p a nested bag, whole; q the changes of a nested bag (delta texts only:
//   applied to a bag, they merge into its nested bag where p replaces it).
// - Strings: " and \ are escaped with \; \uXXXX is one UTF-16 code unit
//   (any, lone surrogates included). Writers escape every code unit below
//   U+0020, U+007F and every lone surrogate; the 8-bit text of version 3 (the
//   form third-generation RuduZadar objects carry) escapes everything outside
//   U+0020..U+007E and is plain ASCII; the 8-bit text of versions 0 and 1 writes
//   other characters as UTF-8; the wide text writes them as they are. Parsers
//   refuse raw control characters, invalid UTF-8 and raw lone surrogates.
// - No white space anywhere. Properties are written in ascending id order.
// - A delta text (MakeURLADelta) holds the changed properties (flag
//   0x20000000): removals as "-", nested bags set as a whole as p, nested bags
//   changed inside as q with their own changes; its syntax is that of every
//   text, so Set reads it as the bag it describes and ApplyDelta merges it.
// - Set(MakeURLW(b)) and Set(MakeURLA(b)) give a bag equal to b: the same
//   ids, flag words and values, nested bags alike. The text does not carry a
//   bag's own settings (URL version, time zone, member management, mapped bag).
// Malformed text raises GenericClientException (E_INVALIDARG, message 33000)
// whose text names the position (code units of the text from 0) and the
// fault; the parser builds a new bag and the target takes it only at the end,
// so a refused text changes nothing. Nesting is limited to 64 levels.
// Writing and parsing take time linear in the text's length.
#include "bag_text.h"

#include <cstring>
#include <iterator>
#include <tuple>

#include "any_codec.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;

namespace Plxlibhelper400 {
namespace {

constexpr int kMaxDepth = 64;
constexpr char kHex[] = "0123456789ABCDEF";

enum class CharMode { Ascii, Utf8, Wide };

template <class Out>
void PutAscii(Out& out, const char* s) {
    while (*s) out.push_back(static_cast<typename Out::value_type>(*s++));
}

template <class Out>
void PutUInt(Out& out, uint64_t v) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out.push_back(static_cast<typename Out::value_type>(buf[--n]));
}

template <class Out>
void PutInt(Out& out, int64_t v) {
    if (v < 0) {
        out.push_back('-');
        PutUInt(out, static_cast<uint64_t>(-(v + 1)) + 1);
    } else {
        PutUInt(out, static_cast<uint64_t>(v));
    }
}

template <class Out>
void PutHex32(Out& out, uint32_t v) {
    char buf[8];
    int n = 0;
    do {
        buf[n++] = kHex[v & 15];
        v >>= 4;
    } while (v);
    while (n) out.push_back(static_cast<typename Out::value_type>(buf[--n]));
}

template <class Out>
void PutEscape(Out& out, char16_t c) {
    out.push_back('\\');
    out.push_back('u');
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(static_cast<typename Out::value_type>(kHex[(c >> shift) & 15]));
}

template <class Out>
void PutUtf8(Out& out, uint32_t cp) {
    if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

template <class Out>
void PutString(Out& out, std::u16string_view s, CharMode mode) {
    out.push_back('"');
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'"' || c == u'\\') {
            out.push_back('\\');
            out.push_back(static_cast<typename Out::value_type>(c));
        } else if (c < 0x20 || c == 0x7F) {
            PutEscape(out, c);
        } else if (c < 0x7F) {
            out.push_back(static_cast<typename Out::value_type>(c));
        } else if (IsHigh(c) && i + 1 < n && IsLow(s[i + 1])) {
            const char16_t low = s[++i];
            if constexpr (std::is_same_v<typename Out::value_type, char16_t>) {
                out.push_back(c);
                out.push_back(low);
            } else if (mode == CharMode::Utf8) {
                PutUtf8(out, 0x10000u + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (low - 0xDC00u));
            } else {
                PutEscape(out, c);
                PutEscape(out, low);
            }
        } else if (IsHigh(c) || IsLow(c)) {
            PutEscape(out, c);
        } else if constexpr (std::is_same_v<typename Out::value_type, char16_t>) {
            out.push_back(c);
        } else if (mode == CharMode::Utf8) {
            PutUtf8(out, c);
        } else {
            PutEscape(out, c);
        }
    }
    out.push_back('"');
}

template <class Out>
class Writer {
  public:
    Writer(Out& out, CharMode mode, uint32_t excl, uint32_t incl)
        : m_out(out), m_mode(mode), m_excl(excl), m_incl(incl) {}

    void Text(const CWireObject& bag, unsigned int version, CBagText::Select select) {
        PutAscii(m_out, "PB");
        PutUInt(m_out, version);
        if (select == CBagText::eDelta)
            DeltaBody(bag);
        else
            FullBody(bag);
    }

    void Value(const CWireValue& v) {
        switch (v.kind()) {
            case EWirePropKind::String:
                m_out.push_back('s');
                PutString(m_out, v.string()->str(), m_mode);
                break;
            case EWirePropKind::Long:
                m_out.push_back('l');
                PutInt(m_out, *v.longValue());
                break;
            case EWirePropKind::Bool:
                PutAscii(m_out, *v.boolValue() ? "b1" : "b0");
                break;
            case EWirePropKind::DateTime: {
                const CWireDateTime& dt = *v.dateTime();
                m_out.push_back('d');
                PutInt(m_out, dt.year);
                m_out.push_back(',');
                PutInt(m_out, dt.month);
                m_out.push_back(',');
                PutInt(m_out, dt.day);
                m_out.push_back(',');
                PutInt(m_out, dt.msInDay);
                break;
            }
            case EWirePropKind::Any: {
                m_out.push_back('a');
                for (unsigned char b : EncodeAny(*v.any())) {
                    m_out.push_back(static_cast<typename Out::value_type>(kHex[b >> 4]));
                    m_out.push_back(static_cast<typename Out::value_type>(kHex[b & 15]));
                }
                break;
            }
            case EWirePropKind::Bag:
                m_out.push_back('p');
                FullBody(*v.bag());
                break;
            case EWirePropKind::None:
                break;
        }
    }

  private:
    void Key(unsigned int id, uint32_t flags) {
        if (IsRegisteredPropertyId(id))
            PutString(m_out, LookupPropertyName(id).str(), m_mode);
        else
            PutUInt(m_out, id);
        if (flags) {
            m_out.push_back('/');
            PutHex32(m_out, flags);
        }
    }

    void Entry(unsigned int id, const CWireProp& prop) {
        Key(id, prop.flags);
        if (prop.flags & PLX_PROP_DELETED || prop.value.isNone()) {
            m_out.push_back('-');
        } else {
            m_out.push_back('=');
            Value(prop.value);
        }
        m_out.push_back(';');
    }

    void FullBody(const CWireObject& bag) {
        CS_Lock lock(bag.GetLock());
        m_out.push_back('{');
        for (const auto& [id, prop] : Props(bag)) {
            if ((prop.flags & m_excl) != 0) continue;
            if (m_incl != 0 && (prop.flags & m_incl) == 0) continue;
            Entry(id, prop);
        }
        m_out.push_back('}');
    }

    // Writes the changes of the bag; answers whether it wrote an entry. A nested
    // bag that is not changed itself is written as its changes, and taken out
    // again when it has none, so the text is made in one pass.
    bool DeltaBody(const CWireObject& bag) {
        CS_Lock lock(bag.GetLock());
        bool wrote = false;
        m_out.push_back('{');
        for (const auto& [id, prop] : Props(bag)) {
            const CPropWireObject* nested = prop.value.bag();
            const bool changed = (prop.flags & PLX_PROP_CHANGED) != 0;
            if (nested && !(prop.flags & PLX_PROP_DELETED) && !(changed && prop.replaced)) {
                const size_t mark = m_out.size();
                Key(id, prop.flags);
                PutAscii(m_out, "=q");
                const bool inner = DeltaBody(*nested);
                m_out.push_back(';');
                if (!inner && !changed)
                    m_out.resize(mark);
                else
                    wrote = true;
            } else if (changed) {
                Entry(id, prop);
                wrote = true;
            }
        }
        m_out.push_back('}');
        return wrote;
    }

    static const CWireObject::PropMap& Props(const CWireObject& bag) {
        return CBagText::PropsOf(bag);
    }

    Out& m_out;
    CharMode m_mode;
    uint32_t m_excl, m_incl;
};

template <class CharT>
class Parser {
  public:
    Parser(const CharT* text, size_t length, unsigned int nestedVersion)
        : m_p(text), m_n(length), m_pos(0), m_version(nestedVersion) {}

    void Text(CWireObject::PropMap& props) {
        if (m_n == 0) return;  // the empty bag
        Expect('P', "expected \"PB\"");
        Expect('B', "expected \"PB\"");
        const unsigned c = Peek();
        if (c != '0' && c != '1' && c != '3') Fail("unknown version");
        ++m_pos;
        Body(props, 0);
        if (m_pos != m_n) Fail("text after the end of the bag");
    }

  private:
    [[noreturn]] void Fail(const char* what) const {
        SWCharString text(u"Malformed property bag text at position ");
        text.append(Kestrel400::SWCharStringConv::ToString(m_pos));
        text.append(SWCharString(u": "));
        text.append(SWCharString(what));
        throw GenericClientException(PLX_E_INVALID_ARGUMENT, PLX_MSG_PASSTHROUGH, SIMessageParams{text},
                                     text);
    }

    unsigned Peek() const {
        return m_pos < m_n ? static_cast<unsigned>(static_cast<std::make_unsigned_t<CharT>>(m_p[m_pos]))
                           : 0x110000u;
    }
    unsigned Peek(size_t at) const {
        return static_cast<unsigned>(static_cast<std::make_unsigned_t<CharT>>(m_p[at]));
    }
    void Expect(char c, const char* what) {
        if (Peek() != static_cast<unsigned char>(c)) Fail(what);
        ++m_pos;
    }
    static int HexValue(unsigned c) {
        if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
        if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
        return -1;
    }

    void Body(CWireObject::PropMap& props, int depth) {
        if (depth > kMaxDepth) Fail("bags nested too deeply");
        Expect('{', "expected '{'");
        while (Peek() != '}') {
            if (m_pos >= m_n) Fail("unterminated bag");
            Entry(props, depth);
            Expect(';', "expected ';'");
        }
        ++m_pos;
        props.Finish();
    }

    void Entry(CWireObject::PropMap& props, int depth) {
        const size_t keyPos = m_pos;
        unsigned int id;
        if (Peek() == '"') {
            const SWCharString name(String());
            if (name.isEmpty()) Fail("empty property name");
            id = LookupPropertyId(name);
        } else {
            const uint64_t v = UInt("expected a property id or name");
            if (v == 0 || v >= PLX_PROPID_REGISTERED_BASE) {
                m_pos = keyPos;
                Fail("property id out of range");
            }
            id = static_cast<unsigned int>(v);
        }
        // The entry is appended and the whole sorted once the bag is read
        // (Finish at the end of Body), so that the order of the keys costs
        // little (writers put them in ascending order). A key given twice is
        // still read whole, so that a fault in its value is the one reported.
        bool fresh = true;
        CWireProp& loaded = props.Load(id, fresh);
        CWireProp twice;
        CWireProp& prop = fresh ? loaded : twice;
        if (Peek() == '/') {
            ++m_pos;
            uint32_t flags = 0;
            int digits = 0;
            for (int h; (h = HexValue(Peek())) >= 0; ++m_pos) {
                if (++digits > 8) Fail("flag word too long");
                flags = (flags << 4) | static_cast<uint32_t>(h);
            }
            if (digits == 0) Fail("expected a flag word");
            prop.flags = flags;
        }
        if (Peek() == '-') {
            ++m_pos;
            prop.flags |= PLX_PROP_DELETED;
        } else {
            if (prop.flags & PLX_PROP_DELETED) Fail("a present property with the removed flag");
            Expect('=', "expected '=' or '-'");
            prop.value = Value(depth, prop.replaced);
        }
        if (!fresh) {
            m_pos = keyPos;
            Fail("property given twice");
        }
    }

    CWireValue Value(int depth, bool& replaced) {
        const unsigned tag = Peek();
        ++m_pos;
        switch (tag) {
            case 's':
                return CWireValue(SWCharString(String()));
            case 'l':
                return CWireValue(static_cast<int32_t>(Int(INT32_MIN, INT32_MAX)));
            case 'b': {
                const unsigned c = Peek();
                if (c != '0' && c != '1') Fail("expected 0 or 1");
                ++m_pos;
                return CWireValue(c == '1');
            }
            case 'd': {
                CWireDateTime dt;
                dt.year = static_cast<int16_t>(Int(INT16_MIN, INT16_MAX));
                Expect(',', "expected ','");
                dt.month = static_cast<int16_t>(Int(INT16_MIN, INT16_MAX));
                Expect(',', "expected ','");
                dt.day = static_cast<int16_t>(Int(INT16_MIN, INT16_MAX));
                Expect(',', "expected ','");
                dt.msInDay = static_cast<int32_t>(Int(INT32_MIN, INT32_MAX));
                return CWireValue(dt);
            }
            case 'a': {
                const size_t start = m_pos;
                size_t digits = 0;
                while (start + digits < m_n && HexValue(Peek(start + digits)) >= 0) ++digits;
                std::vector<unsigned char> bytes;
                bytes.reserve(digits / 2);
                for (;;) {
                    const int hi = HexValue(Peek());
                    if (hi < 0) break;
                    ++m_pos;
                    const int lo = HexValue(Peek());
                    if (lo < 0) Fail("odd number of hexadecimal digits");
                    ++m_pos;
                    bytes.push_back(static_cast<unsigned char>(hi << 4 | lo));
                }
                CORBA::Any any;
                if (!DecodeAny(bytes.data(), bytes.size(), any)) {
                    m_pos = start;
                    Fail("not an encoded any value");
                }
                return CWireValue(any);
            }
            case 'p':
            case 'q': {
                replaced = tag == 'p';
                CWireObject::PropMap nested;
                Body(nested, depth + 1);
                Kestrel400::CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(m_version));
                CBagText::Adopt(*bag, nested);
                return CWireValue(bag);
            }
            default:
                --m_pos;
                Fail("unknown value type");
        }
    }

    uint64_t UInt(const char* what) {
        const unsigned c = Peek();
        if (c < '0' || c > '9') Fail(what);
        if (c == '0') {
            ++m_pos;
            const unsigned next = Peek();
            if (next >= '0' && next <= '9') Fail("leading zero");
            return 0;
        }
        uint64_t v = 0;
        int digits = 0;
        for (unsigned d; (d = Peek()) >= '0' && d <= '9'; ++m_pos) {
            if (++digits > 11) Fail("number too long");
            v = v * 10 + (d - '0');
        }
        return v;
    }

    int64_t Int(int64_t lo, int64_t hi) {
        const size_t start = m_pos;
        const bool negative = Peek() == '-';
        if (negative) ++m_pos;
        const uint64_t magnitude = UInt("expected a number");
        if (negative && magnitude == 0) {
            m_pos = start;
            Fail("negative zero");
        }
        const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (v < lo || v > hi) {
            m_pos = start;
            Fail("number out of range");
        }
        return v;
    }

    // Whether the code unit stands for itself in a string: printable, no
    // quote, no backslash, and for 8-bit text ASCII, for wide text no surrogate.
    static bool IsPlain(unsigned c) {
        if (c < 0x20 || c == '"' || c == '\\') return false;
        if constexpr (sizeof(CharT) == 1)
            return c < 0x80;
        else
            return c < 0xD800 || c > 0xDFFF;
    }

    // Appends the run of plain code units from the position on, in one step.
    void PlainRun(std::u16string& out) {
        size_t end = m_pos;
        while (end < m_n && IsPlain(Peek(end))) ++end;
        if (end == m_pos) return;
        const size_t old = out.size();
        out.resize(old + (end - m_pos));
        char16_t* to = out.data() + old;
        for (size_t i = m_pos; i < end; ++i) *to++ = static_cast<char16_t>(Peek(i));
        m_pos = end;
    }

    std::u16string String() {
        Expect('"', "expected '\"'");
        std::u16string out;
        for (;;) {
            PlainRun(out);
            if (m_pos >= m_n) Fail("unterminated string");
            const unsigned c = Peek();
            if (c == '"') {
                ++m_pos;
                return out;
            }
            if (c == '\\') {
                ++m_pos;
                const unsigned e = Peek();
                if (e == '"' || e == '\\') {
                    out.push_back(static_cast<char16_t>(e));
                    ++m_pos;
                } else if (e == 'u') {
                    ++m_pos;
                    unsigned v = 0;
                    for (int i = 0; i < 4; ++i, ++m_pos) {
                        const int h = HexValue(Peek());
                        if (h < 0) Fail("bad \\u escape");
                        v = v << 4 | static_cast<unsigned>(h);
                    }
                    out.push_back(static_cast<char16_t>(v));
                } else {
                    Fail("unknown escape");
                }
                continue;
            }
            if (c < 0x20) Fail("control character in a string");
            if constexpr (sizeof(CharT) == 2) {
                if (IsHigh(static_cast<char16_t>(c))) {
                    if (m_pos + 1 >= m_n || !IsLow(m_p[m_pos + 1])) Fail("lone surrogate");
                    out.push_back(static_cast<char16_t>(c));
                    out.push_back(m_p[m_pos + 1]);
                    m_pos += 2;
                } else if (IsLow(static_cast<char16_t>(c))) {
                    Fail("lone surrogate");
                } else {
                    out.push_back(static_cast<char16_t>(c));
                    ++m_pos;
                }
            } else {
                if (c < 0x80) {
                    out.push_back(static_cast<char16_t>(c));
                    ++m_pos;
                    continue;
                }
                Utf8(out);
            }
        }
    }

    // One UTF-8 sequence (strict: shortest form, no surrogates, up to U+10FFFF).
    void Utf8(std::u16string& out) {
        const unsigned c = Peek();
        int extra;
        uint32_t cp, min;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            Fail("invalid UTF-8");
        }
        if (m_pos + static_cast<size_t>(extra) >= m_n) Fail("invalid UTF-8");
        for (int i = 1; i <= extra; ++i) {
            const unsigned b = static_cast<unsigned char>(m_p[m_pos + static_cast<size_t>(i)]);
            if ((b & 0xC0) != 0x80) Fail("invalid UTF-8");
            cp = cp << 6 | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("invalid UTF-8");
        m_pos += static_cast<size_t>(extra) + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }

    const CharT* m_p;
    size_t m_n;
    size_t m_pos;
    unsigned int m_version;
};

CharMode NarrowMode(unsigned int version) {
    return version >= PLX_URL_VERSION_CURRENT ? CharMode::Ascii : CharMode::Utf8;
}

}  // namespace

std::string CBagText::WriteNarrow(const CWireObject& bag, unsigned int version, Select select,
                                  uint32_t excludeMask, uint32_t includeMask) {
    std::string out;
    AppendNarrow(out, bag, version, select, excludeMask, includeMask);
    return out;
}

void CBagText::AppendNarrow(std::string& out, const CWireObject& bag, unsigned int version, Select select,
                            uint32_t excludeMask, uint32_t includeMask) {
    Writer<std::string>(out, NarrowMode(version), excludeMask, includeMask).Text(bag, version, select);
}

std::u16string CBagText::WriteWide(const CWireObject& bag, unsigned int version, Select select,
                                   uint32_t excludeMask, uint32_t includeMask) {
    std::u16string out;
    Writer<std::u16string>(out, CharMode::Wide, excludeMask, includeMask).Text(bag, version, select);
    return out;
}

std::u16string CBagText::ValueText(const CWireValue& value) {
    std::u16string out;
    Writer<std::u16string>(out, CharMode::Wide, 0, 0).Value(value);
    return out;
}

void CBagText::Parse(std::string_view text, unsigned int nestedVersion, CWireObject::PropMap& props) {
    Parser<char>(text.data(), text.size(), nestedVersion).Text(props);
}

void CBagText::Parse(std::u16string_view text, unsigned int nestedVersion, CWireObject::PropMap& props) {
    Parser<char16_t>(text.data(), text.size(), nestedVersion).Text(props);
}

void CBagText::Adopt(CWireObject& bag, CWireObject::PropMap& props) { bag.SwapContent(props); }

}  // namespace Plxlibhelper400
