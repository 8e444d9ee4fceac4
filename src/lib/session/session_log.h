// Traces and log entries of the session library. Both are trace lines of the
// source file that writes them, written only when tracing is on for that file
// (kestrel/strace.h): traces at level 3, log entries at their own level as
// "log <category>/<id>" followed by their parameters. With tracing off nothing
// is written.
#pragma once

#include <initializer_list>
#include <source_location>
#include <string>

#include "kestrel/swcharstring.h"

void SessionTrace(const char* text, const std::source_location& where = std::source_location::current());
void SessionTrace(const Kestrel400::SWCharString& text,
                  const std::source_location& where = std::source_location::current());

// A line of its own at the level given (omniORB's log lines, for one).
void SessionLogLine(int level, const char* text,
                    const std::source_location& where = std::source_location::current());

void WriteLogEntry(unsigned int id, int level, int category,
                   std::initializer_list<Kestrel400::SWCharString> params = {},
                   const std::source_location& where = std::source_location::current());

// The text a log entry is written as (for those who read the log).
std::string LogEntryText(unsigned int id, int category,
                         std::initializer_list<Kestrel400::SWCharString> params);
