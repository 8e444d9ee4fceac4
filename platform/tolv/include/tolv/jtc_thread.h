// Threads and thread groups.
//
// A JTCThread is made with new, held by JTCThreadHandle, and runs run() (or
// its runnable's run()) on a thread of its own once started; the running
// thread holds a reference of its own until run() returns. An exception that
// leaves run() goes to the thread group's uncaughtException. Priorities are
// kept but have no effect. Every started thread is also known to omniORB's
// thread layer for its lifetime.
//
// JTCThread::currentThread() answers the running JTCThread, or the thread
// object of an adopted thread (JTCAdoptCurrentThread); on any other thread it
// throws JTCUnknownThreadException.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "tolv/jtc_handle.h"

namespace Tolv1001204 {

class JTCThread;
class JTCThreadGroup;
typedef JTCHandleT<JTCThread> JTCThreadHandle;
typedef JTCHandleT<JTCThreadGroup> JTCThreadGroupHandle;

class JTCRunnable : public virtual JTCRefCount {
  public:
    virtual void run() = 0;
};
typedef JTCHandleT<JTCRunnable> JTCRunnableHandle;

class JTCThreadGroup : public virtual JTCRefCount {
  public:
    // A group under the current thread's group (the main group on a thread
    // the library does not know).
    explicit JTCThreadGroup(const char* name);
    JTCThreadGroup(JTCThreadGroupHandle parent, const char* name);
    ~JTCThreadGroup() override;

    // The group of threads made where no other group applies.
    static JTCThreadGroupHandle mainGroup();

    const char* getName() const { return m_name.c_str(); }
    JTCThreadGroupHandle getParent() const { return m_parent; }
    bool parentOf(const JTCThreadGroup* group) const;  // the group itself or one below it

    // Started threads that have not ended, in this group and the ones below it.
    int activeCount() const;
    int activeGroupCount() const;
    // Up to list.size() running threads of this group (and below, if recurse).
    int enumerate(std::vector<JTCThreadHandle>& list, bool recurse = true) const;

    // Waits until every thread of the group and of the groups below it has ended.
    void join();
    // The same for at most timeout milliseconds; true when they all ended.
    bool join(long timeout);

    bool isDestroyed() const;
    // Destroys the group and the groups below it; JTCIllegalThreadStateException
    // when one of them is destroyed already or still has running threads.
    void destroy();

    void setMaxPriority(int priority) { m_maxPriority = priority; }
    int getMaxPriority() const { return m_maxPriority; }
    void setDaemon(bool daemon) { m_daemon = daemon; }
    bool isDaemon() const { return m_daemon; }

    // Reports an exception that left a thread's run(); the default writes it
    // to standard error. what is the exception's text ("unknown exception" for
    // one that is not a std::exception).
    virtual void uncaughtException(JTCThreadHandle thread, const char* what);

  private:
    friend class JTCThread;
    JTCThreadGroup(const char* name, bool);  // the main group
    void attach();
    int activeCountLocked() const;
    void destroyLocked();

    std::string m_name;
    JTCThreadGroupHandle m_parent;
    std::vector<JTCThreadGroup*> m_children;  // each unlinks itself on destruction
    std::vector<JTCThread*> m_threads;        // started, not yet ended
    bool m_destroyed = false;
    bool m_daemon = false;
    int m_maxPriority = 10;
};

class JTCThread : public virtual JTCRefCount {
  public:
    enum { JTC_MIN_PRIORITY = 1, JTC_NORM_PRIORITY = 5, JTC_MAX_PRIORITY = 10 };

    explicit JTCThread(const char* name = nullptr);
    explicit JTCThread(JTCRunnableHandle target, const char* name = nullptr);
    JTCThread(JTCThreadGroupHandle group, const char* name = nullptr);
    JTCThread(JTCThreadGroupHandle group, JTCRunnableHandle target, const char* name = nullptr);
    ~JTCThread() override;

    // Runs the runnable, when there is one.
    virtual void run();

    // JTCIllegalThreadStateException when started already or when the group
    // is destroyed; JTCSystemCallException when no thread can be made.
    void start();
    // Waits for the end of run(); at once for a thread not started or ended.
    // A thread joining itself gets JTCIllegalThreadStateException.
    void join();
    // At most timeout milliseconds; true when the thread has ended (or never started).
    bool join(long timeout);
    bool isAlive() const;
    bool isAdopted() const { return m_adopted; }

    const char* getName() const;
    void setName(const char* name);
    void setPriority(int priority) { m_priority = priority; }
    int getPriority() const { return m_priority; }
    JTCThreadGroupHandle getThreadGroup() const { return m_group; }

    static JTCThreadHandle currentThread();
    static void sleep(long millis);
    static void yield();
    // Running threads of the current thread's group.
    static int activeCount();

  private:
    friend class JTCAdoptCurrentThread;
    friend class JTCThreadGroup;
    struct Adopted {};
    explicit JTCThread(Adopted);
    void init(JTCThreadGroupHandle group, JTCRunnableHandle target, const char* name);
    static void entry(JTCThreadHandle self);
    void ended();

    mutable std::mutex m_mutex;
    std::condition_variable m_endedCondition;
    std::string m_name;
    JTCThreadGroupHandle m_group;
    JTCRunnableHandle m_target;
    int m_priority = JTC_NORM_PRIORITY;
    bool m_started = false;
    bool m_alive = false;
    bool m_adopted = false;
};

}  // namespace Tolv1001204
