// A module whose registration entry points fail.
#include "comrt/comrt.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() { return E_FAIL; }
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return SELFREG_E_TYPELIB; }
