// SResManager: the resource manager. This is its process-wide start and stop
// and the per-thread locale: ThreadInitialize installs a locale on the calling
// thread and hands out a cookie, ThreadUninitialize(cookie) removes it again,
// restoring the locale installed before. Installations nest per thread; the
// message tables and their look-ups build on it.
//
// Message tables: one per language, message id -> text in which %1, %2, ...
// stand for the message's parameters. A look-up tries the table of the
// locale's language, then one of the same primary language, then English
// (the built-in table, which holds every message the system uses).
#pragma once

#include <cstddef>

#include "comrt/types.h"
#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"

namespace Kestrel400 {

struct SResMessage {
    unsigned int id;
    const char16_t* text;
};

class SResManager {
  public:
    // Counted: every Initialize is matched by a Terminate.
    static bool Initialize();
    static void Terminate();
    static bool IsInitialized();

    // Installs lcid on the calling thread; cookie identifies the installation.
    static void ThreadInitialize(LCID lcid, unsigned int& cookie);
    // Removes the installation of cookie, and any made after it on this
    // thread and not yet removed (that case, and an unknown cookie, are
    // reported as assertions; an unknown cookie changes nothing).
    static void ThreadUninitialize(unsigned int cookie);

    // The locale installed last on the calling thread, else the default locale.
    static LCID GetThreadLocale();
    // The locale of threads without an installation; 1024 (the user's default) at first.
    static LCID GetDefaultLocale();
    static void SetDefaultLocale(LCID lcid);

    // The text of message id in locale lcid (0: the calling thread's locale),
    // falling back to English; empty when no table has the id.
    static SWCharString LoadStringW(unsigned int id, LCID lcid = 0);
    // The same; false (text untouched) when no table has the id.
    static bool FindString(unsigned int id, LCID lcid, SWCharString& text);
    // text with %1..%99 replaced by params (a placeholder without a parameter
    // becomes empty; "%%" is one '%').
    static SWCharString FillMessage(const SWCharString& text, const SIArray<SWCharString>& params);
    // Adds or replaces the table of a language (LANGID, e.g. 0x040C). The
    // entries must be sorted by id and outlive every look-up.
    static void AddMessageTable(LANGID language, const SResMessage* messages, size_t count);
    static void RemoveMessageTable(LANGID language);
    // The built-in English table, sorted by id.
    static const SResMessage* EnglishMessages(size_t* count);
};

}  // namespace Kestrel400
