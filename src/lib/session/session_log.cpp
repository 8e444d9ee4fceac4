#include "session/session_log.h"

#include "kestrel/strace.h"

namespace {

bool Traced(int level, const std::source_location& where) {
    return Kestrel400::SLogger::ShouldTrace(level, where.file_name());
}

void Emit(int level, const Kestrel400::SWCharString& text, const std::source_location& where) {
    Kestrel400::STraceObj(level, where.file_name(), static_cast<int32_t>(where.line()), 0)(text);
}

}  // namespace

void SessionLogLine(int level, const char* text, const std::source_location& where) {
    if (Traced(level, where)) Emit(level, Kestrel400::SWCharString(text ? text : ""), where);
}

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
                   std::initializer_list<Kestrel400::SWCharString> params, const std::source_location& where) {
    if (Traced(level, where)) Emit(level, Kestrel400::SWCharString(LogEntryText(id, category, params)), where);
}
