// SLogger: the library's logger. This is its process-wide start and stop and
// the sink every line goes through; trace levels and the per-file switches
// build on it. Lines are UTF-8 text without a line end. The default sink
// writes each line to standard error.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

// True while no tracing is configured at all (the state at start-up); trace
// sites test it before anything else (kestrel/strace.h).
extern std::atomic<bool> g_traceIsOff;

class SLogger {
  public:
    typedef std::function<void(int level, const std::string& line)> Sink;

    // Counted: every Initialize is matched by a Terminate. The last Terminate
    // stops the logger: tracing off, the trace file closed, the configuration
    // and the sink freed (a library that links the logger calls it when it is
    // unloaded).
    static void Initialize();
    static void Terminate();
    static bool IsInitialized();

    // Replaces the sink (an empty one restores the default); answers the previous one.
    static Sink SetSink(Sink sink);
    static void Write(int level, const SWCharString& line);
    static void Write(int level, const char* utf8Line);
    // The lines of one entry, kept together.
    static void Write(int level, const std::vector<std::string>& utf8Lines);
    // Whether a trace line written now reaches standard error: tracing is
    // configured, without a trace file, and the sink is the default one.
    static bool TraceReachesStandardError();
    // No sink was set: lines go to standard error.
    static bool DefaultSinkInUse();

    // Tracing (kestrel/strace.h): whether sourceFile is traced at level.
    // With no tracing configured this is one test of g_traceIsOff.
    static bool ShouldTrace(int level, const char* sourceFile) {
        return !g_traceIsOff.load(std::memory_order_relaxed) && ShouldTraceFile(level, sourceFile);
    }
    static bool ShouldTraceFile(int level, const char* sourceFile);
    // levels: "pattern=level,..." (see strace.h); outputFile: where trace lines
    // go ("" for the sink). An empty levels text turns tracing off.
    static void ConfigureTrace(const std::string& levels, const std::string& outputFile);
    // From VM_TRACE and VM_TRACE_FILE; done once when the library is loaded.
    // Each entry of VM_TRACE that is not understood is named on standard error
    // and left out; the others apply.
    static void ConfigureTraceFromEnvironment();
    // Tracing off, the trace file closed and the configuration freed (part of
    // the logger's stop).
    static void StopTrace();
};

}  // namespace Kestrel400
