// A client security for the rights tests that mirrors the session's: it holds
// its cache controller, which holds it, and its release and
// ReleaseCacheControllerIfLast break that cycle as the session's do. Counts
// its destruction.
#pragma once

#include <atomic>

#include "session/rights_interfaces.h"

namespace RightsTest {

class MirrorSecurityContext : public CRightsSecurityContext {
  public:
    explicit MirrorSecurityContext(int* destroyed = nullptr) : m_destroyed(destroyed) {}

    // Adopts the creator's reference to the controller.
    void Attach(CCacheController* controller) { m_controller = controller; }

    long release() override {
        CCacheController* controller = m_dropped.load() ? nullptr : m_controller;
        const long left = CRightsSecurityContext::release();
        if (left == 1 && controller) controller->ReleaseClientSecurityIfLast();
        return left;
    }
    Kestrel400::SWCharString GetUserId() override { return u"#12"; }
    CCacheController* GetCacheControllerForRights() override {
        if (m_controller) m_controller->addRef();
        return m_controller;
    }
    void ReleaseCacheControllerIfLast() override {
        if (getCount() != 1 || !m_controller || m_dropped.exchange(true)) return;
        m_controller->release();
    }

  protected:
    ~MirrorSecurityContext() override {
        if (m_controller && !m_dropped.load()) m_controller->release();
        if (m_destroyed) ++*m_destroyed;
    }

  private:
    CCacheController* m_controller = nullptr;
    std::atomic<bool> m_dropped{false};
    int* m_destroyed;
};

}  // namespace RightsTest
