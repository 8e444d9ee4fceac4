// Adoption of threads the library did not start.
#include "tolv/jtc_adopt.h"

#include "thread_state.h"

namespace Tolv1001204 {

// Gives a thread the library did not start a JTCThread object while adoption objects live on it.
// Nested adoptions only move adoptDepth: the outermost constructor fills the calling thread's
// record and the last destructor clears it, so both must run on the same thread.
JTCAdoptCurrentThread::JTCAdoptCurrentThread() {
    detail::ThreadRecord& record = detail::CurrentRecord();
    if (record.adoptDepth == 0 && !record.current) {
        JTCThreadHandle thread = std::move(record.ended);
        // A count of one means this local handle is the sole holder, so nobody else sees an ended
        // thread come alive again.
        if (thread && thread->_refCount() == 1) {
            std::lock_guard<std::mutex> lock(thread->m_mutex);
            thread->m_alive = true;
        } else {
            thread = new JTCThread(JTCThread::Adopted{});
        }
        record.omniDummy = detail::EnsureOmniThread();
        record.adopted = thread;
        record.current = thread.get();
    }
    ++record.adoptDepth;
}

JTCAdoptCurrentThread::~JTCAdoptCurrentThread() {
    detail::ThreadRecord& record = detail::CurrentRecord();
    // On a thread the library started, adopted stays empty, so even the last adoption leaves its
    // record alone.
    if (record.adoptDepth == 0 || --record.adoptDepth != 0 || !record.adopted) return;
    if (record.omniDummy) detail::ForgetOmniThread();
    record.omniDummy = false;
    JTCThreadHandle thread = std::move(record.adopted);
    record.current = nullptr;
    {
        std::lock_guard<std::mutex> lock(thread->m_mutex);
        thread->m_alive = false;
    }
    thread->m_endedCondition.notify_all();
    record.ended = std::move(thread);
}

}  // namespace Tolv1001204
