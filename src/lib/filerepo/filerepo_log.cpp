#include "filerepo/filerepo_log.h"

#include "kestrel/containers.h"
#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"

using Kestrel400::SWCharString;

void FRLog(unsigned int eventId, int level, int category, const SWCharString& text,
           const std::source_location& where) {
    if (!Kestrel400::SLogger::ShouldTrace(level, where.file_name())) return;
    const SWCharString line =
        SWCharString("log " + std::to_string(category) + "/" + std::to_string(eventId) + ": ") + text;
    Kestrel400::STraceObj(level, where.file_name(), static_cast<int32_t>(where.line()), 0)(line);
}

SWCharString FRResourceText(unsigned int id, std::initializer_list<SWCharString> params) {
    const Kestrel400::SIArray<SWCharString> list(params);
    return Kestrel400::SResManager::FillMessage(Kestrel400::SResManager::LoadStringW(id, 0), list);
}

void FRAssert(const char* expression, const char* message, const std::source_location& where) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(where.file_name(), static_cast<int>(where.line()), expression, message);
}
