#include "session/session_log.h"

#include "kestrel/slogger.h"

namespace {
const int kTraceLevel = 3;
}

void SessionTrace(const char* text) {
    std::string line(text ? text : "");
    while (!line.empty() && line.back() == '\n') line.pop_back();
    Kestrel400::SLogger::Write(kTraceLevel, line.c_str());
}

void SessionTrace(const Kestrel400::SWCharString& text) { SessionTrace(text.toUTF8().c_str()); }

std::string LogEntryText(unsigned int id, int category,
                         std::initializer_list<Kestrel400::SWCharString> params) {
    std::string line = "log " + std::to_string(category) + "/" + std::to_string(id);
    const char* separator = ": ";
    for (const Kestrel400::SWCharString& p : params) {
        line += separator;
        line += p.toUTF8();
        separator = ", ";
    }
    return line;
}

void WriteLogEntry(unsigned int id, int level, int category,
                   std::initializer_list<Kestrel400::SWCharString> params) {
    Kestrel400::SLogger::Write(level, LogEntryText(id, category, params).c_str());
}
