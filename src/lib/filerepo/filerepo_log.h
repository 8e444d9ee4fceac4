// Trace lines and log entries of the file repository library. Trace lines are
// fixed texts at level 0, written when tracing is on for the source file; log
// entries go the same way as "log <category>/<id>: <text>" at their level.
#pragma once

#include <initializer_list>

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

#define FR_TRACE(...) KESTREL_TRACE(0, __VA_ARGS__)

// A log entry with one insertion text, written as a trace line of file:line.
void FRLog(const char* file, int line, unsigned int eventId, int level, int category,
           const Kestrel400::SWCharString& text);
#define FR_LOG(eventId, level, category, text) FRLog(__FILE__, __LINE__, eventId, level, category, text)
// The resource text of id with its "%" parameters filled.
Kestrel400::SWCharString FRResourceText(unsigned int id, std::initializer_list<Kestrel400::SWCharString> params = {});
// Reports a broken expectation; never changes the outcome.
void FRAssert(const char* file, int line, const char* expression, const char* message = nullptr);
#define FR_ASSERT(...) FRAssert(__FILE__, __LINE__, __VA_ARGS__)
