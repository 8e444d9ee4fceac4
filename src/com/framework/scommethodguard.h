// SComMethodGuard: the frame around a COM method that calls into the library.
// For the call it adopts the calling thread into the thread library and, when
// given an object, installs the object's locale in the resource manager, so
// every message reported during the call is produced in that locale.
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
    Tolv1001204::JTCAdoptCurrentThread m_adoption;
    unsigned int m_cookie;
    bool m_localeInstalled;
};
