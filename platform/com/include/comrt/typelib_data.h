// The constant form of a type library, as the type-library generator writes it
// and a module exports it (data symbol "VmTypeLibResource"). The runtime serves
// it through ITypeLib/ITypeInfo (ComRtCreateTypeLibFromData, LoadTypeLib).
//
// Everything is plain constant data: strings are UTF-16 literals, GUIDs are
// pointers to the module's own IID/CLSID/LIBID constants, and each dispatchable
// member carries a thunk that calls the C++ member.
#pragma once

#include "comrt/typeinfo.h"

#define COMRT_TLB_MAGIC 0x31424C54u  // "TLB1"
#define COMRT_TLB_FORMAT 2u

// Calls one member of an interface: self is the interface pointer (as an
// IUnknown*), args holds one VARIANT per declared parameter in declaration
// order, each already of the declared type (out parameters VT_BYREF of it;
// a [retval] parameter has no slot: it is written to *result, whose vt the
// thunk sets when the member succeeds). Returns the member's HRESULT.
typedef HRESULT (*ComRtTlbThunk)(IUnknown* self, VARIANT* args, VARIANT* result);

// Reference to another type description: its index in the library, one of
// the standard interfaces, or an entry of the library's imports.
#define COMRT_TLB_REF_NONE (-1)
#define COMRT_TLB_REF_IUNKNOWN (-2)
#define COMRT_TLB_REF_IDISPATCH (-3)
#define COMRT_TLB_REF_IMPORTED(k) (-16 - (k))
#define COMRT_TLB_IMPORT_OF_REF(ref) (-16 - (ref))

// A constant value (enumeration member, parameter default).
struct ComRtTlbValue {
    VARTYPE vt;              // VT_I4, VT_I8, VT_R8, VT_BSTR, VT_BOOL, VT_EMPTY, ...
    LONGLONG intValue;       // integers and VT_BOOL (0 or -1)
    DOUBLE realValue;        // VT_R4, VT_R8, VT_DATE, VT_CY (as a number)
    const OLECHAR* text;     // VT_BSTR
};

// A parameter or a return type.
struct ComRtTlbElem {
    const OLECHAR* name;     // null for a return type
    // The type as the type information describes it, outermost first, ended
    // by 0 (unused entries 0): {VT_PTR, VT_I4, 0, 0} for LONG*, {VT_PTR,
    // VT_USERDEFINED, 0, 0} for an interface pointer of this library.
    VARTYPE tdesc[4];
    SHORT refType;           // for VT_USERDEFINED: COMRT_TLB_REF_* or type index
    // The type as it travels in a VARIANT: VT_I4 for an enumeration,
    // VT_DISPATCH/VT_UNKNOWN for interface pointers, VT_BYREF|... for out
    // parameters, VT_ARRAY|... for SAFEARRAYs, VT_VARIANT for VARIANT.
    VARTYPE vt;
    USHORT flags;            // PARAMFLAG_*
    const IID* iid;          // interface parameters: the interface to query for (null: any)
    const ComRtTlbValue* defaultValue;  // with PARAMFLAG_FHASDEFAULT
};

struct ComRtTlbFunc {
    const OLECHAR* name;
    MEMBERID memid;
    USHORT invkind;          // INVOKE_*
    USHORT funcFlags;        // FUNCFLAG_*
    USHORT vtableIndex;      // slot among the interface's own members, from 0
    USHORT paramCount;
    const ComRtTlbElem* params;
    ComRtTlbElem result;     // the declared return type (HRESULT for dual members)
    BOOL vararg;
    const OLECHAR* helpString;
    DWORD helpContext;
    ComRtTlbThunk thunk;     // null when the member cannot be called through dispatch
};

struct ComRtTlbVar {
    const OLECHAR* name;
    MEMBERID memid;
    ComRtTlbValue value;
    USHORT varFlags;         // VARFLAG_*
    const OLECHAR* helpString;
    DWORD helpContext;
};

// One interface of a class.
struct ComRtTlbImpl {
    SHORT refType;           // type index or COMRT_TLB_REF_*
    INT implTypeFlags;       // IMPLTYPEFLAG_*
};

struct ComRtTlbType {
    USHORT typekind;         // TKIND_ENUM, TKIND_INTERFACE, TKIND_DISPATCH (dual: with TYPEFLAG_FDUAL), TKIND_COCLASS
    const OLECHAR* name;
    const GUID* guid;        // null: GUID_NULL
    USHORT typeFlags;        // TYPEFLAG_*
    USHORT majorVersion;
    USHORT minorVersion;
    const OLECHAR* helpString;
    DWORD helpContext;
    SHORT baseType;          // interfaces: COMRT_TLB_REF_* or type index
    USHORT funcCount;
    const ComRtTlbFunc* funcs;
    USHORT varCount;
    const ComRtTlbVar* vars;
    USHORT implCount;
    const ComRtTlbImpl* impls;
};

// A type described by another type library, which this one imports: found
// by that library's identifier and version (among the libraries linked into
// the process, else through the registry) and the type's own identifier.
struct ComRtTlbImport {
    const OLECHAR* name;     // the type's name in its library
    const GUID* guid;        // the type's identifier
    const GUID* libid;       // the library that describes it
    USHORT majorVersion;
    USHORT minorVersion;
};

struct ComRtTlbLibrary {
    ULONG magic;             // COMRT_TLB_MAGIC
    ULONG format;            // COMRT_TLB_FORMAT
    const OLECHAR* name;
    const GUID* libid;
    USHORT majorVersion;
    USHORT minorVersion;
    LCID lcid;
    USHORT libFlags;         // LIBFLAG_*
    const OLECHAR* helpString;
    const OLECHAR* helpFile;
    DWORD helpContext;
    ULONG typeCount;
    const ComRtTlbType* types;
    ULONG importCount;
    const ComRtTlbImport* imports;
};

// A type library over constant data. The same data always gives the same
// library object while one is alive; the data must outlive it.
COMRT_EXTERN_C HRESULT ComRtCreateTypeLibFromData(const ComRtTlbLibrary* data, ITypeLib** pptlib);

// A type library over data linked into a loadable module keeps that module
// loaded while a reference on it (or on one of its type informations) is
// held, so that a caller may use type information after the objects it came
// from are gone. A module's own cache of type information marks the reference
// it keeps (cached TRUE, after obtaining it) so that the cache does not keep
// the module loaded for ever, and unmarks it (cached FALSE) right before it
// releases it. Type information of other origins is left alone.
COMRT_EXTERN_C void ComRtSetTypeInfoCacheReference(ITypeInfo* info, BOOL cached);

// The type libraries linked into the process: the generated data announces
// itself when its module is loaded and revokes itself when it is unloaded, so
// that dispatch finds a library that is not (or not yet) registered. Find
// answers the data with this LIBID and major version and the highest minor
// version not below the one asked for, or null.
COMRT_EXTERN_C void ComRtAnnounceTypeLibData(const ComRtTlbLibrary* data);
COMRT_EXTERN_C void ComRtRevokeTypeLibData(const ComRtTlbLibrary* data);
COMRT_EXTERN_C const ComRtTlbLibrary* ComRtFindTypeLibData(REFGUID libid, WORD major, WORD minor);
// The same, among the libraries linked into the module that contains the given
// address only.
COMRT_EXTERN_C const ComRtTlbLibrary* ComRtFindTypeLibDataInModule(REFGUID libid, WORD major, WORD minor,
                                                                   const void* addressInModule);
