// The plain types of COM and OLE Automation, with the widths of the platform
// they come from: LONG, ULONG, HRESULT and DWORD are 32 bits, OLECHAR is a
// UTF-16 code unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comrt/export.h"

// Defines the scalar types, GUID comparison, status codes and automation structures on which the
// other comrt headers build. A VARIANT pairs a type tag with a union, a DISPPARAMS gathers
// VARIANTs into the arguments of a late-bound call, and an EXCEPINFO brings back the details when
// that call ends in DISP_E_EXCEPTION. Sizes, member order and constant values are shared by
// separately built modules, so changing any of them breaks the agreement between those modules.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint64_t DWORD64;
typedef int8_t CHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef uint32_t LCID;
typedef uint16_t LANGID;
typedef char16_t WCHAR;
typedef char16_t OLECHAR;
// To the compiler this is the same type as LPOLESTR, so it accepts a plain string where a BSTR is
// expected. A real BSTR has its length stored in front of the text and must come from the BSTR
// allocation functions.
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef void* HMODULE;
typedef void* HINSTANCE;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef uint16_t VARTYPE;
// 16 bits wide, unlike the 32-bit BOOL, so a pointer to one must not be passed as a pointer to the
// other.
typedef int16_t VARIANT_BOOL;
typedef double DATE;
typedef DWORD LCTYPE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// True is -1, with all 16 bits set. Comparing a VARIANT_BOOL with TRUE (1) therefore fails;
// compare with VARIANT_FALSE or use VARIANT_TRUE.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// ---- GUIDs -----------------------------------------------------------------
struct GUID {
    // The fields take 4 + 2 + 2 + 8 = 16 bytes with no padding between them.
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

// Compares contents, not addresses, so two modules that each have their own copy of an identifier
// still agree on it.
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
// IID and CLSID are typedefs of GUID, so this pair of operators serves them too.
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// ---- HRESULTs --------------------------------------------------------------
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// Only the sign counts. E_FAIL (0x80004005) is negative and so a failure, while S_FALSE (1) is a
// success; code that must tell S_OK from S_FALSE has to compare the value itself.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
// The mask also removes the sign bits that the right shift copies in: 0x80070057 shifts to
// 0xFFFF8007, and masking leaves facility 7.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
#define HRESULT_SEVERITY(hr) (((hr) >> 31) & 0x1)
#define SCODE_CODE(sc) HRESULT_CODE(sc)
// Works in unsigned arithmetic so that severity 1 can reach the top bit. MAKE_HRESULT(1,
// FACILITY_WIN32, 0x57) gives 0x80070057, which is E_INVALIDARG. The code is not masked, so it
// must fit in 16 bits or it alters the facility.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
#define MAKE_SCODE(sev, fac, code) MAKE_HRESULT(sev, fac, code)
#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
#define FACILITY_NULL 0
#define FACILITY_RPC 1
#define FACILITY_DISPATCH 2
#define FACILITY_STORAGE 3
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
#define FACILITY_WINDOWS 8

// Zero stays S_OK, and a value with the top bit set is taken to be an HRESULT already and passes
// unchanged, so converting twice does no harm. Otherwise the low 16 bits are wrapped:
// ERROR_ACCESS_DENIED (5) becomes 0x80070005, which is E_ACCESSDENIED.
inline constexpr HRESULT HRESULT_FROM_WIN32(uint32_t x) {
    return (HRESULT)x <= 0 ? (HRESULT)x : (HRESULT)((x & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000);
}

// The cast makes the constants signed like HRESULT; the bare literal 0x80004005u is unsigned and
// would compare as a large positive number in a test such as hr < 0.
#define COMRT_HR(x) ((HRESULT)(x))
#define S_OK COMRT_HR(0)
#define S_FALSE COMRT_HR(1)
#define NOERROR S_OK
#define E_UNEXPECTED COMRT_HR(0x8000FFFFu)
#define E_NOTIMPL COMRT_HR(0x80004001u)
// This is Win32 error 14 in wrapped form. ERROR_NOT_ENOUGH_MEMORY is 8 and converts to 0x80070008,
// a different value, so a test for E_OUTOFMEMORY does not catch it.
#define E_OUTOFMEMORY COMRT_HR(0x8007000Eu)
#define E_INVALIDARG COMRT_HR(0x80070057u)
#define E_NOINTERFACE COMRT_HR(0x80004002u)
#define E_POINTER COMRT_HR(0x80004003u)
#define E_HANDLE COMRT_HR(0x80070006u)
#define E_ABORT COMRT_HR(0x80004004u)
#define E_FAIL COMRT_HR(0x80004005u)
#define E_ACCESSDENIED COMRT_HR(0x80070005u)
#define CLASS_E_NOAGGREGATION COMRT_HR(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE COMRT_HR(0x80040111u)
#define REGDB_E_READREGDB COMRT_HR(0x80040150u)
#define REGDB_E_WRITEREGDB COMRT_HR(0x80040151u)
#define REGDB_E_KEYMISSING COMRT_HR(0x80040152u)
#define REGDB_E_CLASSNOTREG COMRT_HR(0x80040154u)
#define REGDB_E_IIDNOTREG COMRT_HR(0x80040155u)
#define CO_E_NOTINITIALIZED COMRT_HR(0x800401F0u)
#define CO_E_CLASSSTRING COMRT_HR(0x800401F3u)
#define CO_E_DLLNOTFOUND COMRT_HR(0x800401F8u)
#define CO_E_ERRORINDLL COMRT_HR(0x800401F9u)
#define CO_E_APPNOTFOUND COMRT_HR(0x800401F5u)
#define RPC_E_CHANGED_MODE COMRT_HR(0x80010106u)
#define SELFREG_E_TYPELIB COMRT_HR(0x80040200u)
#define SELFREG_E_CLASS COMRT_HR(0x80040201u)
#define DISP_E_UNKNOWNINTERFACE COMRT_HR(0x80020001u)
#define DISP_E_MEMBERNOTFOUND COMRT_HR(0x80020003u)
#define DISP_E_PARAMNOTFOUND COMRT_HR(0x80020004u)
#define DISP_E_TYPEMISMATCH COMRT_HR(0x80020005u)
#define DISP_E_UNKNOWNNAME COMRT_HR(0x80020006u)
#define DISP_E_NONAMEDARGS COMRT_HR(0x80020007u)
#define DISP_E_BADVARTYPE COMRT_HR(0x80020008u)
#define DISP_E_EXCEPTION COMRT_HR(0x80020009u)
#define DISP_E_OVERFLOW COMRT_HR(0x8002000Au)
#define DISP_E_BADINDEX COMRT_HR(0x8002000Bu)
#define DISP_E_UNKNOWNLCID COMRT_HR(0x8002000Cu)
#define DISP_E_ARRAYISLOCKED COMRT_HR(0x8002000Du)
#define DISP_E_BADPARAMCOUNT COMRT_HR(0x8002000Eu)
#define DISP_E_PARAMNOTOPTIONAL COMRT_HR(0x8002000Fu)
#define DISP_E_NOTACOLLECTION COMRT_HR(0x80020011u)
#define TYPE_E_ELEMENTNOTFOUND COMRT_HR(0x8002802Bu)
#define TYPE_E_LIBNOTREGISTERED COMRT_HR(0x8002801Du)
#define TYPE_E_CANTLOADLIBRARY COMRT_HR(0x80029C4Au)
#define TYPE_E_INVALIDSTATE COMRT_HR(0x80028029u)
#define TYPE_E_REGISTRYACCESS COMRT_HR(0x8002801Cu)

// Win32 error codes returned by the registry and kernel calls.
#define ERROR_SUCCESS 0L
// These codes are positive, so FAILED(ERROR_FILE_NOT_FOUND) is false. Compare a registry result
// with ERROR_SUCCESS, or convert it with HRESULT_FROM_WIN32 before treating it as an HRESULT.
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L

// ---- Automation values -----------------------------------------------------
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_VECTOR = 0x1000,
    // A modifier bit combined with an element type, like VT_BYREF below. An array of strings is
    // 0x2000 | 8 = 0x2008, and masking with VT_TYPEMASK gets back 8, so comparing the whole vt
    // with VT_BSTR does not match an array.
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xffff,
    VT_ILLEGALMASKED = 0x0fff,
    VT_TYPEMASK = 0x0fff
};

// Currency: a 64-bit integer scaled by 10,000.
union CY {
    // Low half first, which lines up with int64 on a little-endian machine. The amount 1.25 is
    // int64 12500, so Lo is 12500 and Hi is 0.
    struct {
        uint32_t Lo;
        int32_t Hi;
    };
    LONGLONG int64;
};

// A 96-bit whole number, Hi32 above Lo64, divided by ten to the power of scale, with the sign kept
// apart. 12.34 is Lo64 = 1234 with scale 2.
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};

// Holds a count, not an upper bound. Three elements from -1 cover -1, 0 and 1; with no elements
// the computed upper bound is one below the lower.
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
// This flag and the next three mark elements that own something, a string, an interface reference
// or a VARIANT's contents, which must be released with the array and duplicated when it is copied.
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

// A SAFEARRAY: the descriptor is followed by cDims bounds (rgsabound), stored
// with the rightmost dimension first as OLE Automation does.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // While this is above zero the data must stay where it is, so destroying or resizing the array
    // is refused with DISP_E_ARRAYISLOCKED.
    ULONG cLocks;
    void* pvData;
    // Declared with one entry but followed by the rest. For an array declared (2 rows, 3 columns),
    // rgsabound[0] has the 3 columns and rgsabound[1] the 2 rows.
    SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

class IUnknown;
class IDispatch;

// vt says which union member is valid, and reading another reinterprets its bytes. Plain
// assignment copies a string, array or interface pointer without duplicating or counting it, so
// two VARIANTs would then release the same thing; VariantCopy and VariantClear handle ownership.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        // Used with VT_BYREF | VT_VARIANT. The real value is one step further, in the VARIANT
        // pointed to, which has its own vt.
        VARIANT* pvarVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        void* byref;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
typedef VARIANT* LPVARIANTARG;

// Accessors in the style of the OLE Automation headers.
#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (((v)->vt & VT_BYREF) != 0)
#define V_ISARRAY(v) (((v)->vt & VT_ARRAY) != 0)
// The accessors neither check nor set vt. They can be assigned to, so storing a value takes two
// steps: V_VT(v) = VT_I4 and V_I4(v) = 5.
#define V_I1(v) ((v)->cVal)
#define V_UI1(v) ((v)->bVal)
#define V_I2(v) ((v)->iVal)
#define V_UI2(v) ((v)->uiVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_UI8(v) ((v)->ullVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_CY(v) ((v)->cyVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BSTRREF(v) ((v)->pbstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_ERROR(v) ((v)->scode)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)
#define V_BYREF(v) ((v)->byref)
#define V_VARIANTREF(v) ((v)->pvarVal)

typedef LONG DISPID;
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
// Names the new value in a property assignment: it goes in rgdispidNamedArgs[0], with cNamedArgs
// at 1 and the value itself in rgvarg[0].
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define DISPID_NEWENUM ((DISPID)-4)
#define DISPID_EVALUATE ((DISPID)-5)
#define DISPID_CONSTRUCTOR ((DISPID)-6)
#define DISPID_DESTRUCTOR ((DISPID)-7)
#define DISPID_COLLECT ((DISPID)-8)

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

struct DISPPARAMS {
    // For f(a, b, c), c is in rgvarg[0] and a in rgvarg[2]; positional argument i is at cArgs - 1
    // - i. Named arguments come first and are counted in cArgs as well.
    VARIANTARG* rgvarg;    // arguments in reverse order
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    // When not null, the callee has put off filling in the strings; call this with the same
    // structure before reading them. The receiver then frees the three BSTRs.
    HRESULT(STDAPICALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Locale identifiers.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
// The primary language is the low 10 bits and the sublanguage the 6 above them: 0x0409 splits into
// primary 9 and sublanguage 1.
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
// Narrowing to 16 bits drops the sort identifier that MAKELCID puts in the upper half.
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#define LOCALE_USER_DEFAULT ((LCID)0x0400)
#define LOCALE_SYSTEM_DEFAULT ((LCID)0x0800)
#define LOCALE_NEUTRAL ((LCID)0x0000)
#define LOCALE_INVARIANT ((LCID)0x007f)

// VariantChangeType flags.
#define VARIANT_NOVALUEPROP 0x01
// Asks for words instead of numbers when a VT_BOOL is converted to text, so VARIANT_TRUE becomes
// "True" and not "-1".
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10
