// Initialisation, class activation, ProgIDs and the free-threaded marshaler.
#pragma once

#include "comrt/interfaces.h"

// Bit flags for dwCoInit. COINIT_MULTITHREADED is 0 and cannot be tested with &: it is the absence
// of COINIT_APARTMENTTHREADED.
enum COINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
};

// One bit per kind of server, so a caller can allow several at once: CLSCTX_INPROC is 0x3,
// CLSCTX_SERVER 0x15 and CLSCTX_ALL 0x17.
enum CLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER
};

COMRT_EXTERN_C HRESULT CoInitialize(LPVOID pvReserved);
COMRT_EXTERN_C HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// By COM's rules this balances one successful CoInitialize or CoInitializeEx on the same thread,
// S_FALSE included.
COMRT_EXTERN_C void CoUninitialize();
COMRT_EXTERN_C HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                                        LPVOID* ppv);
// A non-null pUnkOuter asks for aggregation, for which COM requires riid to be IID_IUnknown.
COMRT_EXTERN_C HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                        LPVOID* ppv);
COMRT_EXTERN_C void CoFreeUnusedLibraries();
COMRT_EXTERN_C HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
COMRT_EXTERN_C HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);  // CoTaskMemFree the result
COMRT_EXTERN_C HRESULT CoCreateFreeThreadedMarshaler(LPUNKNOWN punkOuter, LPUNKNOWN* ppunkMarshal);

// The entry points an in-process server exports.
typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
// In COM, S_OK means the server may be unloaded and S_FALSE that it is still needed.
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)();
typedef HRESULT(STDAPICALLTYPE* LPFNREGISTERSERVER)();
