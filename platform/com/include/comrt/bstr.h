// BSTR: UTF-16 text preceded by its byte length (4 bytes) and followed by a NUL.
// A null BSTR is a valid empty string.
#pragma once

#include "comrt/types.h"

COMRT_EXTERN_C BSTR SysAllocString(const OLECHAR* psz);
COMRT_EXTERN_C BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);  // strIn may be null: ui characters left uninitialised
COMRT_EXTERN_C BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
COMRT_EXTERN_C INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
COMRT_EXTERN_C INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
COMRT_EXTERN_C void SysFreeString(BSTR bstrString);
COMRT_EXTERN_C UINT SysStringLen(BSTR pbstr);
COMRT_EXTERN_C UINT SysStringByteLen(BSTR bstr);

COMRT_EXTERN_C LPVOID CoTaskMemAlloc(SIZE_T cb);
COMRT_EXTERN_C LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
COMRT_EXTERN_C void CoTaskMemFree(LPVOID pv);
