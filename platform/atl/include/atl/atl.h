// The object templates, class objects, module and registrar over the COM
// runtime (namespace ATL).
#pragma once

#include "atl/class_factory.h"
#include "atl/com_bstr.h"
#include "atl/com_enum.h"
#include "atl/com_map.h"
#include "atl/com_module.h"
#include "atl/com_object.h"
#include "atl/com_ptr.h"
#include "atl/com_variant.h"
#include "atl/dispatch_impl.h"
#include "atl/module_base.h"
#include "atl/object_root.h"
#include "atl/registrar.h"
#include "atl/support_error_info.h"
#include "atl/thread_model.h"
