#include "session/session_log.h"

#include "kestrel/strace.h"

namespace {

const int kTraceLevel = 3;

void Emit(int level, const Kestrel400::SWCharString& text, const std::source_location& where) {
    if (!Kestrel400::SLogger::ShouldTrace(level, where.file_name())) return;
    Kestrel400::STraceObj(level, where.file_name(), static_cast<int32_t>(where.line()), 0)(text);
}

}  // namespace

void SessionTrace(const char* text, const std::source_location& where) {
    if (!Kestrel400::SLogger::ShouldTrace(kTraceLevel, where.file_name())) return;
    Emit(kTraceLevel, Kestrel400::SWCharString(text ? text : ""), where);
}

void SessionTrace(const Kestrel400::SWCharString& text, const std::source_location& where) {
    Emit(kTraceLevel, text, where);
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
    if (!Kestrel400::SLogger::ShouldTrace(level, where.file_name())) return;
    Emit(level, Kestrel400::SWCharString(LogEntryText(id, category, params).c_str()), where);
}
