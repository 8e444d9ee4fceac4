// The thread library.
#pragma once

#include "tolv/jtc_adopt.h"
#include "tolv/jtc_exception.h"
#include "tolv/jtc_handle.h"
#include "tolv/jtc_initialize.h"
#include "tolv/jtc_monitor.h"
#include "tolv/jtc_thread.h"
