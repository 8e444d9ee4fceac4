"""From what was parsed to the type library: the order of its type
descriptions, the resolved parameter types, member ids and flags."""

import re

from .lexer import IdlError
from .parser import evaluate

VT = {
    "VT_EMPTY": 0, "VT_NULL": 1, "VT_I2": 2, "VT_I4": 3, "VT_R4": 4, "VT_R8": 5, "VT_CY": 6, "VT_DATE": 7,
    "VT_BSTR": 8, "VT_DISPATCH": 9, "VT_ERROR": 10, "VT_BOOL": 11, "VT_VARIANT": 12, "VT_UNKNOWN": 13,
    "VT_DECIMAL": 14, "VT_I1": 16, "VT_UI1": 17, "VT_UI2": 18, "VT_UI4": 19, "VT_I8": 20, "VT_UI8": 21,
    "VT_INT": 22, "VT_UINT": 23, "VT_VOID": 24, "VT_HRESULT": 25, "VT_PTR": 26, "VT_SAFEARRAY": 27,
    "VT_USERDEFINED": 29, "VT_ARRAY": 0x2000, "VT_BYREF": 0x4000,
}
VT_NAME = {v: k for k, v in VT.items()}

# name as written -> (C++ type, VARIANT type name; None: not an Automation type)
SCALARS = {
    "BSTR": ("BSTR", "VT_BSTR"), "VARIANT": ("VARIANT", "VT_VARIANT"), "VARIANTARG": ("VARIANTARG", "VT_VARIANT"),
    "VARIANT_BOOL": ("VARIANT_BOOL", "VT_BOOL"), "DATE": ("DATE", "VT_DATE"),
    "LONG": ("LONG", "VT_I4"), "long": ("LONG", "VT_I4"), "long int": ("LONG", "VT_I4"),
    "signed long": ("LONG", "VT_I4"), "__int32": ("LONG", "VT_I4"),
    "INT": ("INT", "VT_INT"), "int": ("INT", "VT_INT"), "signed int": ("INT", "VT_INT"),
    "ULONG": ("ULONG", "VT_UI4"), "unsigned long": ("ULONG", "VT_UI4"), "unsigned long int": ("ULONG", "VT_UI4"),
    "UINT": ("UINT", "VT_UINT"), "unsigned int": ("UINT", "VT_UINT"), "unsigned": ("UINT", "VT_UINT"),
    "SHORT": ("SHORT", "VT_I2"), "short": ("SHORT", "VT_I2"), "signed short": ("SHORT", "VT_I2"),
    "short int": ("SHORT", "VT_I2"),
    "USHORT": ("USHORT", "VT_UI2"), "unsigned short": ("USHORT", "VT_UI2"), "WORD": ("WORD", "VT_UI2"),
    "BYTE": ("BYTE", "VT_UI1"), "byte": ("BYTE", "VT_UI1"), "unsigned char": ("BYTE", "VT_UI1"),
    "CHAR": ("CHAR", "VT_I1"), "char": ("CHAR", "VT_I1"), "signed char": ("CHAR", "VT_I1"), "small": ("CHAR", "VT_I1"),
    "HRESULT": ("HRESULT", "VT_HRESULT"), "SCODE": ("SCODE", "VT_ERROR"),
    "DOUBLE": ("DOUBLE", "VT_R8"), "double": ("DOUBLE", "VT_R8"),
    "FLOAT": ("FLOAT", "VT_R4"), "float": ("FLOAT", "VT_R4"),
    "CY": ("CY", "VT_CY"), "CURRENCY": ("CY", "VT_CY"),
    "LONGLONG": ("LONGLONG", "VT_I8"), "hyper": ("LONGLONG", "VT_I8"), "__int64": ("LONGLONG", "VT_I8"),
    "long long": ("LONGLONG", "VT_I8"), "unsigned long long": ("ULONGLONG", "VT_UI8"),
    "ULONGLONG": ("ULONGLONG", "VT_UI8"), "unsigned hyper": ("ULONGLONG", "VT_UI8"),
    "unsigned __int64": ("ULONGLONG", "VT_UI8"),
    "DWORD": ("DWORD", "VT_UI4"), "BOOL": ("BOOL", "VT_I4"), "LCID": ("LCID", "VT_UI4"),
    "DISPID": ("DISPID", "VT_I4"), "MEMBERID": ("MEMBERID", "VT_I4"), "OLE_COLOR": ("ULONG", "VT_UI4"),
    "void": ("void", "VT_VOID"),
    # plain C types that private interfaces may use
    "LPOLESTR": ("LPOLESTR", None), "LPCOLESTR": ("LPCOLESTR", None), "LPWSTR": ("LPWSTR", None),
    "LPCWSTR": ("LPCWSTR", None), "LPSTR": ("LPSTR", None), "LPCSTR": ("LPCSTR", None),
    "OLECHAR": ("OLECHAR", None), "WCHAR": ("WCHAR", None), "wchar_t": ("OLECHAR", None),
    "GUID": ("GUID", None), "IID": ("IID", None), "CLSID": ("CLSID", None), "REFIID": ("REFIID", None),
    "REFGUID": ("REFGUID", None), "REFCLSID": ("REFCLSID", None), "LPVOID": ("LPVOID", None),
    "PVOID": ("PVOID", None), "LONG_PTR": ("LONG_PTR", None), "ULONG_PTR": ("ULONG_PTR", None),
    "DWORD_PTR": ("DWORD_PTR", None), "INT_PTR": ("INT_PTR", None), "UINT_PTR": ("UINT_PTR", None),
    "HANDLE": ("HANDLE", None), "HMODULE": ("HMODULE", None), "HINSTANCE": ("HINSTANCE", None),
    "SIZE_T": ("SIZE_T", None), "EXCEPINFO": ("EXCEPINFO", None), "DISPPARAMS": ("DISPPARAMS", None),
}

# Interfaces of the runtime: name -> (base, IID symbol)
KNOWN_INTERFACES = {
    "IUnknown": (None, "IID_IUnknown"), "IDispatch": ("IUnknown", "IID_IDispatch"),
    "IEnumVARIANT": ("IUnknown", "IID_IEnumVARIANT"), "IClassFactory": ("IUnknown", "IID_IClassFactory"),
    "IErrorInfo": ("IUnknown", "IID_IErrorInfo"), "ICreateErrorInfo": ("IUnknown", "IID_ICreateErrorInfo"),
    "ISupportErrorInfo": ("IUnknown", "IID_ISupportErrorInfo"), "IMarshal": ("IUnknown", "IID_IMarshal"),
    "ITypeInfo": ("IUnknown", "IID_ITypeInfo"), "ITypeLib": ("IUnknown", "IID_ITypeLib"),
    "IStream": ("IUnknown", "IID_IStream"),
}

# VARIANT member holding a value / a pointer to a value of each type
VALUE_FIELD = {
    "VT_I2": "iVal", "VT_I4": "lVal", "VT_R4": "fltVal", "VT_R8": "dblVal", "VT_CY": "cyVal", "VT_DATE": "date",
    "VT_BSTR": "bstrVal", "VT_DISPATCH": "pdispVal", "VT_ERROR": "scode", "VT_BOOL": "boolVal",
    "VT_UNKNOWN": "punkVal", "VT_I1": "cVal", "VT_UI1": "bVal", "VT_UI2": "uiVal", "VT_UI4": "ulVal",
    "VT_I8": "llVal", "VT_UI8": "ullVal", "VT_INT": "intVal", "VT_UINT": "uintVal",
}
REF_FIELD = {
    "VT_I2": "piVal", "VT_I4": "plVal", "VT_R4": "pfltVal", "VT_R8": "pdblVal", "VT_CY": "pcyVal",
    "VT_DATE": "pdate", "VT_BSTR": "pbstrVal", "VT_DISPATCH": "ppdispVal", "VT_ERROR": "pscode",
    "VT_BOOL": "pboolVal", "VT_UNKNOWN": "ppunkVal", "VT_I1": "pcVal", "VT_UI1": "pbVal", "VT_UI2": "puiVal",
    "VT_UI4": "pulVal", "VT_I8": "pllVal", "VT_UI8": "pullVal", "VT_INT": "pintVal", "VT_UINT": "puintVal",
    "VT_VARIANT": "pvarVal",
}

TYPEFLAG = {"appobject": 0x1, "cancreate": 0x2, "licensed": 0x4, "predeclid": 0x8, "hidden": 0x10,
            "control": 0x20, "dual": 0x40, "nonextensible": 0x80, "oleautomation": 0x100, "restricted": 0x200,
            "aggregatable": 0x400, "dispatchable": 0x1000}
FUNCFLAG = {"restricted": 0x1, "source": 0x2, "bindable": 0x4, "requestedit": 0x8, "displaybind": 0x10,
            "defaultbind": 0x20, "hidden": 0x40, "usesgetlasterror": 0x80, "defaultcollelem": 0x100,
            "uidefault": 0x200, "nonbrowsable": 0x400, "immediatebind": 0x1000}
VARFLAG = {"hidden": 0x40, "restricted": 0x80}
IMPLFLAG = {"default": 0x1, "source": 0x2, "restricted": 0x4, "defaultvtable": 0x8}
PARAMFLAG = {"in": 0x1, "out": 0x2, "lcid": 0x4, "retval": 0x8, "optional": 0x10, "hasdefault": 0x20}
INVOKEKIND = {"func": 1, "propget": 2, "propput": 4, "propputref": 8}
TKIND = {"enum": 0, "interface": 3, "dispatch": 4, "coclass": 5}

_GUID_RE = re.compile(r"^([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})$")


class RType:
    """A resolved type."""

    def __init__(self, cpp, vt, tdesc, ref=None, iface=None, enum=None):
        self.cpp = cpp          # C++ spelling
        self.vt = vt            # VARIANT type (int), None when not an Automation type
        self.tdesc = tdesc      # type description chain, names of VT_ constants
        self.ref = ref          # name of the library type that VT_USERDEFINED refers to
        self.iface = iface      # interface name, for interface pointers (and pointers to them)
        self.enum = enum        # enumeration name, for enumerations (and pointers to them)

    @property
    def byref(self):
        return self.vt is not None and bool(self.vt & VT["VT_BYREF"])

    @property
    def base_vt(self):
        return None if self.vt is None else self.vt & ~VT["VT_BYREF"]


class RParam:
    def __init__(self, p, rtype, flags, default):
        self.name = p.name
        self.line = p.line
        self.type = rtype
        self.flags = flags
        self.default = default  # (vt name, int, float, str) or None
        self.src = p


class RFunc:
    def __init__(self, m, params, ret, memid, flags, vtable_index):
        self.method = m
        self.name = m.name
        self.kind = m.kind
        self.params = params
        self.ret = ret
        self.memid = memid
        self.flags = flags
        self.vtable_index = vtable_index
        self.vararg = m.attrs.has("vararg")
        self.help = None
        self.help_context = 0
        self.dispatchable = False  # a thunk can call it


class LibType:
    def __init__(self, kind, name, obj):
        self.kind = kind   # "interface", "enum", "coclass"
        self.name = name
        self.obj = obj
        self.index = -1
        self.typekind = None
        self.flags = 0
        self.guid = None   # parsed GUID tuple, or None
        self.help = None
        self.help_context = 0
        self.version = (0, 0)
        self.funcs = []
        self.vars = []     # (name, memid, value, flags, help, help_context)
        self.impls = []    # (type name, flags)


class Library:
    def __init__(self):
        self.name = None
        self.libid = None
        self.version = (0, 0)
        self.lcid = 0
        self.flags = 0
        self.help = None
        self.help_file = None
        self.help_context = 0
        self.types = []
        self.by_name = {}
        # interfaces described by imported libraries: (interface, its library), in order
        self.imports = []
        self.import_index = {}


def parse_guid(text, path, line):
    m = _GUID_RE.match(text.strip())
    if not m:
        raise IdlError(path, line, f"malformed uuid '{text}'")
    a, b, c, d, e = m.groups()
    data4 = [int(d[0:2], 16), int(d[2:4], 16)] + [int(e[i:i + 2], 16) for i in range(0, 12, 2)]
    return (int(a, 16), int(b, 16), int(c, 16), data4)


class Resolver:
    def __init__(self, module):
        self.module = module
        self.lib = Library()

    # ---- helpers -----------------------------------------------------------
    def _err(self, path, line, message):
        return IdlError(path, line, message)

    def attr_string(self, attrs, name, path):
        a = attrs.get(name)
        if a is None:
            return None
        if len(a.args) != 1 or len(a.args[0]) != 1 or a.args[0][0].kind != "str":
            raise self._err(path, a.line, f"{name} needs one string")
        return a.args[0][0].value

    def attr_int(self, attrs, name, path, parser_like):
        a = attrs.get(name)
        if a is None:
            return None
        if len(a.args) != 1:
            raise self._err(path, a.line, f"{name} needs one value")
        v = evaluate(a.args[0], self.module.constants, parser_like)
        if not isinstance(v, int):
            raise self._err(path, a.line, f"{name} needs an integer")
        return v

    def attr_version(self, attrs, path):
        a = attrs.get("version")
        if a is None:
            return (0, 0)
        if len(a.args) != 1 or len(a.args[0]) != 1 or a.args[0][0].kind != "num":
            raise self._err(path, a.line, "version needs the form major.minor")
        v = a.args[0][0].value
        text = str(v)
        parts = text.split(".")
        if len(parts) == 1:
            parts.append("0")
        if len(parts) != 2 or not all(p.isdigit() for p in parts):
            raise self._err(path, a.line, "version needs the form major.minor")
        major, minor = int(parts[0]), int(parts[1])
        if major > 0xFFFF or minor > 0xFFFF:
            raise self._err(path, a.line, "version number out of range")
        return (major, minor)

    def attr_guid(self, attrs, path):
        a = attrs.get("uuid")
        return None if a is None else parse_guid(a.raw, path, a.line)

    class _Where:
        """Stands in for the parser when evaluating attribute arguments."""

        def __init__(self, path, line):
            self.path, self.line = path, line

        def error(self, message, line=None):
            return IdlError(self.path, line or self.line, message)

    # ---- interfaces --------------------------------------------------------
    def root_of(self, name, path, line, seen=None):
        """'IDispatch' or 'IUnknown': where an interface's inheritance ends."""
        seen = seen or set()
        if name in ("IUnknown", "IDispatch"):
            return name
        if name in seen:
            raise self._err(path, line, f"interface '{name}' inherits from itself")
        seen.add(name)
        if name in KNOWN_INTERFACES:
            return self.root_of(KNOWN_INTERFACES[name][0], path, line, seen)
        itf = self.module.interfaces.get(name)
        if itf is None or not itf.defined:
            raise self._err(path, line, f"unknown interface '{name}'")
        return self.root_of(itf.base, itf.def_path, itf.def_line, seen)

    def depth_of(self, name):
        if name == "IUnknown":
            return 0
        if name in KNOWN_INTERFACES:
            return 1 + self.depth_of(KNOWN_INTERFACES[name][0])
        return 1 + self.depth_of(self.module.interfaces[name].base)

    def is_interface(self, name):
        return name in KNOWN_INTERFACES or (name in self.module.interfaces)

    def resolve_type(self, t, path):
        """RType of a written type."""
        if t.base == "SAFEARRAY":
            elem = self.resolve_type(t.elem, path)
            if elem.vt is None or elem.byref or elem.base_vt in (VT["VT_VOID"], VT["VT_HRESULT"]):
                raise self._err(path, t.line, f"SAFEARRAY of '{t.elem}' is not supported")
            r = RType("SAFEARRAY*", VT["VT_ARRAY"] | elem.vt, ["VT_SAFEARRAY"] + elem.tdesc, elem.ref,
                      elem.iface, elem.enum)
            levels = t.ptr
        elif self.is_interface(t.base):
            if t.ptr == 0:
                raise self._err(path, t.line, f"interface '{t.base}' passed by value")
            name = t.base
            root = self.root_of(name, path, t.line)
            vt_name = "VT_DISPATCH" if root == "IDispatch" else "VT_UNKNOWN"
            if name == "IUnknown":
                tdesc, ref = ["VT_UNKNOWN"], None
            elif name == "IDispatch":
                tdesc, ref = ["VT_DISPATCH"], None
            elif name in self.lib.by_name or name in self.lib.import_index:
                tdesc, ref = ["VT_PTR", "VT_USERDEFINED"], name
            else:
                tdesc, ref = [vt_name], None
            r = RType(name + "*", VT[vt_name], tdesc, ref, iface=name)
            levels = t.ptr - 1
        elif t.base in self.module.enums:
            name = t.base
            if name in self.lib.by_name:
                tdesc, ref = ["VT_USERDEFINED"], name
            else:
                tdesc, ref = ["VT_I4"], None
            r = RType(name, VT["VT_I4"], tdesc, ref, enum=name)
            levels = t.ptr
        elif t.base in SCALARS:
            cpp, vt_name = SCALARS[t.base]
            if vt_name is None or (vt_name == "VT_VOID" and t.ptr):
                stars = "*" * t.ptr
                return RType(("const " if t.const else "") + cpp + stars, None, [])
            r = RType(cpp, VT[vt_name], [vt_name])
            levels = t.ptr
        else:
            raise self._err(path, t.line, f"unknown type '{t.base}'")
        for _ in range(levels):
            r.cpp += "*"
            if r.vt is None or r.byref or r.base_vt in (VT["VT_VOID"], VT["VT_HRESULT"]):
                r.vt = None
            else:
                r.vt |= VT["VT_BYREF"]
            r.tdesc = ["VT_PTR"] + r.tdesc
        if t.const:
            r.cpp = "const " + r.cpp
        if len(r.tdesc) > 4:
            r.vt = None
        return r

    def default_value(self, p, rtype, path):
        a = p.attrs.get("defaultvalue")
        if len(a.args) != 1:
            raise self._err(path, a.line, "defaultvalue needs one value")
        v = evaluate(a.args[0], self.module.constants, self._Where(path, a.line))
        vt = rtype.vt
        if vt is None or rtype.byref:
            raise self._err(path, a.line, "defaultvalue on a parameter that is not an Automation [in] value")
        if vt == VT["VT_VARIANT"]:
            if isinstance(v, str):
                return ("VT_BSTR", 0, 0.0, v)
            if isinstance(v, float):
                return ("VT_R8", 0, v, None)
            return ("VT_I4", _int32(v, path, a.line), 0.0, None)
        if vt == VT["VT_BSTR"]:
            if not isinstance(v, str):
                raise self._err(path, a.line, "defaultvalue of a BSTR parameter must be a string")
            return ("VT_BSTR", 0, 0.0, v)
        if isinstance(v, str):
            raise self._err(path, a.line, "a string defaultvalue for a parameter that is not a string")
        if vt in (VT["VT_R4"], VT["VT_R8"], VT["VT_DATE"], VT["VT_CY"]):
            return (VT_NAME[vt], 0, float(v), None)
        if isinstance(v, float):
            raise self._err(path, a.line, "a real defaultvalue for an integer parameter")
        if vt == VT["VT_BOOL"]:
            return ("VT_BOOL", -1 if v else 0, 0.0, None)
        if vt in (VT["VT_I8"], VT["VT_UI8"]):
            return (VT_NAME[vt], v, 0.0, None)
        if vt in (VT["VT_DISPATCH"], VT["VT_UNKNOWN"]):
            if v != 0:
                raise self._err(path, a.line, "an interface parameter's defaultvalue can only be 0")
            return (VT_NAME[vt], 0, 0.0, None)
        return (VT_NAME[vt] if vt in VT_NAME else "VT_I4", _int32(v, path, a.line), 0.0, None)

    def resolve_method(self, itf, m, k, depth, ids_by_name):
        path = itf.def_path
        params = []
        for p in m.params:
            rtype = self.resolve_type(p.type, path)
            flags = 0
            for n in ("in", "out", "retval", "optional", "lcid"):
                if p.attrs.has(n):
                    flags |= PARAMFLAG[n]
            # A parameter without a direction is described without one (callers
            # treat it as [in]; dispatch passes a pointer parameter like [out]).
            default = None
            if p.attrs.has("defaultvalue"):
                default = self.default_value(p, rtype, path)
                flags |= PARAMFLAG["optional"] | PARAMFLAG["hasdefault"]
            if flags & PARAMFLAG["retval"]:
                if not flags & PARAMFLAG["out"]:
                    raise self._err(path, p.line, f"retval parameter '{p.name}' must be [out]")
                if p is not m.params[-1]:
                    raise self._err(path, p.line, f"retval parameter '{p.name}' must be the last")
            if flags & PARAMFLAG["out"] and p.type.ptr == 0 and p.type.base != "SAFEARRAY":
                raise self._err(path, p.line, f"out parameter '{p.name}' must be a pointer")
            if flags & PARAMFLAG["optional"] and not default and rtype.vt is not None and \
                    rtype.base_vt != VT["VT_VARIANT"]:
                raise self._err(path, p.line, f"optional parameter '{p.name}' must be a VARIANT")
            params.append(RParam(p, rtype, flags, default))
        ret = self.resolve_type(m.ret, path)
        id_attr = m.attrs.get("id")
        if id_attr is not None:
            if len(id_attr.args) != 1:
                raise self._err(path, id_attr.line, "id needs one value")
            memid = _int32(evaluate(id_attr.args[0], self.module.constants, self._Where(path, id_attr.line)),
                           path, id_attr.line)
        elif m.kind != "func" and m.name.lower() in ids_by_name:
            memid = ids_by_name[m.name.lower()]
        else:
            memid = _int32(0x60000000 | (depth << 16) | k, path, m.line)
        if m.kind != "func":
            ids_by_name.setdefault(m.name.lower(), memid)
        flags = 0
        for n, bit in FUNCFLAG.items():
            if m.attrs.has(n):
                flags |= bit
        f = RFunc(m, params, ret, memid, flags, k)
        f.help = self.attr_string(m.attrs, "helpstring", path)
        f.help_context = self.attr_int(m.attrs, "helpcontext", path, self._Where(path, m.line)) or 0
        f.dispatchable = (ret.vt == VT["VT_HRESULT"] and all(p.type.vt is not None for p in params))
        if f.vararg:
            plain = [p for p in params if not p.flags & PARAMFLAG["retval"]]
            if not plain or plain[-1].type.vt != (VT["VT_ARRAY"] | VT["VT_VARIANT"]):
                raise self._err(path, m.line, "a vararg method's last parameter must be SAFEARRAY(VARIANT)")
        if m.kind == "propget" and f.dispatchable and not (params and _takes_value(params[-1])):
            raise self._err(path, m.line, f"property get '{m.name}' needs a last parameter that takes its "
                                          f"value ([out, retval], [out] or a pointer without direction)")
        if m.kind in ("propput", "propputref"):
            if not any(not p.flags & PARAMFLAG["out"] for p in params):
                raise self._err(path, m.line, f"property put '{m.name}' needs an [in] value")
        return f

    def resolve_interface(self, lt):
        itf = lt.obj
        path = itf.def_path
        attrs = itf.attrs
        root = self.root_of(itf.name, path, itf.def_line)
        dual = attrs.has("dual")
        if dual and root != "IDispatch":
            raise self._err(path, itf.def_line, f"dual interface '{itf.name}' must derive from IDispatch")
        if attrs.get("uuid") is None:
            raise self._err(path, itf.def_line, f"interface '{itf.name}' in the library needs a uuid")
        flags = 0
        for n in ("hidden", "restricted", "nonextensible", "oleautomation"):
            if attrs.has(n):
                flags |= TYPEFLAG[n]
        if dual:
            lt.typekind = TKIND["dispatch"]
            flags |= TYPEFLAG["dual"] | TYPEFLAG["oleautomation"] | TYPEFLAG["dispatchable"]
        else:
            lt.typekind = TKIND["interface"]
            if root == "IDispatch":
                flags |= TYPEFLAG["dispatchable"]
        lt.flags = flags
        lt.guid = self.attr_guid(attrs, path)
        lt.help = self.attr_string(attrs, "helpstring", path)
        lt.help_context = self.attr_int(attrs, "helpcontext", path, self._Where(path, itf.def_line)) or 0
        lt.version = self.attr_version(attrs, path)
        depth = self.depth_of(itf.name)
        ids_by_name = {}
        seen = {}
        for k, m in enumerate(itf.methods):
            f = self.resolve_method(itf, m, k, depth, ids_by_name)
            if dual and f.ret.vt != VT["VT_HRESULT"]:
                raise self._err(path, m.line, f"method '{m.name}' of dual interface '{itf.name}' must return HRESULT")
            key = (f.memid, f.kind)
            if key in seen:
                raise self._err(path, m.line, f"member id {f.memid:#x} of '{m.name}' is already used by "
                                              f"'{seen[key]}'")
            seen[key] = m.name
            lt.funcs.append(f)

    # ---- the library -------------------------------------------------------
    def run(self):
        mod = self.module
        src = mod.library
        if src is None:
            raise IdlError(mod.files[0] if mod.files else "?", 0, "no library block")
        lib = self.lib
        lib.name = src.name
        lib.libid = self.attr_guid(src.attrs, src.path)
        lib.version = self.attr_version(src.attrs, src.path)
        lib.lcid = self.attr_int(src.attrs, "lcid", src.path, self._Where(src.path, src.line)) or 0
        lib.help = self.attr_string(src.attrs, "helpstring", src.path)
        lib.help_file = self.attr_string(src.attrs, "helpfile", src.path)
        lib.help_context = self.attr_int(src.attrs, "helpcontext", src.path, self._Where(src.path, src.line)) or 0
        for n, bit in (("restricted", 1), ("control", 2), ("hidden", 4)):
            if src.attrs.has(n):
                lib.flags |= bit

        # the interfaces of the imported libraries: the library refers to them
        for imported in mod.imported_libraries:
            self.attr_guid(imported.attrs, imported.path)
            for kind, name, path, line in imported.mentions:
                itf = mod.interfaces.get(name)
                if kind != "interface" or name in KNOWN_INTERFACES or itf is None or not itf.defined:
                    continue
                if name in lib.import_index:
                    raise IdlError(path, line, f"interface '{name}' is described by two imported libraries")
                if itf.attrs.get("uuid") is None:
                    raise IdlError(itf.def_path, itf.def_line, f"imported interface '{name}' needs a uuid")
                lib.import_index[name] = len(lib.imports)
                lib.imports.append((itf, imported))

        # the type descriptions, in order of first mention
        for kind, name, path, line in src.mentions:
            if kind == "interface":
                itf = mod.interfaces.get(name)
                if name in KNOWN_INTERFACES:
                    continue
                if itf is None or not itf.defined:
                    raise IdlError(path, line, f"interface '{name}' is declared but never defined")
                self._add(LibType("interface", name, itf))
            elif kind == "enum":
                self._add(LibType("enum", name, mod.enums[name]))
            else:
                self._add(LibType("coclass", name, mod.coclasses[name]))
        # a library interface's base interfaces belong to the library too
        i = 0
        while i < len(lib.types):
            lt = lib.types[i]
            if lt.kind == "interface":
                base = lt.obj.base
                if base not in KNOWN_INTERFACES and base not in lib.by_name:
                    b = mod.interfaces.get(base)
                    if b is None or not b.defined:
                        raise IdlError(lt.obj.def_path, lt.obj.def_line, f"unknown base interface '{base}'")
                    self._add(LibType("interface", base, b))
            i += 1

        for lt in lib.types:
            if lt.kind == "interface":
                self.resolve_interface(lt)
            elif lt.kind == "enum":
                self.resolve_enum(lt)
            else:
                self.resolve_coclass(lt)
        return lib

    def _add(self, lt):
        if lt.name in self.lib.by_name:
            return
        lt.index = len(self.lib.types)
        self.lib.types.append(lt)
        self.lib.by_name[lt.name] = lt

    def resolve_enum(self, lt):
        e = lt.obj
        lt.typekind = TKIND["enum"]
        for n in ("hidden", "restricted"):
            if e.attrs.has(n):
                lt.flags |= TYPEFLAG[n]
        lt.guid = self.attr_guid(e.attrs, e.path)
        lt.help = self.attr_string(e.attrs, "helpstring", e.path)
        lt.help_context = self.attr_int(e.attrs, "helpcontext", e.path, self._Where(e.path, e.line)) or 0
        lt.version = self.attr_version(e.attrs, e.path)
        for k, m in enumerate(e.members):
            flags = 0
            for n, bit in VARFLAG.items():
                if m.attrs.has(n):
                    flags |= bit
            help_ = self.attr_string(m.attrs, "helpstring", e.path)
            hc = self.attr_int(m.attrs, "helpcontext", e.path, self._Where(e.path, m.line)) or 0
            lt.vars.append((m.name, 0x40000000 + k, m.value, flags, help_, hc))

    def resolve_coclass(self, lt):
        c = lt.obj
        lt.typekind = TKIND["coclass"]
        flags = 0 if c.attrs.has("noncreatable") else TYPEFLAG["cancreate"]
        for n in ("appobject", "hidden", "restricted", "predeclid", "licensed", "control", "aggregatable"):
            if c.attrs.has(n):
                flags |= TYPEFLAG[n]
        lt.flags = flags
        lt.guid = self.attr_guid(c.attrs, c.path)
        lt.help = self.attr_string(c.attrs, "helpstring", c.path)
        lt.help_context = self.attr_int(c.attrs, "helpcontext", c.path, self._Where(c.path, c.line)) or 0
        lt.version = self.attr_version(c.attrs, c.path)
        have_default = any(it.attrs.has("default") and not it.attrs.has("source") for it in c.items)
        for it in c.items:
            f = 0
            for n, bit in IMPLFLAG.items():
                if it.attrs.has(n):
                    f |= bit
            if not have_default and not f & IMPLFLAG["source"]:
                f |= IMPLFLAG["default"]
                have_default = True
            lt.impls.append((it.name, f))


def _takes_value(p):
    """A parameter that a member writes its value through: [out], or a pointer without direction."""
    return p.type.byref and (p.flags & PARAMFLAG["out"] or not p.flags & PARAMFLAG["in"])


def _int32(v, path, line):
    if not isinstance(v, int):
        raise IdlError(path, line, "an integer is needed")
    if v > 0xFFFFFFFF or v < -0x80000000:
        raise IdlError(path, line, f"value {v} does not fit in 32 bits")
    return v - 0x100000000 if v > 0x7FFFFFFF else v
