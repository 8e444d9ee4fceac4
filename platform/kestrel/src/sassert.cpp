// Diagnostic assertions.
#include "kestrel/sassert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "kestrel/swcharstring_conv.h"

namespace Kestrel400 {
namespace {
// Relaxed reads are enough because the flag stands alone: no other data is published through it.
std::atomic<bool> g_shouldAssert{true};

struct ObserverState {
    std::mutex mutex;
    SAssertObserver observer;
};
// Allocated once and never deleted, so an assertion raised while static objects are being
// destroyed still finds a live mutex.
ObserverState& Observer() {
    static ObserverState* state = new ObserverState;
    return *state;
}

// VM_ASSERT=stderr: the user asked for the reports on standard error.
bool StandardErrorWanted() {
    const char* value = std::getenv("VM_ASSERT");
    return value && std::strcmp(value, "stderr") == 0;
}
}  // namespace

bool ShouldAssert() { return g_shouldAssert.load(std::memory_order_relaxed); }

void SetShouldAssert(bool on) { g_shouldAssert.store(on); }

// Hands back the former observer so that a caller can restore it later. An empty observer switches
// observation off.
SAssertObserver SetAssertObserver(SAssertObserver observer) {
    ObserverState& state = Observer();
    std::lock_guard<std::mutex> lock(state.mutex);
    SAssertObserver previous = std::move(state.observer);
    state.observer = std::move(observer);
    return previous;
}

// With a message the text reads "Assertion failed: n > 0 - bad count (a.cpp(12))"; without one the
// " - " part is dropped.
SWCharString FormatAssertReport(const SAssertReport& report) {
    SWCharString text(u"Assertion failed: ");
    text += report.expression;
    if (!report.message.isEmpty()) {
        text += u" - ";
        text += report.message;
    }
    text += u" (";
    text += report.file;
    text += u"(";
    text += SWCharStringConv::ToString(report.line);
    text += u"))";
    return text;
}

void SAssert(const SWCharString& file, int line, const SWCharString& expression,
             const SWCharString& message) {
    SAssertReport report;
    report.file = file;
    report.line = line;
    report.expression = expression;
    report.message = message;
    try {
        const SWCharString text = FormatAssertReport(report);
        const bool traced = !g_traceIsOff.load(std::memory_order_relaxed);
        // The report goes in as a parameter, not as the format, so a "%1" inside an asserted
        // expression is printed as it stands.
        if (traced) STraceObj(kAssertTraceLevel, nullptr, line, kAssertTraceKind)(u"%1", text);
        // Skipped when the trace line has already reached standard error, which would show the
        // report twice.
        if (StandardErrorWanted() && !(traced && SLogger::TraceReachesStandardError()))
            std::fprintf(stderr, "%s\n", text.toUTF8().c_str());
        ObserverState& state = Observer();
        // Held during the call, so the observer must neither assert nor replace itself: the mutex
        // is not recursive.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.observer) state.observer(report);
    } catch (...) {
        // A report must never change the course of its caller.
    }
}

void SAssert(const char* file, int line, const char* expression, const char* message) {
    SAssert(SWCharString(file), line, SWCharString(expression), SWCharString(message));
}

}  // namespace Kestrel400
