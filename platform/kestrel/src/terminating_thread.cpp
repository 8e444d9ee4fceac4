// Threads that can be told to stop.
#include "kestrel/terminating_thread.h"

#include <chrono>

namespace Kestrel400 {

using Tolv1001204::JTCSynchronized;

// Gives a thread a sleep that other threads can cut short, with both flags guarded by
// m_stopMonitor. A stop stays set and ends later sleeps at once, while an awake is used up by one
// sleep.
bool TerminatingThread::isStopped() {
    JTCSynchronized sync(m_stopMonitor);
    return m_stopped;
}

void TerminatingThread::stop() {
    JTCSynchronized sync(m_stopMonitor);
    m_stopped = true;
    m_stopMonitor.notifyAll();
}

void TerminatingThread::awake() {
    JTCSynchronized sync(m_stopMonitor);
    m_awakened = true;
    m_stopMonitor.notifyAll();
}

bool TerminatingThread::sleep_with_stop_alarm(long millis) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(millis > 0 ? millis : 0);
    JTCSynchronized sync(m_stopMonitor);
    // Rechecked after each wait, so a wakeup without a flag only waits out the remaining time.
    while (!m_stopped && !m_awakened) {
        // Rounded up, so that the sleep never ends before its time.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        m_stopMonitor.wait(static_cast<long>(left));
    }
    m_awakened = false;
    return m_stopped;
}

}  // namespace Kestrel400
