// SResManager: the resource manager. This is its process-wide start and stop
// and the per-thread locale: ThreadInitialize installs a locale on the calling
// thread and hands out a cookie, ThreadUninitialize(cookie) removes it again,
// restoring the locale installed before. Installations nest per thread; the
// message tables and their look-ups build on it.
#pragma once

#include "comrt/types.h"

namespace Kestrel400 {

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
};

}  // namespace Kestrel400
