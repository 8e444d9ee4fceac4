// VARIANT lifetime and coercion.
#pragma once

#include "comrt/types.h"

COMRT_EXTERN_C void VariantInit(VARIANTARG* pvarg);
COMRT_EXTERN_C HRESULT VariantClear(VARIANTARG* pvarg);
COMRT_EXTERN_C HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
COMRT_EXTERN_C HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
COMRT_EXTERN_C HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                                         VARTYPE vt);
COMRT_EXTERN_C HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                                           USHORT wFlags, VARTYPE vt);
