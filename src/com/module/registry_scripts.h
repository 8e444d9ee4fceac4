// The registration scripts built into the module, keyed by resource id (the
// table ends with a null script). The source is generated from the .rgs files.
#pragma once

#include "atl/com_module.h"

extern const ATL::_ATL_REGISTRY_RESOURCE g_VmRegistryScripts[];
