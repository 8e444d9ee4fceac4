#include "filerepo/filerepo_log.h"

#include "kestrel/containers.h"
#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"

using Kestrel400::SWCharString;

void FRLog(const char* file, int line, unsigned int eventId, int level, int category, const SWCharString& text) {
    if (!Kestrel400::SLogger::ShouldTrace(level, file)) return;
    const SWCharString entry =
        SWCharString("log " + std::to_string(category) + "/" + std::to_string(eventId) + ": ") + text;
    Kestrel400::STraceObj(level, file, line, 0)(entry);
}

SWCharString FRResourceText(unsigned int id, std::initializer_list<SWCharString> params) {
    const Kestrel400::SIArray<SWCharString> list(params);
    return Kestrel400::SResManager::FillMessage(Kestrel400::SResManager::LoadStringW(id, 0), list);
}

void FRAssert(const char* file, int line, const char* expression, const char* message) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(file, line, expression, message);
}
