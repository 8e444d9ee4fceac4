// Trace sites and raised failures of the RuduZadar client.
#pragma once

#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"

// One trace line at level of the calling file (%1..%7 stand for the parameters).
#define RZ_TRACE(level, ...) KESTREL_TRACE((level), __VA_ARGS__)

// Raises GenericClientException with the pass-through message of text and the
// source position of the raising line.
[[noreturn]] void RaiseRuduZadarFailure(HRESULT code, const Kestrel400::SWCharString& text, const char* file,
                                        int line);
#define RZ_THROW(code, text) RaiseRuduZadarFailure((code), (text), __FILE__, __LINE__)
