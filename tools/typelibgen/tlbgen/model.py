"""What the parser reads from the IDL files: interfaces, enumerations, classes
and the library block, in the order they appear."""


class Attr:
    __slots__ = ("name", "args", "raw", "line")

    def __init__(self, name, args, raw, line):
        self.name = name
        self.args = args  # list of token lists, one per comma-separated argument
        self.raw = raw    # raw text of a uuid attribute
        self.line = line


class Attrs:
    """Attributes of one declaration, by name, in the order written."""

    def __init__(self, items=()):
        self.items = {}
        for a in items:
            self.items[a.name] = a

    def has(self, name):
        return name in self.items

    def get(self, name):
        return self.items.get(name)

    def names(self):
        return list(self.items)


class TypeRef:
    """A type as written: a base name, or SAFEARRAY(elem); then pointers."""

    __slots__ = ("base", "elem", "ptr", "const", "line")

    def __init__(self, base, line, elem=None, ptr=0, const=False):
        self.base = base
        self.elem = elem
        self.ptr = ptr
        self.const = const
        self.line = line

    def __str__(self):
        s = f"SAFEARRAY({self.elem})" if self.base == "SAFEARRAY" else self.base
        return ("const " if self.const else "") + s + "*" * self.ptr


class Param:
    def __init__(self, name, type_, attrs, line):
        self.name = name
        self.type = type_
        self.attrs = attrs
        self.line = line


class Method:
    def __init__(self, name, ret, params, attrs, line):
        self.name = name
        self.ret = ret
        self.params = params
        self.attrs = attrs
        self.line = line
        if attrs.has("propget"):
            self.kind = "propget"
        elif attrs.has("propput"):
            self.kind = "propput"
        elif attrs.has("propputref"):
            self.kind = "propputref"
        else:
            self.kind = "func"
        self.memid = None  # assigned by the resolver

    @property
    def cpp_name(self):
        prefix = {"propget": "get_", "propput": "put_", "propputref": "putref_", "func": ""}[self.kind]
        return prefix + self.name


class Interface:
    def __init__(self, name, path, line):
        self.name = name
        self.path = path
        self.line = line
        self.attrs = Attrs()
        self.base = None
        self.methods = []
        self.defined = False
        self.dispinterface = False
        self.def_path = None
        self.def_line = None


class Enumerator:
    def __init__(self, name, value, attrs, line):
        self.name = name
        self.value = value
        self.attrs = attrs
        self.line = line


class Enum:
    def __init__(self, name, attrs, members, path, line):
        self.name = name
        self.attrs = attrs
        self.members = members
        self.path = path
        self.line = line


class CoclassItem:
    def __init__(self, kind, name, attrs, line):
        self.kind = kind  # "interface" or "dispinterface"
        self.name = name
        self.attrs = attrs
        self.line = line


class Coclass:
    def __init__(self, name, attrs, items, path, line):
        self.name = name
        self.attrs = attrs
        self.items = items
        self.path = path
        self.line = line


class Library:
    def __init__(self, name, attrs, path, line):
        self.name = name
        self.attrs = attrs
        self.path = path
        self.line = line
        self.importlibs = []
        self.mentions = []  # (kind, name, path, line) in order: "interface", "enum", "coclass"


class Module:
    """Everything read from the main IDL file and the files it imports."""

    def __init__(self):
        self.interfaces = {}  # name -> Interface, in order of first appearance
        self.enums = {}
        self.coclasses = {}
        self.library = None
        self.imported_libraries = []  # library blocks of imported files: libraries the main one imports
        self.files = []       # every IDL file read, for the dependency list
        self.constants = {}   # enumerator name -> value, for constant expressions
