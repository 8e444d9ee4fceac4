// Traces and log entries of the session library. Both are trace lines of the
// source file that writes them, written only when tracing is on for that file
// (kestrel/strace.h): traces at level 3 (failures the user must act on at 0,
// SESSION_TRACE_AT), log entries at their own level as
// "log <category>/<id>" followed by their parameters. With tracing off nothing
// is written.
#pragma once

#include <initializer_list>
#include <source_location>
#include <string>

#include "kestrel/strace.h"
#include "kestrel/swcharstring.h"

// A trace line at level 3 of the calling file: a format in which %1..%7
// stand for the parameters; text and parameters are built only when the
// line is written.
#define SESSION_TRACE(...) KESTREL_TRACE(3, __VA_ARGS__)

#define SESSION_TRACE_AT(level, ...) KESTREL_TRACE((level), __VA_ARGS__)

// A line of its own at the level given (omniORB's log lines, for one).
void SessionLogLine(int level, const char* text,
                    const std::source_location& where = std::source_location::current());

void WriteLogEntry(unsigned int id, int level, int category,
                   std::initializer_list<Kestrel400::SWCharString> params = {},
                   const std::source_location& where = std::source_location::current());
// A log entry whose parameters are built only when it is written.
#define SESSION_LOG_ENTRY(id, level, category, ...)                              \
    do {                                                                         \
        if (::Kestrel400::SLogger::ShouldTrace((level), __FILE__))               \
            WriteLogEntry((id), (level), (category), __VA_ARGS__);               \
    } while (0)

// The text a log entry is written as (for those who read the log).
std::string LogEntryText(unsigned int id, int category,
                         std::initializer_list<Kestrel400::SWCharString> params);
