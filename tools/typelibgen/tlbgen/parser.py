"""Parser of the MIDL subset that the type library is written in."""

import os

from .lexer import IdlError, Lexer
from .model import (Attr, Attrs, Coclass, CoclassItem, Enum, Enumerator, Interface, Library, Method,
                    Module, Param, TypeRef)

# Files of the runtime whose declarations the generator knows already.
KNOWN_IMPORTS = {"oaidl.idl", "ocidl.idl", "unknwn.idl", "objidl.idl", "wtypes.idl", "oleidl.idl"}

INTERFACE_ATTRS = {"uuid", "object", "dual", "oleautomation", "hidden", "restricted", "nonextensible",
                   "helpstring", "pointer_default", "local", "helpcontext", "version", "odl"}
METHOD_ATTRS = {"id", "propget", "propput", "propputref", "helpstring", "hidden", "restricted", "vararg",
                "helpcontext", "nonbrowsable", "source", "bindable", "requestedit", "displaybind",
                "defaultbind", "defaultcollelem", "uidefault", "immediatebind", "usesgetlasterror", "local"}
PARAM_ATTRS = {"in", "out", "retval", "optional", "defaultvalue", "lcid", "unique", "ref", "string"}
LIBRARY_ATTRS = {"uuid", "version", "helpstring", "lcid", "helpfile", "helpcontext", "restricted", "control",
                 "hidden"}
ENUM_ATTRS = {"uuid", "helpstring", "v1_enum", "hidden", "restricted", "public", "helpcontext", "version"}
ENUMERATOR_ATTRS = {"helpstring", "helpcontext", "hidden", "restricted"}
COCLASS_ATTRS = {"uuid", "helpstring", "appobject", "hidden", "noncreatable", "restricted", "predeclid",
                 "licensed", "control", "version", "helpcontext", "aggregatable"}
COCLASS_ITEM_ATTRS = {"default", "source", "restricted", "defaultvtable"}

# Named constants that constant expressions may use.
BUILTIN_CONSTANTS = {
    "DISPID_UNKNOWN": -1, "DISPID_VALUE": 0, "DISPID_PROPERTYPUT": -3, "DISPID_NEWENUM": -4,
    "DISPID_EVALUATE": -5, "DISPID_CONSTRUCTOR": -6, "DISPID_DESTRUCTOR": -7, "DISPID_COLLECT": -8,
    "VARIANT_TRUE": -1, "VARIANT_FALSE": 0, "TRUE": 1, "FALSE": 0,
}

_SIGN_WORDS = {"unsigned", "signed"}
_INT_WORDS = {"long", "short", "int", "char", "hyper", "__int64", "__int32", "__int8", "__int16", "small"}


class Parser:
    def __init__(self, module, include_dirs):
        self.module = module
        self.include_dirs = include_dirs
        self.active = []  # files being read, to refuse import cycles
        self.done = set()
        self.current_lib = None  # the library block being read

    # ---- files -------------------------------------------------------------
    def parse_file(self, path, from_path=None, from_line=None):
        real = os.path.realpath(path)
        if real in self.done:
            return
        if real in self.active:
            raise IdlError(from_path, from_line, f"import cycle through '{path}'")
        try:
            with open(path, encoding="utf-8-sig") as f:
                text = f.read()
        except OSError as e:
            if from_path:
                raise IdlError(from_path, from_line, f"cannot read '{path}': {e.strerror}")
            raise IdlError(path, 0, f"cannot read: {e.strerror}")
        self.active.append(real)
        self.module.files.append(path)
        saved = getattr(self, "lx", None)
        self.lx = Lexer(path, text)
        try:
            self._file_items()
        finally:
            self.lx = saved
            self.active.pop()
            self.done.add(real)

    def _resolve_import(self, name, line):
        here = os.path.dirname(self.lx.path)
        for d in [here] + list(self.include_dirs):
            candidate = os.path.join(d, name)
            if os.path.isfile(candidate):
                return candidate
        raise self.lx.error(f"cannot find imported file '{name}'", line)

    # ---- token helpers -----------------------------------------------------
    def error(self, message, line=None):
        return self.lx.error(message, line)

    def peek(self):
        return self.lx.peek()

    def next(self):
        return self.lx.next()

    def at(self, value, kind=None):
        t = self.peek()
        return t.value == value and (kind is None or t.kind == kind) and t.kind != "str"

    def accept(self, value):
        if self.at(value):
            return self.next()
        return None

    def expect(self, value, what=None):
        t = self.next()
        if t.value != value or t.kind == "str":
            raise self.error(f"expected '{value}'" + (f" {what}" if what else "") + f", found {self._desc(t)}",
                             t.line)
        return t

    def ident(self, what):
        t = self.next()
        if t.kind != "id":
            raise self.error(f"expected {what}, found {self._desc(t)}", t.line)
        return t

    def string(self, what):
        t = self.next()
        if t.kind != "str":
            raise self.error(f"expected {what} (a string), found {self._desc(t)}", t.line)
        return t.value

    @staticmethod
    def _desc(t):
        if t.kind == "eof":
            return "end of file"
        if t.kind == "str":
            return f'"{t.value}"'
        return f"'{t.value}'"

    # ---- attributes --------------------------------------------------------
    def attributes(self, allowed, what):
        if not self.at("["):
            return Attrs()
        self.next()
        items = []
        seen = set()
        while True:
            t = self.ident("an attribute name")
            name = t.value
            if name not in allowed:
                raise self.error(f"attribute '{name}' is not supported on {what}", t.line)
            if name in seen:
                raise self.error(f"attribute '{name}' given twice", t.line)
            seen.add(name)
            args, raw = [], None
            if self.at("("):
                self.next()
                if name == "uuid":
                    if self.lx.at_string():
                        raw = self.next().value
                    else:
                        raw = self.lx.raw_until_close_paren()
                    self.expect(")")
                else:
                    args = self._attr_args()
            elif name == "uuid":
                raise self.error("uuid needs a value", t.line)
            items.append(Attr(name, args, raw, t.line))
            if self.accept(","):
                continue
            self.expect("]", "after the attributes")
            break
        return Attrs(items)

    def _attr_args(self):
        args, cur, depth = [], [], 0
        while True:
            t = self.next()
            if t.kind == "eof":
                raise self.error("unterminated attribute arguments", t.line)
            if t.kind == "punct" and t.value == "(":
                depth += 1
            elif t.kind == "punct" and t.value == ")":
                if depth == 0:
                    args.append(cur)
                    return args
                depth -= 1
            elif t.kind == "punct" and t.value == "," and depth == 0:
                args.append(cur)
                cur = []
                continue
            cur.append(t)

    # ---- file level --------------------------------------------------------
    def _file_items(self):
        while True:
            t = self.peek()
            if t.kind == "eof":
                return
            if self._common_item(in_library=False):
                continue
            attrs_line = t.line
            attrs = self._lookahead_attrs()
            t = self.peek()
            if t.kind == "id" and t.value == "library":
                self._library(attrs, attrs_line)
            elif t.kind == "id" and t.value in ("interface", "dispinterface"):
                self._interface(attrs, in_library=False)
            elif t.kind == "id" and t.value == "typedef":
                self._typedef(attrs, in_library=False)
            else:
                raise self.error(f"unexpected {self._desc(t)}", t.line)

    def _lookahead_attrs(self):
        """Attributes before a declaration; which set applies depends on what follows."""
        if not self.at("["):
            return None
        self.next()
        items = []
        while True:
            t = self.ident("an attribute name")
            args, raw = [], None
            if self.at("("):
                self.next()
                if t.value == "uuid":
                    raw = self.next().value if self.lx.at_string() else self.lx.raw_until_close_paren()
                    self.expect(")")
                else:
                    args = self._attr_args()
            if any(a.name == t.value for a in items):
                raise self.error(f"attribute '{t.value}' given twice", t.line)
            items.append(Attr(t.value, args, raw, t.line))
            if self.accept(","):
                continue
            self.expect("]", "after the attributes")
            return items

    @staticmethod
    def _check_attrs(parser, items, allowed, what):
        for a in items or ():
            if a.name not in allowed:
                raise parser.error(f"attribute '{a.name}' is not supported on {what}", a.line)
        return Attrs(items or ())

    def _common_item(self, in_library):
        """import, importlib, cpp_quote, midl_pragma and stray semicolons."""
        t = self.peek()
        if t.kind == "punct" and t.value == ";":
            self.next()
            return True
        if t.kind != "id":
            return False
        if t.value == "import":
            if in_library:
                raise self.error("import inside the library block: use importlib", t.line)
            self.next()
            while True:
                line = self.peek().line
                name = self.string("a file name")
                if name.lower() not in KNOWN_IMPORTS:
                    path = self._resolve_import(name, line)
                    saved = self.lx
                    self.parse_file(path, saved.path, line)
                    self.lx = saved
                if not self.accept(","):
                    break
            self.expect(";", "after import")
            return True
        if t.value == "importlib":
            if not in_library:
                raise self.error("importlib outside the library block", t.line)
            self.next()
            self.expect("(")
            name = self.string("a type library file name")
            self.expect(")")
            self.expect(";", "after importlib")
            self.current_lib.importlibs.append(name)
            return True
        if t.value == "cpp_quote":
            self.next()
            self.expect("(")
            self.string("the quoted text")
            self.expect(")")
            self.accept(";")
            return True
        if t.value == "midl_pragma":
            self.next()
            self.ident("a pragma name")
            if self.at("("):
                self._attr_args_after_open()
            self.accept(";")
            return True
        return False

    def _attr_args_after_open(self):
        self.expect("(")
        self._attr_args()

    # ---- library -----------------------------------------------------------
    def _library(self, items, line):
        self.next()  # library
        attrs = self._check_attrs(self, items, LIBRARY_ATTRS, "a library")
        name = self.ident("the library name")
        if not attrs.has("uuid"):
            raise self.error("the library needs a uuid", name.line)
        lib = Library(name.value, attrs, self.lx.path, name.line)
        if len(self.active) > 1:
            # In an imported file: the source of a type library that the main
            # one imports (importlib); what it describes stays its own.
            if any(o.name == lib.name for o in self.module.imported_libraries):
                raise self.error(f"a second library block '{lib.name}'", name.line)
            self.module.imported_libraries.append(lib)
        else:
            if self.module.library is not None:
                raise self.error("a second library block", name.line)
            self.module.library = lib
        outer, self.current_lib = self.current_lib, lib
        try:
            self._library_items()
        finally:
            self.current_lib = outer

    def _library_items(self):
        self.expect("{")
        while not self.at("}"):
            t = self.peek()
            if t.kind == "eof":
                raise self.error("unterminated library block", t.line)
            if self._common_item(in_library=True):
                continue
            items = self._lookahead_attrs()
            t = self.peek()
            if t.kind == "id" and t.value in ("interface", "dispinterface"):
                self._interface(items, in_library=True)
            elif t.kind == "id" and t.value == "typedef":
                self._typedef(items, in_library=True)
            elif t.kind == "id" and t.value == "coclass":
                self._coclass(items)
            else:
                raise self.error(f"unexpected {self._desc(t)} in the library block", t.line)
        self.expect("}")
        self.accept(";")

    def _mention(self, kind, name, line):
        lib = self.current_lib
        if lib is not None and all(m[1] != name for m in lib.mentions):
            lib.mentions.append((kind, name, self.lx.path, line))

    # ---- interfaces --------------------------------------------------------
    def _interface(self, items, in_library):
        kw = self.next()
        is_disp = kw.value == "dispinterface"
        name_tok = self.ident("an interface name")
        name = name_tok.value
        itf = self.module.interfaces.get(name)
        if itf is None:
            itf = Interface(name, self.lx.path, name_tok.line)
            self.module.interfaces[name] = itf
        if self.at(";"):
            self.next()
            if items:
                raise self.error("attributes on a forward declaration", name_tok.line)
            if is_disp and not itf.defined:
                itf.dispinterface = True
            if in_library:
                self._mention("interface", name, name_tok.line)
            return
        if is_disp:
            raise self.error("dispinterface definitions are not supported (use a dual interface)", name_tok.line)
        if itf.defined:
            raise self.error(f"interface '{name}' is defined twice (first at {itf.def_path}:{itf.def_line})",
                             name_tok.line)
        itf.attrs = self._check_attrs(self, items, INTERFACE_ATTRS, "an interface")
        itf.defined = True
        itf.def_path, itf.def_line = self.lx.path, name_tok.line
        if in_library:
            self._mention("interface", name, name_tok.line)
        if self.accept(":"):
            itf.base = self.ident("the base interface").value
        else:
            raise self.error(f"interface '{name}' needs a base interface", name_tok.line)
        self.expect("{")
        while not self.at("}"):
            t = self.peek()
            if t.kind == "eof":
                raise self.error(f"unterminated interface '{name}'", t.line)
            if t.kind == "id" and t.value == "cpp_quote":
                self._common_item(False)
                continue
            if self.accept(";"):
                continue
            itf.methods.append(self._method())
        self.expect("}")
        self.accept(";")

    def _method(self):
        attrs = self.attributes(METHOD_ATTRS, "a method")
        ret = self._type()
        name = self.ident("a method name")
        self.expect("(", f"after '{name.value}'")
        params = []
        if self.at("void"):
            t = self.next()
            if not self.at(")"):
                # 'void* p' as the first parameter
                params.append(self._param(first_void=t))
        elif not self.at(")"):
            params.append(self._param())
        while self.accept(","):
            params.append(self._param())
        self.expect(")", "after the parameters")
        self.expect(";", f"after method '{name.value}'")
        return Method(name.value, ret, params, attrs, name.line)

    def _param(self, first_void=None):
        if first_void is not None:
            attrs = Attrs()
            type_ = self._type_rest(TypeRef("void", first_void.line))
        else:
            attrs = self.attributes(PARAM_ATTRS, "a parameter")
            type_ = self._type()
        t = self.ident("a parameter name")
        if self.at("["):
            raise self.error("array parameters are not supported", t.line)
        return Param(t.value, type_, attrs, t.line)

    def _type(self):
        t = self.peek()
        const = False
        if t.kind == "id" and t.value == "const":
            self.next()
            const = True
            t = self.peek()
        if t.kind != "id":
            raise self.error(f"expected a type, found {self._desc(t)}", t.line)
        self.next()
        line = t.line
        if t.value == "SAFEARRAY":
            self.expect("(", "after SAFEARRAY")
            elem = self._type()
            self.expect(")", "after the SAFEARRAY element type")
            ref = TypeRef("SAFEARRAY", line, elem=elem, const=const)
        elif t.value in ("struct", "union"):
            raise self.error(f"{t.value} types are not supported", line)
        elif t.value == "enum":
            ref = TypeRef(self.ident("an enumeration name").value, line, const=const)
        elif t.value in _SIGN_WORDS or t.value in _INT_WORDS:
            words = [t.value]
            while self.peek().kind == "id" and self.peek().value in _INT_WORDS:
                words.append(self.next().value)
            ref = TypeRef(" ".join(words), line, const=const)
        else:
            ref = TypeRef(t.value, line, const=const)
        return self._type_rest(ref)

    def _type_rest(self, ref):
        while True:
            if self.accept("*"):
                ref.ptr += 1
            elif self.at("const"):
                self.next()
            else:
                return ref

    # ---- typedef enum ------------------------------------------------------
    def _typedef(self, items, in_library):
        self.next()  # typedef
        inner = self._lookahead_attrs()
        if items and inner:
            raise self.error("attributes both before and after typedef")
        attrs = self._check_attrs(self, items or inner, ENUM_ATTRS, "an enumeration")
        t = self.next()
        if t.kind != "id" or t.value != "enum":
            raise self.error(f"only 'typedef enum' is supported, found {self._desc(t)}", t.line)
        tag = None
        if self.peek().kind == "id":
            tag = self.next().value
        self.expect("{")
        members = []
        value = 0
        while not self.at("}"):
            m_attrs = self.attributes(ENUMERATOR_ATTRS, "an enumerator")
            mt = self.ident("an enumerator name")
            if self.accept("="):
                value = self._const_expr_until((",", "}"))
            if mt.value in self.module.constants:
                raise self.error(f"enumerator '{mt.value}' is declared twice", mt.line)
            value = _to_int32(value, self, mt.line)
            members.append(Enumerator(mt.value, value, m_attrs, mt.line))
            self.module.constants[mt.value] = value
            value += 1
            if not self.accept(","):
                break
        self.expect("}")
        name_tok = self.ident("the enumeration's typedef name")
        while self.accept(","):
            self.ident("a typedef name")
        self.expect(";", "after the enumeration")
        name = name_tok.value
        if tag and tag != name:
            pass  # the typedef name is the type's name
        if name in self.module.enums:
            raise self.error(f"enumeration '{name}' is defined twice", name_tok.line)
        self.module.enums[name] = Enum(name, attrs, members, self.lx.path, name_tok.line)
        if in_library:
            self._mention("enum", name, name_tok.line)

    def _const_expr_until(self, stops):
        toks = []
        depth = 0
        while True:
            t = self.peek()
            if t.kind == "eof":
                raise self.error("unterminated expression", t.line)
            if depth == 0 and t.kind == "punct" and t.value in stops:
                break
            if t.kind == "punct" and t.value == "(":
                depth += 1
            if t.kind == "punct" and t.value == ")":
                depth -= 1
            toks.append(self.next())
        return evaluate(toks, self.module.constants, self)

    # ---- coclass -----------------------------------------------------------
    def _coclass(self, items):
        self.next()
        attrs = self._check_attrs(self, items, COCLASS_ATTRS, "a coclass")
        name = self.ident("a class name")
        if not attrs.has("uuid"):
            raise self.error(f"coclass '{name.value}' needs a uuid", name.line)
        if name.value in self.module.coclasses:
            raise self.error(f"coclass '{name.value}' is defined twice", name.line)
        self.expect("{")
        entries = []
        while not self.at("}"):
            a = self.attributes(COCLASS_ITEM_ATTRS, "a class's interface")
            kw = self.next()
            if kw.kind != "id" or kw.value not in ("interface", "dispinterface"):
                raise self.error(f"expected 'interface' or 'dispinterface', found {self._desc(kw)}", kw.line)
            it = self.ident("an interface name")
            self.expect(";", "after the interface name")
            entries.append(CoclassItem(kw.value, it.value, a, it.line))
        self.expect("}")
        self.accept(";")
        cc = Coclass(name.value, attrs, entries, self.lx.path, name.line)
        self.module.coclasses[name.value] = cc
        self._mention("coclass", name.value, name.line)
        for e in entries:
            self._mention("interface", e.name, e.line)


def _to_int32(value, parser, line):
    if not isinstance(value, int):
        raise parser.error("an enumerator value must be an integer", line)
    if value > 0xFFFFFFFF or value < -0x80000000:
        raise parser.error(f"value {value} does not fit in 32 bits", line)
    if value > 0x7FFFFFFF:
        value -= 0x100000000
    return value


def evaluate(tokens, constants, parser):
    """Value of a constant expression: integers, strings, names of constants,
    unary - ~ + !, and binary * / % + - << >> & ^ |."""
    pos = 0

    def peek():
        return tokens[pos] if pos < len(tokens) else None

    def line():
        t = peek() or (tokens[-1] if tokens else None)
        return t.line if t else None

    def take():
        nonlocal pos
        t = tokens[pos]
        pos += 1
        return t

    def is_op(t, ops):
        return t is not None and t.kind == "punct" and t.value in ops

    def primary():
        t = peek()
        if t is None:
            raise parser.error("missing value", line())
        take()
        if t.kind == "num":
            if isinstance(t.value, str):
                return float(t.value)
            return t.value
        if t.kind == "str":
            return t.value
        if t.kind == "id":
            if t.value in constants:
                return constants[t.value]
            if t.value in BUILTIN_CONSTANTS:
                return BUILTIN_CONSTANTS[t.value]
            raise parser.error(f"unknown constant '{t.value}'", t.line)
        if is_op(t, "("):
            v = binary(0)
            if not is_op(peek(), ")"):
                raise parser.error("expected ')'", line())
            take()
            return v
        raise parser.error(f"unexpected '{t.value}' in a constant expression", t.line)

    def unary():
        t = peek()
        if is_op(t, ("-", "~", "+", "!")):
            take()
            v = unary()
            if not isinstance(v, (int, float)) or (t.value in "~!" and not isinstance(v, int)):
                raise parser.error(f"operator '{t.value}' needs a number", t.line)
            return {"-": lambda: -v, "+": lambda: v, "~": lambda: ~v, "!": lambda: int(not v)}[t.value]()
        return primary()

    levels = [("|",), ("^",), ("&",), ("<<", ">>"), ("+", "-"), ("*", "/", "%")]

    def binary(level):
        if level == len(levels):
            return unary()
        v = binary(level + 1)
        while is_op(peek(), levels[level]):
            op = take()
            w = binary(level + 1)
            if not isinstance(v, int) or not isinstance(w, int):
                raise parser.error(f"operator '{op.value}' needs integers", op.line)
            if op.value in "/%" and w == 0:
                raise parser.error("division by zero", op.line)
            v = {"|": v | w, "^": v ^ w, "&": v & w, "<<": v << w if op.value == "<<" else 0,
                 ">>": v >> w if op.value == ">>" else 0, "+": v + w, "-": v - w, "*": v * w,
                 "/": int(v / w) if w else 0, "%": v % w if w else 0}[op.value]
        return v

    if not tokens:
        raise parser.error("missing value")
    value = binary(0)
    if pos != len(tokens):
        raise parser.error(f"unexpected '{tokens[pos].value}' in a constant expression", tokens[pos].line)
    return value
