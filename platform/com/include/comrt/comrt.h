// The COM and OLE Automation runtime that callers and the module share.
#pragma once

#include "comrt/types.h"
#include "comrt/interfaces.h"
#include "comrt/typeinfo.h"
#include "comrt/guid.h"
#include "comrt/bstr.h"
#include "comrt/variant.h"
#include "comrt/safearray.h"
#include "comrt/errorinfo.h"
#include "comrt/activation.h"
#include "comrt/registry.h"
#include "comrt/kernel.h"
