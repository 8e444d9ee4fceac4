// The frame of an MdCOMMeridorSession getter: the per-call frame, the
// logged-off test, the entry line and the out-pointer test; the pointer set
// to null. For the session's own members only.
#pragma once

#include "error_reporting.h"
#include "scommethodguard.h"
#include "trace_macros.h"

#define SESSION_METHOD_FRAME(name, out)                 \
    SComMethodGuard guard(this);                        \
    if (IsLoggedOff()) return ReportLoggedOff();        \
    SDK_TRACE_IN(name);                                 \
    if (!(out)) return SDK_REPORT_INVALID_POINTER(out); \
    *(out) = nullptr
