// Diagnostic assertions. SAssert reports a broken expectation (source file,
// line, expression text and an optional message) and returns: it never stops
// the program and never changes a result. Callers ask ShouldAssert() first; it
// answers true unless assertions were switched off with SetShouldAssert(false).
//
// A report is a trace entry of a level of its own: it is written whenever
// tracing is configured at all (kestrel/strace.h), whatever the levels of the
// source files, as "Assertion failed: EXPRESSION - MESSAGE (FILE(LINE))".
// Nothing reaches standard error unless the environment variable VM_ASSERT is
// "stderr" (then each report is written there too, once, also while tracing
// is off). The observer, if one is set, sees every report.
#pragma once

#include <functional>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

// The trace level and kind of a report's trace entry (see STraceObj).
constexpr int kAssertTraceLevel = 0;
constexpr int kAssertTraceKind = 3;

struct SAssertReport {
    SWCharString file;
    int line = 0;
    SWCharString expression;
    SWCharString message;
};

bool ShouldAssert();
void SetShouldAssert(bool on);

void SAssert(const SWCharString& file, int line, const SWCharString& expression,
             const SWCharString& message = SWCharString());
void SAssert(const char* file, int line, const char* expression, const char* message = nullptr);

// Every report also goes to the observer, if one is set (answers the previous one).
typedef std::function<void(const SAssertReport&)> SAssertObserver;
SAssertObserver SetAssertObserver(SAssertObserver observer);

// The text of a report as it is logged.
SWCharString FormatAssertReport(const SAssertReport& report);

}  // namespace Kestrel400

// Reports expr when it is false (and assertions are on).
#define KESTREL_ASSERT(expr)                                                                           \
    do {                                                                                               \
        if (!(expr) && ::Kestrel400::ShouldAssert()) ::Kestrel400::SAssert(__FILE__, __LINE__, #expr); \
    } while (0)
#define KESTREL_ASSERT_MSG(expr, message)                                                                  \
    do {                                                                                                   \
        if (!(expr) && ::Kestrel400::ShouldAssert())                                                       \
            ::Kestrel400::SAssert(::Kestrel400::SWCharString(__FILE__), __LINE__,                          \
                                  ::Kestrel400::SWCharString(#expr), ::Kestrel400::SWCharString(message)); \
    } while (0)
