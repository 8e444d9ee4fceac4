// A module that loads but is no in-process server: it has no DllGetClassObject.
#include "comrt/activation.h"
#include "test_exports.h"

COMRT_TEST_EXPORT int ComRtTestBareMarker() { return 42; }

COMRT_TEST_EXPORT HRESULT DllCanUnloadNow() { return S_OK; }
