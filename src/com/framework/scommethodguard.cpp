// The per-call frame of the library's COM methods.
#include "scommethodguard.h"

#include <omnithread.h>

#include "kestrel/sresmanager.h"
#include "scomobjectbase.h"

namespace {

// omniORB's record of the calling thread, made here: released when the
// thread ends, unless someone else released it before.
class LastingOmniThread {
  public:
    LastingOmniThread() {
        if (omni_thread::self()) return;
        omni_thread::create_dummy();
        m_made = omni_thread::self();
    }
    ~LastingOmniThread() {
        if (m_made && omni_thread::self() == m_made) omni_thread::release_dummy();
    }
    LastingOmniThread(const LastingOmniThread&) = delete;
    LastingOmniThread& operator=(const LastingOmniThread&) = delete;

  private:
    omni_thread* m_made = nullptr;
};

}  // namespace

SComMethodGuard::OmniThreadKnown::OmniThreadKnown() {
    thread_local LastingOmniThread known;
    (void)known;
}

// m_adoption is a member constructed before the body runs, so a throw from the
// resource manager destroys it, and so ends the adoption, on the way out.
SComMethodGuard::SComMethodGuard(const SComObjectBase* pObject) : m_cookie(0), m_localeInstalled(false) {
    if (pObject) {
        Kestrel400::SResManager::ThreadInitialize(pObject->GetObjectLocale(), m_cookie);
        m_localeInstalled = true;
    }
}

SComMethodGuard::~SComMethodGuard() {
    if (m_localeInstalled) Kestrel400::SResManager::ThreadUninitialize(m_cookie);
}
