// Trace lines and log entries of the file repository library. Trace lines are
// fixed texts at level 0, written when tracing is on for the source file; log
// entries go the same way as "log <category>/<id>: <text>" at their level.
#pragma once

#include <source_location>

#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "kestrel/swcharstring.h"

// Category and event ids of the file repository's log entries.
enum : unsigned int {
    kFRLogCategory = 27,
    kFRTrackingLogCategory = 21,
    kFROperationFailed = 35602,
    kFRWalkFailed = 35604,
};

#define FR_TRACE(...)                                                           \
    do {                                                                        \
        if (::Kestrel400::SLogger::ShouldTrace(0, __FILE__) &&                  \
            ::Kestrel400::ShouldTrace_slowpath(0, __FILE__, __LINE__))          \
            ::Kestrel400::STraceObj(0, __FILE__, __LINE__, 0)(__VA_ARGS__);     \
    } while (0)

// A log entry with one insertion text.
void FRLog(unsigned int eventId, int level, int category, const Kestrel400::SWCharString& text,
           const std::source_location& where = std::source_location::current());
// The resource text of id with its "%" parameters filled.
Kestrel400::SWCharString FRResourceText(unsigned int id, std::initializer_list<Kestrel400::SWCharString> params = {});
// Reports a broken expectation; never changes the outcome.
void FRAssert(const char* expression, const char* message = nullptr,
              const std::source_location& where = std::source_location::current());
