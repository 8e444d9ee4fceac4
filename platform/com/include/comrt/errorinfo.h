// Error objects: one per thread.
#pragma once

#include "comrt/interfaces.h"

COMRT_EXTERN_C HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
COMRT_EXTERN_C HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);  // null clears
COMRT_EXTERN_C HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);  // S_FALSE when none; clears
