// A module that carries the test library as its type library resource, for
// LoadTypeLib and the registration tests.
#include "TypelibTestLib.h"
#include "comrt/typelib_data.h"

extern "C" COMRT_API const void* TypelibTestModuleData() { return &VmTypeLibResource; }
