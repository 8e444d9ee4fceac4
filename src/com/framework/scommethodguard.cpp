// The per-call frame of the library's COM methods.
#include "scommethodguard.h"

#include "kestrel/sresmanager.h"
#include "scomobjectbase.h"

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
