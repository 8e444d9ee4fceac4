// The utility library.
#pragma once

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/registry.h"
#include "kestrel/sassert.h"
#include "kestrel/slogger.h"
#include "kestrel/sresmanager.h"
#include "kestrel/sstring.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "kestrel/swcharstring_conv.h"
#include "kestrel/terminating_thread.h"
