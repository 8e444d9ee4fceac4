"""Tokens of the MIDL subset: identifiers, numbers, strings and punctuation.

The lexer works on demand so that the parser can take the raw text of a uuid
attribute, which is not a sequence of ordinary tokens.
"""


class IdlError(Exception):
    """An error in an IDL file, reported as "file:line: message"."""

    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")
        self.path = path
        self.line = line
        self.message = message


class Token:
    __slots__ = ("kind", "value", "line")

    def __init__(self, kind, value, line):
        self.kind = kind      # "id", "num", "str", "punct", "eof"
        self.value = value
        self.line = line

    def __repr__(self):
        return f"Token({self.kind}, {self.value!r}, {self.line})"


_PUNCT2 = ("<<", ">>")
_PUNCT1 = "[](){};,:*=-+|&~.<>/!"


class Lexer:
    def __init__(self, path, text):
        self.path = path
        self.text = text
        self.pos = 0
        self.line = 1
        self._peeked = None

    def error(self, message, line=None):
        return IdlError(self.path, self.line if line is None else line, message)

    def _skip_space(self):
        text, n = self.text, len(self.text)
        while self.pos < n:
            c = text[self.pos]
            if c == "\n":
                self.line += 1
                self.pos += 1
            elif c in " \t\r\f\v":
                self.pos += 1
            elif text.startswith("//", self.pos):
                end = text.find("\n", self.pos)
                self.pos = n if end < 0 else end
            elif text.startswith("/*", self.pos):
                end = text.find("*/", self.pos + 2)
                if end < 0:
                    raise self.error("unterminated comment")
                self.line += text.count("\n", self.pos, end)
                self.pos = end + 2
            else:
                break

    def _read(self):
        self._skip_space()
        text, n = self.text, len(self.text)
        if self.pos >= n:
            return Token("eof", None, self.line)
        c = text[self.pos]
        start = self.pos
        line = self.line
        if c == "#":
            raise self.error("preprocessor directives are not supported")
        if c.isalpha() or c == "_":
            while self.pos < n and (text[self.pos].isalnum() or text[self.pos] == "_"):
                self.pos += 1
            return Token("id", text[start:self.pos], line)
        if c.isdigit():
            if text.startswith(("0x", "0X"), self.pos):
                self.pos += 2
                while self.pos < n and text[self.pos] in "0123456789abcdefABCDEF":
                    self.pos += 1
                digits = text[start:self.pos]
                if len(digits) == 2:
                    raise self.error("malformed hexadecimal number")
                value = int(digits, 16)
            else:
                while self.pos < n and text[self.pos].isdigit():
                    self.pos += 1
                if self.pos + 1 < n and text[self.pos] == "." and text[self.pos + 1].isdigit():
                    self.pos += 1
                    while self.pos < n and text[self.pos].isdigit():
                        self.pos += 1
                    return Token("num", text[start:self.pos], line)  # version numbers, reals
                value = int(text[start:self.pos], 10)
            while self.pos < n and text[self.pos] in "uUlL":
                self.pos += 1
            if self.pos < n and (text[self.pos].isalnum() or text[self.pos] == "_"):
                raise self.error(f"malformed number '{text[start:self.pos + 1]}'")
            return Token("num", value, line)
        if c == '"':
            self.pos += 1
            out = []
            while True:
                if self.pos >= n or text[self.pos] == "\n":
                    raise self.error("unterminated string", line)
                ch = text[self.pos]
                if ch == '"':
                    self.pos += 1
                    break
                if ch == "\\":
                    self.pos += 1
                    if self.pos >= n:
                        raise self.error("unterminated string", line)
                    esc = text[self.pos]
                    simple = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0"}
                    if esc in simple:
                        out.append(simple[esc])
                        self.pos += 1
                    elif esc == "x":
                        self.pos += 1
                        hs = self.pos
                        while self.pos < n and text[self.pos] in "0123456789abcdefABCDEF":
                            self.pos += 1
                        if hs == self.pos:
                            raise self.error("malformed escape in string")
                        out.append(chr(int(text[hs:self.pos], 16)))
                    else:
                        raise self.error(f"unknown escape '\\{esc}' in string")
                    continue
                out.append(ch)
                self.pos += 1
            return Token("str", "".join(out), line)
        for p in _PUNCT2:
            if text.startswith(p, self.pos):
                self.pos += 2
                return Token("punct", p, line)
        if c in _PUNCT1:
            self.pos += 1
            return Token("punct", c, line)
        raise self.error(f"unexpected character '{c}'")

    def peek(self):
        if self._peeked is None:
            self._peeked = self._read()
        return self._peeked

    def next(self):
        tok = self.peek()
        self._peeked = None
        return tok

    def at_string(self):
        """Whether a string comes next, without reading it as a token."""
        if self._peeked is not None:
            return self._peeked.kind == "str"
        self._skip_space()
        return self.pos < len(self.text) and self.text[self.pos] == '"'

    def raw_until_close_paren(self):
        """The raw text up to the next ')', which is left unread."""
        if self._peeked is not None:
            raise self.error("internal: raw text after a peeked token")
        end = self.text.find(")", self.pos)
        if end < 0 or "\n" in self.text[self.pos:end]:
            raise self.error("expected ')'")
        raw = self.text[self.pos:end]
        self.pos = end
        return raw.strip()
