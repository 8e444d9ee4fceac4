#include <gtest/gtest.h>
#include <omnithread.h>

#include <atomic>
#include <string>
#include <thread>

#include "tolv/jtc.h"

using namespace Tolv1001204;

namespace {
// A latch on a monitor: the test's only way of waiting for other threads.
class Gate : public JTCMonitor {
  public:
    void open() {
        JTCSynchronized sync(*this);
        m_open = true;
        notifyAll();
    }
    void await() {
        JTCSynchronized sync(*this);
        while (!m_open) wait();
    }
    bool isOpen() {
        JTCSynchronized sync(*this);
        return m_open;
    }

  private:
    bool m_open = false;
};

class GateThread : public JTCThread {
  public:
    GateThread(Gate& release, JTCThreadGroupHandle group = JTCThreadGroupHandle())
        : JTCThread(group, "gated"), m_release(release) {}
    void run() override {
        m_sawSelf = currentThread().get() == this;
        m_omniKnown = omni_thread::self() != nullptr;
        m_release.await();
    }
    bool m_sawSelf = false;
    bool m_omniKnown = false;

  private:
    Gate& m_release;
};
}  // namespace

TEST(JTCThread, RunsJoinsAndKnowsItself) {
    Gate release;
    JTCHandleT<GateThread> thread = new GateThread(release);
    EXPECT_FALSE(thread->isAlive());
    EXPECT_TRUE(thread->join(0));  // never started: nothing to wait for
    thread->start();
    EXPECT_TRUE(thread->isAlive());
    EXPECT_FALSE(thread->join(20));  // held at the gate: the timed join must time out
    EXPECT_THROW(thread->start(), JTCIllegalThreadStateException);
    release.open();
    thread->join();
    EXPECT_FALSE(thread->isAlive());
    EXPECT_TRUE(thread->m_sawSelf);
    EXPECT_TRUE(thread->m_omniKnown);  // started threads are known to omniORB
    EXPECT_STREQ(thread->getName(), "gated");
}

TEST(JTCThread, ObjectLivesWhileRunningAndGoesWithTheLastHandle) {
    struct Counted : JTCThread {
        Gate *release, *deleted;
        Counted(Gate* r, Gate* d) : release(r), deleted(d) {}
        ~Counted() override { deleted->open(); }
        void run() override { release->await(); }
    };
    Gate release, deleted;
    {
        JTCThreadHandle thread = new Counted(&release, &deleted);
        thread->start();
    }  // the running thread keeps its own reference
    EXPECT_FALSE(deleted.isOpen());
    release.open();
    deleted.await();
}

TEST(JTCThread, ExceptionsOfRunGoToTheGroupAndJoiningItselfIsRefused) {
    struct Recorder : JTCThreadGroup {
        Recorder() : JTCThreadGroup("recorder") {}
        void uncaughtException(JTCThreadHandle, const char* what) override { m_what = what; }
        std::string m_what;
    };
    struct Failing : JTCThread {
        explicit Failing(JTCThreadGroupHandle g) : JTCThread(g) {}
        void run() override {
            try {
                join();
            } catch (const JTCIllegalThreadStateException&) {
                throw std::runtime_error("joined itself");
            }
        }
    };
    JTCHandleT<Recorder> group = new Recorder;
    JTCThreadHandle thread = new Failing(group);
    thread->start();
    thread->join();
    EXPECT_EQ(group->m_what, "joined itself");
}

TEST(JTCThread, RunnableTargetRuns) {
    struct Task : JTCRunnable {
        std::atomic<bool> ran{false};
        void run() override { ran = true; }
    };
    JTCHandleT<Task> task = new Task;
    JTCThreadHandle thread = new JTCThread(task, "task");
    thread->start();
    thread->join();
    EXPECT_TRUE(task->ran);
}

TEST(JTCThreadGroup, JoinWaitsForEveryThreadOfTheGroupAndBelow) {
    Gate release;
    JTCThreadGroupHandle group = new JTCThreadGroup("workers");
    JTCThreadGroupHandle sub = new JTCThreadGroup(group, "sub");
    EXPECT_EQ(sub->getParent(), group);
    EXPECT_TRUE(group->parentOf(sub.get()));
    JTCThreadHandle a = new GateThread(release, group);
    JTCThreadHandle b = new GateThread(release, group);
    JTCThreadHandle c = new GateThread(release, sub);
    a->start();
    b->start();
    c->start();
    EXPECT_EQ(group->activeCount(), 3);
    EXPECT_EQ(sub->activeCount(), 1);
    EXPECT_EQ(group->activeGroupCount(), 1);
    EXPECT_FALSE(group->join(20));  // all held at the gate
    EXPECT_THROW(group->destroy(), JTCIllegalThreadStateException);
    release.open();
    group->join();
    EXPECT_EQ(group->activeCount(), 0);
    EXPECT_FALSE(a->isAlive());
    EXPECT_FALSE(c->isAlive());

    group->destroy();
    EXPECT_TRUE(group->isDestroyed());
    EXPECT_TRUE(sub->isDestroyed());
    EXPECT_THROW(group->destroy(), JTCIllegalThreadStateException);
    JTCThreadHandle late = new GateThread(release, group);
    EXPECT_THROW(late->start(), JTCIllegalThreadStateException);
}

TEST(JTCAdoptCurrentThread, ForeignThreadIsUnknownUntilAdoptedAndAdoptionsNest) {
    std::thread([] {
        EXPECT_THROW(JTCThread::currentThread(), JTCUnknownThreadException);
        EXPECT_EQ(omni_thread::self(), nullptr);
        JTCThreadHandle seen;
        {
            JTCAdoptCurrentThread outer;
            seen = JTCThread::currentThread();
            EXPECT_TRUE(seen->isAdopted());
            EXPECT_TRUE(seen->isAlive());
            EXPECT_NE(omni_thread::self(), nullptr);
            {
                JTCAdoptCurrentThread inner;
                EXPECT_EQ(JTCThread::currentThread(), seen);
            }
            // The inner release leaves the thread adopted.
            EXPECT_EQ(JTCThread::currentThread(), seen);
            EXPECT_NE(omni_thread::self(), nullptr);
            // Monitors work for the adopted thread.
            JTCMonitor monitor;
            JTCSynchronized sync(monitor);
            EXPECT_FALSE(monitor.wait(1));
        }
        EXPECT_THROW(JTCThread::currentThread(), JTCUnknownThreadException);
        EXPECT_EQ(omni_thread::self(), nullptr);
        EXPECT_FALSE(seen->isAlive());
        EXPECT_TRUE(seen->join(0));
        // A second adoption makes a new thread object.
        JTCAdoptCurrentThread again;
        EXPECT_NE(JTCThread::currentThread(), seen);
    }).join();
}

// A thread adopted call after call keeps one thread object while nobody else
// holds it: alive for each adoption, ended between them.
TEST(JTCAdoptCurrentThread, AnEndedAdoptionsObjectNobodyHoldsServesTheNextOne) {
    std::thread([] {
        const JTCThread* first = nullptr;
        {
            JTCAdoptCurrentThread adopt;
            first = JTCThread::currentThread().get();
        }
        for (int i = 0; i < 3; ++i) {
            JTCAdoptCurrentThread adopt;
            JTCThreadHandle now = JTCThread::currentThread();
            EXPECT_EQ(first, now.get()) << i;
            EXPECT_TRUE(now->isAlive()) << i;
            EXPECT_TRUE(now->isAdopted()) << i;
        }
        EXPECT_THROW(JTCThread::currentThread(), JTCUnknownThreadException);
        EXPECT_EQ(omni_thread::self(), nullptr);
    }).join();
}

TEST(JTCAdoptCurrentThread, LeavesAThreadsOwnOmniThreadAndStartedThreadsAlone) {
    std::thread([] {
        omni_thread::create_dummy();
        omni_thread* own = omni_thread::self();
        {
            JTCAdoptCurrentThread adopt;
            EXPECT_EQ(omni_thread::self(), own);
        }
        EXPECT_EQ(omni_thread::self(), own);  // not released by the adoption
        omni_thread::release_dummy();
    }).join();

    struct Adopting : JTCThread {
        bool same = false;
        void run() override {
            JTCThreadHandle before = currentThread();
            {
                JTCAdoptCurrentThread adopt;
                same = currentThread() == before;
            }
            same = same && currentThread() == before && !before->isAdopted();
        }
    };
    JTCHandleT<Adopting> thread = new Adopting;
    thread->start();
    thread->join();
    EXPECT_TRUE(thread->same);
}
