// SComMethodGuard: the frame around a COM method that calls into the library.
// For the call it adopts the calling thread into the thread library and, when
// given an object, installs the object's locale in the resource manager, so
// every message reported during the call is produced in that locale. After
// the first call on a thread, a call allocates nothing and takes no lock
// shared with other threads.
//
//   STDMETHODIMP CFoo::Bar() {
//       SComMethodGuard guard(this);
//       ...
//   }
#pragma once

#include "tolv/jtc_adopt.h"

class SComObjectBase;

class SComMethodGuard {
  public:
    // pObject may be null: the thread is adopted and no locale installed. If
    // installing the locale throws, the adoption ends before the exception
    // leaves the constructor.
    explicit SComMethodGuard(const SComObjectBase* pObject = nullptr);
    // Removes the locale (when one was installed), then ends the adoption.
    ~SComMethodGuard();
    SComMethodGuard(const SComMethodGuard&) = delete;
    SComMethodGuard& operator=(const SComMethodGuard&) = delete;

  private:
    // Before the adoption: the calling thread is made known to omniORB's
    // thread layer at its first call and stays known until it ends, so the
    // adoption of each later call need not register it anew (a registration
    // takes a lock that omniORB shares between all threads). A thread that
    // was known already, by its own doing or the library's, is left alone.
    struct OmniThreadKnown {
        OmniThreadKnown();
    };
    OmniThreadKnown m_omniThreadKnown;
    Tolv1001204::JTCAdoptCurrentThread m_adoption;
    unsigned int m_cookie;
    bool m_localeInstalled;
};
