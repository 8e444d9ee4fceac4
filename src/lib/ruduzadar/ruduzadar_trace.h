// Trace sites and raised failures of the RuduZadar client.
#pragma once

#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"

// One trace line at level of the calling file (%1..%7 stand for the parameters).
#define RZ_TRACE(level, ...)                                                            \
    do {                                                                                \
        if (::Kestrel400::SLogger::ShouldTrace((level), __FILE__) &&                    \
            ::Kestrel400::ShouldTrace_slowpath((level), __FILE__, __LINE__))            \
            ::Kestrel400::STraceObj((level), __FILE__, __LINE__, 0)(__VA_ARGS__);       \
    } while (0)

// Raises GenericClientException with the pass-through message of text and the
// source position of the raising line.
[[noreturn]] void RaiseRuduZadarFailure(HRESULT code, const Kestrel400::SWCharString& text, const char* file,
                                        int line);
#define RZ_THROW(code, text) RaiseRuduZadarFailure((code), (text), __FILE__, __LINE__)
