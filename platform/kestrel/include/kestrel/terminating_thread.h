// TerminatingThread: a thread that can be told to stop. Its run() is expected
// to sleep with sleep_with_stop_alarm between rounds of work and to end when
// that (or isStopped) reports a stop. stop() wakes a sleep at once; awake()
// wakes the current or next sleep once, without stopping.
#pragma once

#include "tolv/jtc_monitor.h"
#include "tolv/jtc_thread.h"

namespace Kestrel400 {

class TerminatingThread : public Tolv1001204::JTCThread {
  public:
    explicit TerminatingThread(const char* name = nullptr) : JTCThread(name) {}

    virtual bool isStopped();
    virtual void stop();
    virtual void awake();
    // Sleeps up to millis milliseconds (0 or less: not at all); answers true
    // when the thread was told to stop, before or during the sleep.
    virtual bool sleep_with_stop_alarm(long millis);

  private:
    Tolv1001204::JTCMonitor m_stopMonitor;
    bool m_stopped = false;
    bool m_awakened = false;
};

typedef Tolv1001204::JTCHandleT<TerminatingThread> TerminatingThreadHandle;

}  // namespace Kestrel400
