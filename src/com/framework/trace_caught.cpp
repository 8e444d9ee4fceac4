// The trace line of a caught library exception.
#include "trace_macros.h"

void SdkTraceCaughtException(const Plxlibhelper400::GenericClientException& e, const char* file, int line) {
    if (!Kestrel400::g_traceIsOff && Kestrel400::ShouldTrace_slowpath(0, file, line))
        Kestrel400::STraceObj(0, file, line, 2)("Exception: Reason: %1. Detail: %2", e.get_Reason(),
                                                e.get_Detail());
}
