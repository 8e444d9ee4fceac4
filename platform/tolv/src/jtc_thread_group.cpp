// Thread groups.
#include <chrono>
#include <cstdio>

#include "thread_state.h"

namespace Tolv1001204 {

namespace {
// Keeps the tree of thread groups and answers questions about whole subtrees. A group holds a
// counted handle to its parent but plain pointers to its children and threads, so ownership runs
// upwards and makes no cycle. Groups enter the tree in attach() and leave it in their destructor,
// while threads are listed by start() and unlisted when they end. One lock, TreeMutex, covers the
// lists and the destroyed flags, and it is not recursive: methods whose names end in Locked need
// it held by the caller.
JTCThreadGroupHandle ParentForNewGroup() {
    JTCThread* current = detail::CurrentRecord().current;
    if (current && current->getThreadGroup()) return current->getThreadGroup();
    return JTCThreadGroup::mainGroup();
}
}  // namespace

// Makes the root: the bool only selects this overload, which sets no parent and does not call
// attach().
JTCThreadGroup::JTCThreadGroup(const char* name, bool) : m_name(name) {}

JTCThreadGroup::JTCThreadGroup(const char* name) : m_name(name ? name : ""), m_parent(ParentForNewGroup()) {
    attach();
}

JTCThreadGroup::JTCThreadGroup(JTCThreadGroupHandle parent, const char* name)
    : m_name(name ? name : ""), m_parent(parent ? parent : JTCThreadGroup::mainGroup()) {
    attach();
}

void JTCThreadGroup::attach() {
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    // Tested under the same lock that destroy() holds, so no child can slip into a group while it
    // is being destroyed.
    if (m_parent->m_destroyed) throw JTCIllegalThreadStateException("parent thread group destroyed");
    m_parent->m_children.push_back(this);
    m_maxPriority = m_parent->m_maxPriority;
    m_daemon = m_parent->m_daemon;
}

JTCThreadGroup::~JTCThreadGroup() {
    // The lock ends with the body, before m_parent is released. That order matters, because
    // dropping the last handle to the parent runs this same destructor for it, which locks
    // TreeMutex again.
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (*it == this) {
                siblings.erase(it);
                break;
            }
    }
}

JTCThreadGroupHandle JTCThreadGroup::mainGroup() {
    // Made once and kept for the life of the process.
    static JTCThreadGroup* main = [] {
        auto* group = new JTCThreadGroup("main", true);
        // This reference is never given back, so handles coming and going cannot delete the root.
        group->_incRef();
        return group;
    }();
    return JTCThreadGroupHandle(main);
}

// A group counts as its own parent here, and a null argument gives false.
bool JTCThreadGroup::parentOf(const JTCThreadGroup* group) const {
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    for (const JTCThreadGroup* g = group; g; g = g->m_parent.get())
        if (g == this) return true;
    return false;
}

// Counts the subtree: two threads here and one in a child group make 3.
int JTCThreadGroup::activeCountLocked() const {
    int count = static_cast<int>(m_threads.size());
    for (const JTCThreadGroup* child : m_children) count += child->activeCountLocked();
    return count;
}

int JTCThreadGroup::activeCount() const {
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    return activeCountLocked();
}

int JTCThreadGroup::activeGroupCount() const {
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    int count = 0;
    std::vector<const JTCThreadGroup*> pending(m_children.begin(), m_children.end());
    while (!pending.empty()) {
        const JTCThreadGroup* g = pending.back();
        pending.pop_back();
        ++count;
        pending.insert(pending.end(), g->m_children.begin(), g->m_children.end());
    }
    return count;
}

int JTCThreadGroup::enumerate(std::vector<JTCThreadHandle>& list, bool recurse) const {
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    // The caller sets the limit by sizing the list, which is never grown. With room for 2 and
    // three threads running, two are stored and 2 is returned, so a full list may mean that more
    // exist.
    const size_t room = list.size();
    size_t n = 0;
    std::vector<const JTCThreadGroup*> pending{this};
    while (!pending.empty() && n < room) {
        const JTCThreadGroup* g = pending.back();
        pending.pop_back();
        for (JTCThread* t : g->m_threads) {
            if (n == room) break;
            list[n++] = t;
        }
        if (recurse) pending.insert(pending.end(), g->m_children.begin(), g->m_children.end());
    }
    return static_cast<int>(n);
}

void JTCThreadGroup::join() {
    std::unique_lock<std::mutex> tree(detail::TreeMutex());
    // The condition is shared by all groups, so a thread ending elsewhere wakes this too and the
    // subtree is counted afresh. A listed thread that joins its own group or one above it counts
    // itself and would not return.
    detail::TreeChanged().wait(tree, [this] { return activeCountLocked() == 0; });
}

bool JTCThreadGroup::join(long timeout) {
    if (timeout < 0) throw JTCIllegalArgumentException("negative time-out");
    std::unique_lock<std::mutex> tree(detail::TreeMutex());
    return detail::TreeChanged().wait_for(tree, std::chrono::milliseconds(timeout),
                                          [this] { return activeCountLocked() == 0; });
}

bool JTCThreadGroup::isDestroyed() const {
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    return m_destroyed;
}

// Only sets flags; the groups stay linked in the tree until their handles go. The flag is what
// makes start() and attach() refuse.
void JTCThreadGroup::destroyLocked() {
    for (JTCThreadGroup* child : m_children) child->destroyLocked();
    m_destroyed = true;
}

void JTCThreadGroup::destroy() {
    std::lock_guard<std::mutex> tree(detail::TreeMutex());
    if (m_destroyed) throw JTCIllegalThreadStateException("thread group destroyed already");
    // Both checks come before any flag is set, so a refused destroy() leaves the whole subtree as
    // it was.
    if (activeCountLocked() != 0) throw JTCIllegalThreadStateException("thread group has running threads");
    destroyLocked();
}

void JTCThreadGroup::uncaughtException(JTCThreadHandle thread, const char* what) {
    // getName() locks the thread's m_mutex, so this must not be called with that mutex held.
    std::fprintf(stderr, "thread \"%s\" of group \"%s\" ended by an exception: %s\n",
                 thread ? thread->getName() : "?", m_name.c_str(), what ? what : "");
}

}  // namespace Tolv1001204
