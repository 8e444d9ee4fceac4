// RIGHTS_TRACE(text, params...): one fixed trace line at level 0 of the
// calling source file, written only when tracing is on for that file; the
// parameters (%1, %2, ...) are built only then.
#pragma once

#include "kestrel/slogger.h"
#include "kestrel/strace.h"

#define RIGHTS_TRACE(...)                                                   \
    do {                                                                    \
        if (::Kestrel400::SLogger::ShouldTrace(0, __FILE__) &&              \
            ::Kestrel400::ShouldTrace_slowpath(0, __FILE__, __LINE__))      \
            ::Kestrel400::STraceObj(0, __FILE__, __LINE__, 0)(__VA_ARGS__); \
    } while (0)
