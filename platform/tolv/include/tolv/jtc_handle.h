// JTCRefCount, the reference-counted base of threads, runnables and thread
// groups, and JTCHandleT, the handle that holds one reference. A new object
// has no reference; the first handle takes one, and the object is deleted
// when the last handle lets go. Objects are therefore made with new.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

#include "tolv/jtc_exception.h"

namespace Tolv1001204 {

// The count lives in the object, so a handle may be made from a raw pointer at any time while
// another handle keeps the object alive.
class JTCRefCount {
  public:
    JTCRefCount() : m_refcnt(0) {}
    // The count belongs to the handles on one object, so a copy starts at zero and assignment
    // leaves it alone.
    JTCRefCount(const JTCRefCount&) : m_refcnt(0) {}
    JTCRefCount& operator=(const JTCRefCount&) { return *this; }
    virtual ~JTCRefCount() = default;

    void _incRef() { m_refcnt.fetch_add(1, std::memory_order_relaxed); }
    void _decRef() {
        // fetch_sub answers the count before the subtraction, so 1 means the last reference. The
        // acquire-release order makes other threads' earlier writes to the object visible before
        // it is deleted.
        if (m_refcnt.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    long _refCount() const { return m_refcnt.load(std::memory_order_relaxed); }

  private:
    std::atomic<long> m_refcnt;
};

// Only the count is atomic; one handle shared between threads needs a lock if any of them changes
// it.
template <class T>
class JTCHandleT {
  public:
    JTCHandleT(T* object = nullptr) : m_object(object) {
        if (m_object) m_object->_incRef();
    }
    JTCHandleT(const JTCHandleT& other) : JTCHandleT(other.m_object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    JTCHandleT(const JTCHandleT<U>& other) : JTCHandleT(other.get()) {}
    JTCHandleT(JTCHandleT&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~JTCHandleT() {
        if (m_object) m_object->_decRef();
    }

    JTCHandleT& operator=(T* object) {
        // The new object is counted before the old one is released. Assigning the object already
        // held goes from 1 to 2 and back to 1, where the reverse order would delete it.
        if (object) object->_incRef();
        T* old = m_object;
        m_object = object;
        if (old) old->_decRef();
        return *this;
    }
    JTCHandleT& operator=(const JTCHandleT& other) { return *this = other.m_object; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    JTCHandleT& operator=(const JTCHandleT<U>& other) {
        return *this = other.get();
    }
    JTCHandleT& operator=(JTCHandleT&& other) noexcept {
        // Without this test a self-move would null the handle and release its reference.
        if (this != &other) {
            T* old = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            if (old) old->_decRef();
        }
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const {
        // operator* comes through here too, so both throw on an empty handle, while get() answers
        // null.
        if (!m_object) throw JTCNullPointerException("null thread-library handle");
        return m_object;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator!() const { return m_object == nullptr; }

    friend bool operator==(const JTCHandleT& a, const JTCHandleT& b) { return a.m_object == b.m_object; }
    friend bool operator==(const JTCHandleT& a, const T* b) { return a.m_object == b; }
    friend bool operator==(const JTCHandleT& a, std::nullptr_t) { return a.m_object == nullptr; }

  private:
    T* m_object;
};

}  // namespace Tolv1001204
