// The resource manager's start, stop and per-thread locale.
#include "kestrel/sresmanager.h"

#include <atomic>
#include <vector>

#include "kestrel/sassert.h"

namespace Kestrel400 {
namespace {
// Counts starts and stops in a process-wide atomic and keeps installed locales on a per-thread
// stack. ThreadInitialize pushes a locale and hands out its depth as the cookie, which
// ThreadUninitialize takes back; GetThreadLocale reads the top of the stack, or the process
// default when it is empty. Installing and removing must therefore happen on the same thread,
// innermost first.
std::atomic<int> g_initializeCount{0};
std::atomic<LCID> g_defaultLocale{1024};

// The locales installed on this thread, innermost last; a cookie is the
// installation's depth (1 for the first).
std::vector<LCID>& ThreadLocales() {
    thread_local std::vector<LCID> locales;
    return locales;
}
}  // namespace

bool SResManager::Initialize() {
    g_initializeCount.fetch_add(1);
    return true;
}

void SResManager::Terminate() {
    int count = g_initializeCount.load();
    // A failed exchange reloads count, so the loop retries with the current value and stops at
    // zero: an extra Terminate cannot make the count negative.
    while (count > 0 && !g_initializeCount.compare_exchange_weak(count, count - 1)) {
    }
}

bool SResManager::IsInitialized() { return g_initializeCount.load() > 0; }

void SResManager::ThreadInitialize(LCID lcid, unsigned int& cookie) {
    std::vector<LCID>& locales = ThreadLocales();
    locales.push_back(lcid);
    cookie = static_cast<unsigned int>(locales.size());
}

void SResManager::ThreadUninitialize(unsigned int cookie) {
    std::vector<LCID>& locales = ThreadLocales();
    if (cookie == 0 || cookie > locales.size()) {
        if (ShouldAssert())
            SAssert(__FILE__, __LINE__, "cookie != 0 && cookie <= depth",
                    "SResManager::ThreadUninitialize: unknown cookie");
        return;
    }
    if (cookie != locales.size() && ShouldAssert())
        SAssert(__FILE__, __LINE__, "cookie == depth",
                "SResManager::ThreadUninitialize: later locale installations were not removed");
    // Removes this installation and those above it: at depth 3, cookie 2 leaves one locale.
    locales.resize(cookie - 1);
}

LCID SResManager::GetThreadLocale() {
    const std::vector<LCID>& locales = ThreadLocales();
    return locales.empty() ? g_defaultLocale.load() : locales.back();
}

LCID SResManager::GetDefaultLocale() { return g_defaultLocale.load(); }

void SResManager::SetDefaultLocale(LCID lcid) { g_defaultLocale.store(lcid); }

}  // namespace Kestrel400
