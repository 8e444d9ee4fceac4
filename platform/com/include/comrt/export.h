// Visibility of the runtime's entry points: everything in libcomrt.so is hidden
// except what carries COMRT_API.
#pragma once

#define COMRT_API __attribute__((visibility("default")))
#define COMRT_EXTERN_C extern "C" COMRT_API

// Calling-convention and declaration words that the COM sources use; the
// platform has one calling convention, so they carry no meaning here.
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define WINAPI
#define CALLBACK
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" type STDAPICALLTYPE
#define PURE = 0
