// Traces and log entries of the session library, written through the utility
// library's logger: traces at level 3, log entries at their own level as
// "log <category>/<id>" followed by their parameters.
#pragma once

#include <initializer_list>
#include <string>

#include "kestrel/swcharstring.h"

void SessionTrace(const char* text);
void SessionTrace(const Kestrel400::SWCharString& text);

void WriteLogEntry(unsigned int id, int level, int category,
                   std::initializer_list<Kestrel400::SWCharString> params = {});

// The text a log entry is written as (for those who read the log).
std::string LogEntryText(unsigned int id, int category,
                         std::initializer_list<Kestrel400::SWCharString> params);
