// The module object of libvantixmeridor.so: its lock count, object map and
// cached class objects.
#pragma once

#include "atl/com_module.h"

extern ATL::CComModule _Module;
