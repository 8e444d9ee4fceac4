/*
 * Turns registry text into a list of key blocks with their values, and turns a tree of keys back
 * into such text. Reading starts in ParseRegText, which settles the encoding and hands UTF-8 to a
 * Parser; that splits the text into lines, checks the header, then attaches value lines to the key
 * line read last. A fault throws RegTextError, so the caller gets the whole list or nothing.
 * Writing goes from FormatRegHive down through FormatRegTree and FormatRegKey to FormatValue,
 * which chooses between the quoted, dword and hex forms so that a value's type and bytes survive a
 * later read.
 */
#include "registry_text.h"

#include <cstdio>

#include "kernel_text.h"

namespace comrt::registry {

using comrt::kernel::Utf16ToUtf8;
using comrt::kernel::Utf8ToUtf16;

// The parser compares the first non-blank line with this exactly, case included, and FormatRegHive
// writes it; a changed text would make hives already stored unreadable.
const char kRegTextHeader[] = "Windows Registry Editor Version 5.00";

namespace {

// A carriage return does not count as blank here; the Parser constructor removes the one before a
// line break.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Decodes each sequence and checks the result, not just the bit patterns. C3 A9 gives (3 << 6) |
// 0x29 = 0xE9 and passes; C0 80 gives 0, below the two-byte minimum of 0x80, and is refused as an
// overlong form.
bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        char32_t minimum;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // The last continuation byte is at i + extra, so it must lie inside s before the loop
        // below reads it.
        if (i + extra >= s.size()) return false;
        for (int j = 1; j <= extra; ++j) {
            const auto unit = static_cast<unsigned char>(s[i + j]);
            if ((unit & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (unit & 0x3F);
        }
        // Refuses overlong forms, values past the Unicode range and encoded surrogates: ED A0 80
        // decodes to 0xD800 and fails here.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// A UTF-16LE file (with its byte-order mark) as UTF-8.
std::string FromUtf16Le(std::string_view bytes) {
    // The caller has already cut off the mark. A single odd byte at the end is dropped, since the
    // loop takes whole pairs.
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return Utf16ToUtf8(wide);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes one to eight digits without a prefix, so the shifts cannot push a digit out of the 32
// bits: "1f" gives (1 << 4) | 15 = 31. After a bad digit value holds a partial number, so it is to
// be used only when the result is true.
bool ParseHexNumber(std::string_view s, DWORD& value) {
    if (s.empty() || s.size() > 8) return false;
    value = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        value = (value << 4) | static_cast<DWORD>(d);
    }
    return true;
}

// REG_SZ data is little-endian UTF-16 with its terminator stored: "Hi" becomes 48 00 69 00 00 00.
std::vector<BYTE> StringBytes(std::u16string_view text) {
    std::vector<BYTE> data;
    data.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// Holds views into the text it was given, not copies, so that text must outlive the parser. The
// keys that Run returns own their strings.
class Parser {
  public:
    // Cuts the text at LF and drops one CR before it. "a\r\nb\n" gives two lines, as the break at
    // the end opens no third one; an empty text gives one empty line.
    explicit Parser(std::string_view text) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (end == text.size() && start == end && start > 0) break;  // after the last line break
            m_Lines.push_back(line);
            if (end == text.size()) break;
            start = end + 1;
        }
    }

    std::vector<RegTextKey> Run() {
        std::vector<RegTextKey> keys;
        size_t i = 0;
        while (i < m_Lines.size() && TrimRight(TrimLeft(m_Lines[i])).empty()) ++i;
        if (i == m_Lines.size() || TrimRight(m_Lines[i]) != kRegTextHeader)
            throw RegTextError(i < m_Lines.size() ? i + 1 : 1,
                               std::string("expected \"") + kRegTextHeader + "\"");
        // ParseValueLines advances i over the continuation lines it uses up, so this loop goes on
        // after the last of them.
        for (++i; i < m_Lines.size(); ++i) {
            const size_t lineNo = i + 1;
            if (!ValidUtf8(m_Lines[i])) throw RegTextError(lineNo, "not valid UTF-8");
            const std::string_view line = TrimRight(TrimLeft(m_Lines[i]));
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[') {
                keys.push_back(ParseKeyLine(line, lineNo));
            } else if (line.front() == '"' || line.front() == '@') {
                // A value belongs to the key line read last, so there must be one, and a key
                // marked for removal cannot take values.
                if (keys.empty()) throw RegTextError(lineNo, "value outside a key");
                if (keys.back().remove) throw RegTextError(lineNo, "value under a key being removed");
                keys.back().values.push_back(ParseValueLines(line, i));
            } else {
                throw RegTextError(lineNo, "unrecognised line");
            }
        }
        return keys;
    }

  private:
    static RegTextKey ParseKeyLine(std::string_view line, size_t lineNo) {
        // The last bracket closes the line, so a key name may itself contain one: "[A\b]c]" gives
        // the path A\b]c. Anything but blanks after it is an error, a comment included.
        const size_t close = line.rfind(']');
        if (close == std::string_view::npos) throw RegTextError(lineNo, "missing ']'");
        if (!TrimLeft(line.substr(close + 1)).empty()) throw RegTextError(lineNo, "text after ']'");
        std::string_view inner = line.substr(1, close - 1);
        RegTextKey key;
        key.line = lineNo;
        if (!inner.empty() && inner.front() == '-') {
            key.remove = true;
            inner.remove_prefix(1);
        }
        key.path = Utf8ToUtf16(inner);
        std::vector<std::u16string> names;
        if (key.path.empty() || !SplitKeyPath(key.path, names)) throw RegTextError(lineNo, "bad key name");
        // The path begins with the root key's name, which does not count as a level; hence the one
        // extra name allowed.
        if (names.size() > kMaxKeyDepth + 1)
            throw RegTextError(lineNo, "key nested more than 512 levels deep");
        // Drops a closing backslash so that the stored path ends in a key name.
        if (key.path.back() == u'\\') key.path.pop_back();
        return key;
    }

    // A quoted string with \\ and \" escapes, from just after the opening
    // quote; returns what follows the closing quote.
    static std::string_view ParseQuoted(std::string_view s, std::string& out, size_t lineNo) {
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"') return s.substr(i + 1);
            // Only a backslash before another backslash or a quote is an escape. C:\\temp and
            // C:\temp both read as C:\temp, while a lone backslash just before the closing quote
            // escapes it and leaves the string open.
            if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                out += s[++i];
            } else {
                out += c;  // any other backslash stands for itself
            }
        }
        throw RegTextError(lineNo, "missing closing '\"'");
    }

    // One value; lines ending in '\' continue hex data on the next line.
    RegTextValue ParseValueLines(std::string_view line, size_t& index) {
        // Kept apart from index, which moves on with continued hex data; a bad byte on a later
        // line is still reported at the line where the value starts.
        const size_t lineNo = index + 1;
        RegTextValue value;
        value.line = lineNo;
        std::string_view rest;
        // The @ form leaves the name empty, which stands for the default value; an empty quoted
        // name gives the same result.
        if (line.front() == '@') {
            rest = line.substr(1);
        } else {
            std::string name;
            rest = ParseQuoted(line.substr(1), name, lineNo);
            if (name.find('\0') != std::string::npos) throw RegTextError(lineNo, "bad value name");
            value.name = Utf8ToUtf16(name);
        }
        rest = TrimLeft(rest);
        if (rest.empty() || rest.front() != '=') throw RegTextError(lineNo, "expected '='");
        rest = TrimLeft(rest.substr(1));
        // A bare minus asks for removal; type and data then keep their defaults and carry no
        // meaning.
        if (rest == "-") {
            value.remove = true;
            return value;
        }
        if (!rest.empty() && rest.front() == '"') {
            std::string text;
            if (!TrimLeft(ParseQuoted(rest.substr(1), text, lineNo)).empty())
                throw RegTextError(lineNo, "text after the closing '\"'");
            value.type = REG_SZ;
            value.data = StringBytes(Utf8ToUtf16(text));
            return value;
        }
        if (rest.substr(0, 6) == "dword:") {
            DWORD number = 0;
            if (!ParseHexNumber(rest.substr(6), number))
                throw RegTextError(lineNo, "bad dword (expected up to 8 hex digits)");
            value.type = REG_DWORD;
            // Stores the low byte first: dword:12345678 becomes 78 56 34 12, the order FormatValue
            // puts together again.
            for (int shift = 0; shift < 32; shift += 8)
                value.data.push_back(static_cast<BYTE>(number >> shift));
            return value;
        }
        if (rest.substr(0, 3) == "hex") {
            rest.remove_prefix(3);
            value.type = REG_BINARY;
            if (!rest.empty() && rest.front() == '(') {
                const size_t close = rest.find(')');
                // The type in brackets is hexadecimal too, so hex(b) means type 11. It replaces
                // the REG_BINARY set above, which stays for plain "hex:".
                if (close == std::string_view::npos || !ParseHexNumber(rest.substr(1, close - 1), value.type))
                    throw RegTextError(lineNo, "bad hex type");
                rest.remove_prefix(close + 1);
            }
            if (rest.empty() || rest.front() != ':') throw RegTextError(lineNo, "expected ':' after hex");
            rest.remove_prefix(1);
            std::string list;
            for (;;) {
                rest = TrimRight(rest);
                // Each piece is joined to list without its backslash, so "01,\" followed by "  02"
                // is parsed as 01,02. The first line without a closing backslash ends the data,
                // even a blank one.
                if (rest.empty() || rest.back() != '\\') {
                    list += rest;
                    break;
                }
                list += rest.substr(0, rest.size() - 1);
                // Here index equals the number of lines, which is also the 1-based number of the
                // last line, the one that promised more.
                if (++index >= m_Lines.size()) throw RegTextError(index, "hex data continues past the end");
                // Run has checked only the line the value began on, so each continued line needs
                // its own check.
                if (!ValidUtf8(m_Lines[index])) throw RegTextError(index + 1, "not valid UTF-8");
                rest = TrimLeft(m_Lines[index]);
            }
            value.data = ParseHexList(list, lineNo);
            return value;
        }
        throw RegTextError(lineNo, "unrecognised value data");
    }

    static std::vector<BYTE> ParseHexList(std::string_view list, size_t lineNo) {
        std::vector<BYTE> data;
        list = TrimRight(TrimLeft(list));
        // "hex:" with nothing after it is a valid value of no bytes. In a list that is not empty,
        // a token left empty by a doubled or closing comma fails below.
        if (list.empty()) return data;
        size_t start = 0;
        for (;;) {
            const size_t comma = list.find(',', start);
            const std::string_view token = TrimRight(
                TrimLeft(list.substr(start, comma == std::string_view::npos ? comma : comma - start)));
            DWORD byte = 0;
            if (token.size() > 2 || !ParseHexNumber(token, byte)) throw RegTextError(lineNo, "bad hex byte");
            data.push_back(static_cast<BYTE>(byte));
            if (comma == std::string_view::npos) return data;
            start = comma + 1;
        }
    }

    std::vector<std::string_view> m_Lines;
};

// Works on the UTF-8 bytes, which is sound because bytes of multi-byte characters are 0x80 or
// above and cannot match a backslash or a quote. ParseQuoted undoes it.
std::string Escaped(std::u16string_view text) {
    std::string out;
    for (char c : Utf16ToUtf8(text)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// Data that reads back as the same REG_SZ from "..." form: whole UTF-16
// units ending in one NUL, no other NUL, no line breaks, no lone surrogates.
bool IsPlainString(const std::vector<BYTE>& data, std::u16string& text) {
    // Data of no bytes is not plain, as it lacks the terminator; it is written as "hex(1):" and so
    // stays distinct from "", which reads back as 00 00.
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    text.clear();
    for (size_t i = 0; i + 2 < data.size(); i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == 0 || c == u'\r' || c == u'\n') return false;
        // A high surrogate must have its low half right after it, and both are then skipped. A
        // lone half has no valid UTF-8 form, and ValidUtf8 would refuse it on reading.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

void FormatValue(std::string& out, const RegValue& value) {
    std::string line = value.name.empty() ? std::string("@") : "\"" + Escaped(value.name) + "\"";
    line += '=';
    std::u16string text;
    if (value.type == REG_SZ && IsPlainString(value.data, text)) {
        out += line + "\"" + Escaped(text) + "\"\n";
        return;
    }
    char buffer[32];
    // A REG_DWORD of another length would lose its size in this form, so it goes out below as
    // hex(4).
    if (value.type == REG_DWORD && value.data.size() == 4) {
        const DWORD number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                             (static_cast<DWORD>(value.data[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "dword:%08x\n", number);
        out += line + buffer;
        return;
    }
    if (value.type == REG_BINARY) {
        line += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
        line += buffer;
    }
    for (size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i + 1 < value.data.size() ? "%02x," : "%02x", value.data[i]);
        // A byte with its comma takes three characters, so a line filled with them stops at 79 and
        // the backslash makes 80. Continuation lines hold 25 bytes: 2 + 25 * 3 = 77, and one more
        // would reach 80.
        if (line.size() + 3 > 79) {
            out += line + "\\\n";
            line = "  ";
        }
        line += buffer;
    }
    out += line + "\n";
}

}  // namespace

std::vector<RegTextKey> ParseRegText(std::string_view text) {
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
        static_cast<unsigned char>(text[1]) == 0xFE) {
        // Needs a name of its own, because the parser keeps views into it until Run has returned.
        const std::string converted = FromUtf16Le(text.substr(2));
        return Parser(converted).Run();
    }
    // Left in place, the mark would be part of the first line and the header would not match.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return Parser(text).Run();
}

// The blank line at the end only sets keys apart for the reader; the parser skips it.
void FormatRegKey(std::string& out, std::u16string_view fullPath, const RegKey& key) {
    out += "[" + Utf16ToUtf8(fullPath) + "]\n";
    for (const auto& value : key.Values()) FormatValue(out, value);
    out += '\n';
}

void FormatRegTree(std::string& out, std::u16string_view fullPath, const RegKey& key) {
    FormatRegKey(out, fullPath, key);
    // A separate buffer, cut back to the parent's length for each child. The recursive call sees
    // it through a view, and it does not change until that call returns.
    std::u16string path(fullPath);
    for (const auto& sub : key.SubKeys()) {
        path.resize(fullPath.size());
        path += u'\\';
        path += sub->Name();
        FormatRegTree(out, path, *sub);
    }
}

std::string FormatRegHive(const RegKey& root) {
    std::string out = kRegTextHeader;
    out += "\n\n";
    // A root without values leaves no line of its own, so an empty hive is just the header and a
    // blank line.
    if (!root.Values().empty()) FormatRegKey(out, root.Name(), root);
    for (const auto& sub : root.SubKeys()) FormatRegTree(out, root.Name() + u"\\" + sub->Name(), *sub);
    return out;
}

}  // namespace comrt::registry
