// Threads.
#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "thread_state.h"

namespace Tolv1001204 {
namespace detail {

// Runs threads and ties each to its JTCThread object through a record local to the thread. start()
// puts the object in its group's list and launches a detached system thread; entry() fills the
// record, runs the work and calls ended(), which wakes those joining the thread and then those
// joining a group. m_mutex guards a thread's own state, while TreeMutex guards the lists of all
// groups. Where both are needed at once, TreeMutex is taken first.
ThreadRecord& CurrentRecord() {
    thread_local ThreadRecord record;
    return record;
}

// Threads are detached and may still reach ended() while static objects are being destroyed at
// exit, so neither this mutex nor the condition below is ever deleted.
std::mutex& TreeMutex() {
    static std::mutex* mutex = new std::mutex;  // lives until the process ends
    return *mutex;
}

std::condition_variable& TreeChanged() {
    static std::condition_variable* changed = new std::condition_variable;
    return *changed;
}

}  // namespace detail

namespace {
std::string DefaultName(const char* prefix) {
    // One counter serves every prefix: after \"thread-0\" the next adopted thread is
    // \"adopted-1\".
    static std::atomic<unsigned> next{0};
    return std::string(prefix) + std::to_string(next.fetch_add(1));
}

// A thread without a record of its own, neither started nor adopted, counts as belonging to the
// main group.
JTCThreadGroupHandle CurrentGroup() {
    JTCThread* current = detail::CurrentRecord().current;
    if (current && current->getThreadGroup()) return current->getThreadGroup();
    return JTCThreadGroup::mainGroup();
}
}  // namespace

JTCThread::JTCThread(const char* name) { init(JTCThreadGroupHandle(), JTCRunnableHandle(), name); }

JTCThread::JTCThread(JTCRunnableHandle target, const char* name) {
    init(JTCThreadGroupHandle(), target, name);
}

JTCThread::JTCThread(JTCThreadGroupHandle group, const char* name) { init(group, JTCRunnableHandle(), name); }

JTCThread::JTCThread(JTCThreadGroupHandle group, JTCRunnableHandle target, const char* name) {
    init(group, target, name);
}

// An adopted thread is already running, so it begins as started and alive, and a later start()
// throws. It is not entered in the group's list, so group counts and group joins leave it out.
JTCThread::JTCThread(Adopted) : m_started(true), m_alive(true), m_adopted(true) {
    m_name = DefaultName("adopted-");
    m_group = JTCThreadGroup::mainGroup();
}

void JTCThread::init(JTCThreadGroupHandle group, JTCRunnableHandle target, const char* name) {
    m_group = group ? group : CurrentGroup();
    m_target = target;
    m_name = name ? std::string(name) : DefaultName("thread-");
}

JTCThread::~JTCThread() = default;

void JTCThread::run() {
    if (m_target) m_target->run();
}

void JTCThread::start() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started) throw JTCIllegalThreadStateException("thread started already");
        m_started = true;
        m_alive = true;
    }
    {
        // The check and the entry in the list share one hold of TreeMutex. Otherwise destroy()
        // could see an empty group and mark it destroyed just before this thread joined it.
        std::lock_guard<std::mutex> tree(detail::TreeMutex());
        if (m_group->m_destroyed) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_started = m_alive = false;
            throw JTCIllegalThreadStateException("thread group destroyed");
        }
        m_group->m_threads.push_back(this);
    }
    try {
        // The handle passed to entry() keeps the object alive while the detached thread runs, even
        // if the starter drops its own.
        std::thread(&JTCThread::entry, JTCThreadHandle(this)).detach();
    } catch (const std::system_error& e) {
        // No thread came into being, so ended() undoes the entry in the list and wakes any joiner;
        // clearing m_started then allows another attempt.
        ended();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = false;
        throw JTCSystemCallException(e.what(), e.code().value());
    }
}

void JTCThread::entry(JTCThreadHandle self) {
    detail::ThreadRecord& record = detail::CurrentRecord();
    record.current = self.get();
    const bool dummy = detail::EnsureOmniThread();
    try {
        self->run();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& e) {
        self->m_group->uncaughtException(self, e.what());
    } catch (...) {
        self->m_group->uncaughtException(self, "unknown exception");
    }
    // Only a dummy made by this function is released; an omni_thread that was there before belongs
    // to someone else.
    if (dummy) detail::ForgetOmniThread();
    record.current = nullptr;
    self->ended();
}

void JTCThread::ended() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_alive = false;
    }
    // Joiners of the thread are woken before it leaves the group's list, so for a moment a thread
    // already joined can still be counted by its group.
    m_endedCondition.notify_all();
    {
        std::lock_guard<std::mutex> tree(detail::TreeMutex());
        auto& threads = m_group->m_threads;
        for (auto it = threads.begin(); it != threads.end(); ++it)
            if (*it == this) {
                threads.erase(it);
                break;
            }
    }
    detail::TreeChanged().notify_all();
}

void JTCThread::join() {
    if (detail::CurrentRecord().current == this)
        throw JTCIllegalThreadStateException("a thread cannot join itself");
    std::unique_lock<std::mutex> lock(m_mutex);
    m_endedCondition.wait(lock, [this] { return !m_alive; });
}

bool JTCThread::join(long timeout) {
    if (timeout < 0) throw JTCIllegalArgumentException("negative time-out");
    if (detail::CurrentRecord().current == this)
        throw JTCIllegalThreadStateException("a thread cannot join itself");
    std::unique_lock<std::mutex> lock(m_mutex);
    // Answers false if the thread is still alive when the time is up; a time-out of 0 just asks.
    return m_endedCondition.wait_for(lock, std::chrono::milliseconds(timeout), [this] { return !m_alive; });
}

bool JTCThread::isAlive() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alive;
}

const char* JTCThread::getName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_name.c_str();
}

void JTCThread::setName(const char* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_name = name ? name : "";
}

JTCThreadHandle JTCThread::currentThread() {
    JTCThread* current = detail::CurrentRecord().current;
    if (!current) throw JTCUnknownThreadException("the calling thread is not known to the thread library");
    return JTCThreadHandle(current);
}

void JTCThread::sleep(long millis) {
    if (millis < 0) throw JTCIllegalArgumentException("negative sleep time");
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

void JTCThread::yield() { std::this_thread::yield(); }

int JTCThread::activeCount() { return CurrentGroup()->activeCount(); }

}  // namespace Tolv1001204
