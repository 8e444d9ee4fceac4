// The COM interfaces of the runtime itself. Interfaces are abstract classes with
// pure virtual members only, so that their vtables are laid out in declaration
// order as COM requires; none has a virtual destructor.
#pragma once

#include "comrt/types.h"

// Associates an interface with its IID, for the smart pointers:
// comrt::uuidof<IUnknown>() is IID_IUnknown.
namespace comrt {
// Declared without a body on purpose of use: uuidof on an interface that has no
// COMRT_INTERFACE_IID line stops at compile time rather than yielding a wrong IID.
template <class Interface>
struct InterfaceTraits;  // specialised by COMRT_INTERFACE_IID

template <class Interface>
inline const IID& uuidof() {
    // Refers to the IID variable itself, so no copy is made and the reference stays good.
    return InterfaceTraits<Interface>::iid();
}
}  // namespace comrt

// Use it at global scope, since it specialises a template of namespace comrt by its qualified
// name. The semicolon is left to the place of use.
#define COMRT_INTERFACE_IID(Interface, iidVariable)                       \
    template <>                                                           \
    struct comrt::InterfaceTraits<Interface> {                            \
        static const IID& iid() { return iidVariable; }                   \
    }

// Expands to a braced initialiser only, with the last eight bytes in the inner braces for the
// array member; the variable is declared by whoever uses it.
#define DEFINE_GUID_VALUE(l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    { l, w1, w2, { b1, b2, b3, b4, b5, b6, b7, b8 } }

// Forward declarations are enough here because the signatures below use these types only through
// pointers.
class ITypeInfo;
class ITypeLib;
class IStream;

COMRT_EXTERN_C const GUID GUID_NULL;
// Both null names are the same object as GUID_NULL. IDispatch callers pass IID_NULL as the
// reserved riid; TypeInfoHolder answers DISP_E_UNKNOWNINTERFACE to any other.
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
COMRT_EXTERN_C const IID IID_IUnknown;
COMRT_EXTERN_C const IID IID_IClassFactory;
COMRT_EXTERN_C const IID IID_IDispatch;
COMRT_EXTERN_C const IID IID_IErrorInfo;
COMRT_EXTERN_C const IID IID_ICreateErrorInfo;
COMRT_EXTERN_C const IID IID_ISupportErrorInfo;
COMRT_EXTERN_C const IID IID_IEnumVARIANT;
COMRT_EXTERN_C const IID IID_IMarshal;
COMRT_EXTERN_C const IID IID_ITypeInfo;
COMRT_EXTERN_C const IID IID_ITypeLib;
COMRT_EXTERN_C const IID IID_IStream;

// Its three virtual members take vtable slots 0 to 2 of every interface derived from it. Adding or
// reordering virtual members here would shift all the others and break binaries already built.
class IUnknown {
public:
    // On success the pointer carries a reference that the caller must Release.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    // Takes the IID from the pointer's type, so the two cannot disagree: an IDispatch** asks for
    // IID_IDispatch. As a template it is not virtual and takes no vtable slot. A class that
    // overrides the two-argument form hides this one unless it adds a using declaration.
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(comrt::uuidof<Q>(), reinterpret_cast<void**>(pp));
    }
};
typedef IUnknown* LPUNKNOWN;

class IClassFactory : public IUnknown {
public:
    // Creates one object per call; pUnkOuter is the outer object when aggregating and null
    // otherwise.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    // By COM's rules, TRUE and FALSE calls must balance, as the lock keeps the server loaded
    // without any object alive.
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

// Adds slots 3 to 6, so the first own method of a dual interface sits in slot 7.
class IDispatch : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
    // iTInfo is an index, not a count: with one type information, as TypeInfoHolder reports, only
    // 0 is valid.
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                    DISPID* rgDispId) = 0;
    // The DISPID normally comes from GetIDsOfNames. The last three pointers are outputs for the
    // result, the exception details and the index of a bad argument.
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                             DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                             EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};
typedef IDispatch* LPDISPATCH;

// The reading side of an error object; ICreateErrorInfo is the writing side. They are separate
// interfaces, so code holding one reaches the other through QueryInterface.
class IErrorInfo : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) = 0;
    // The BSTR returned belongs to the caller, who frees it with SysFreeString; the same holds for
    // the description and the help file.
    virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* pdwHelpContext) = 0;
};

class ICreateErrorInfo : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) = 0;
};

class ISupportErrorInfo : public IUnknown {
public:
    // In COM, S_OK says that errors from riid's methods come with an error object and S_FALSE that
    // they do not.
    virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

class IEnumVARIANT : public IUnknown {
public:
    // Following COM, S_FALSE means fewer than celt elements were left, and pCeltFetched tells how
    // many were stored; the caller clears each of those VARIANTs.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    // The copy starts at the current position and then moves independently.
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ppEnum) = 0;
};

// Marshalling: every call in this runtime is direct, so the interface only
// marks an object as usable from any thread; its members answer E_NOTIMPL
// where a stream would be needed.
class IMarshal : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID riid, void* pv, DWORD dwDestContext,
                                                        void* pvDestContext, DWORD mshlflags, CLSID* pCid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID riid, void* pv, DWORD dwDestContext,
                                                        void* pvDestContext, DWORD mshlflags, DWORD* pSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* pStm, REFIID riid, void* pv, DWORD dwDestContext,
                                                       void* pvDestContext, DWORD mshlflags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* pStm, REFIID riid, void** ppv) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* pStm) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD dwReserved) = 0;
};

// Each line makes uuidof work for one interface and has to come before the first use for that
// type. ITypeInfo, ITypeLib and IStream are only forward-declared here and get no line.
COMRT_INTERFACE_IID(IUnknown, IID_IUnknown);
COMRT_INTERFACE_IID(IClassFactory, IID_IClassFactory);
COMRT_INTERFACE_IID(IDispatch, IID_IDispatch);
COMRT_INTERFACE_IID(IErrorInfo, IID_IErrorInfo);
COMRT_INTERFACE_IID(ICreateErrorInfo, IID_ICreateErrorInfo);
COMRT_INTERFACE_IID(ISupportErrorInfo, IID_ISupportErrorInfo);
COMRT_INTERFACE_IID(IEnumVARIANT, IID_IEnumVARIANT);
COMRT_INTERFACE_IID(IMarshal, IID_IMarshal);
