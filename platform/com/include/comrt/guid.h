// GUIDs and their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex).
#pragma once

#include "comrt/types.h"

COMRT_EXTERN_C HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);  // CoTaskMemFree the result
COMRT_EXTERN_C HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
COMRT_EXTERN_C int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);  // characters written, with the NUL; 0 if too small
COMRT_EXTERN_C HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);       // CO_E_CLASSSTRING on bad text
COMRT_EXTERN_C HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
COMRT_EXTERN_C HRESULT CoCreateGuid(GUID* pguid);
