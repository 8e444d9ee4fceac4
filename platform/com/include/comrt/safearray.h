// SAFEARRAYs of one or more dimensions.
#pragma once

#include "comrt/types.h"

// Declares the calls that create, measure, index, lock and free arrays whose descriptor carries
// its own bounds. The two creators return that descriptor, the other calls take it as their first
// argument, and apart from the dimension and element-size queries those report through an HRESULT.
COMRT_EXTERN_C SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
// The vector has one dimension running from lLbound to lLbound + cElements - 1: bound 1 with 5
// elements gives indexes 1 to 5.
COMRT_EXTERN_C SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
COMRT_EXTERN_C HRESULT SafeArrayDestroy(SAFEARRAY* psa);
COMRT_EXTERN_C UINT SafeArrayGetDim(SAFEARRAY* psa);
COMRT_EXTERN_C UINT SafeArrayGetElemsize(SAFEARRAY* psa);
COMRT_EXTERN_C HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);  // nDim is 1-based
COMRT_EXTERN_C HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
COMRT_EXTERN_C HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);  // a copy
COMRT_EXTERN_C HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);  // a copy
// Locks the array, so every successful call needs its SafeArrayUnaccessData.
COMRT_EXTERN_C HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
COMRT_EXTERN_C HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
COMRT_EXTERN_C HRESULT SafeArrayLock(SAFEARRAY* psa);
COMRT_EXTERN_C HRESULT SafeArrayUnlock(SAFEARRAY* psa);
COMRT_EXTERN_C HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData);
COMRT_EXTERN_C HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew);  // the leftmost dimension
COMRT_EXTERN_C HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
COMRT_EXTERN_C HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
