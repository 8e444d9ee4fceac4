// CRefCount: the reference-counted base of the library's internal objects, and
// CSmartRefCountPtr, the pointer that holds one reference.
//
// A new object starts with one reference, owned by its creator. A smart
// pointer made from (or assigned) a raw pointer adopts that reference: it does
// not add one. To take a further reference on an object someone else holds,
// use CSmartRefCountPtr<T>::AddRef(p) (or copy a smart pointer). The object
// deletes itself when release() drops the count to 0. Counting is atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace Kestrel400 {

class CRefCount {
  public:
    CRefCount() : m_count(1) {}
    // A copy is a new object: it starts with its own single reference.
    CRefCount(const CRefCount&) : m_count(1) {}
    CRefCount& operator=(const CRefCount&) { return *this; }

    virtual long addRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    virtual long release() {
        const long left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }
    virtual ~CRefCount() = default;

    long getCount() const { return m_count.load(std::memory_order_relaxed); }

    // Adds a reference unless the count has reached 0 (the object is being
    // destroyed): for a back pointer that its target clears in its
    // destructor, read under the lock that the destructor takes to clear it.
    bool tryAddRef() {
        long n = m_count.load(std::memory_order_relaxed);
        while (n > 0)
            if (m_count.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) return true;
        return false;
    }

  private:
    std::atomic<long> m_count;
};

template <class T>
class CSmartRefCountPtr {
  public:
    CSmartRefCountPtr() : m_p(nullptr) {}
    CSmartRefCountPtr(std::nullptr_t) : m_p(nullptr) {}
    // Adopts the reference the caller owns.
    explicit CSmartRefCountPtr(T* p) : m_p(p) {}
    CSmartRefCountPtr(const CSmartRefCountPtr& other) : m_p(other.m_p) {
        if (m_p) m_p->addRef();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CSmartRefCountPtr(const CSmartRefCountPtr<U>& other) : m_p(other.get()) {
        if (m_p) m_p->addRef();
    }
    CSmartRefCountPtr(CSmartRefCountPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CSmartRefCountPtr(CSmartRefCountPtr<U>&& other) noexcept : m_p(other.Detach()) {}
    ~CSmartRefCountPtr() {
        if (m_p) m_p->release();
    }

    // A smart pointer holding a new reference on p.
    static CSmartRefCountPtr AddRef(T* p) {
        if (p) p->addRef();
        return CSmartRefCountPtr(p);
    }

    CSmartRefCountPtr& operator=(const CSmartRefCountPtr& other) {
        if (other.m_p) other.m_p->addRef();
        reset(other.m_p);
        return *this;
    }
    CSmartRefCountPtr& operator=(CSmartRefCountPtr&& other) noexcept {
        if (this != &other) reset(other.Detach());
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CSmartRefCountPtr& operator=(const CSmartRefCountPtr<U>& other) {
        return *this = CSmartRefCountPtr(other);
    }
    // Adopts the reference the caller owns (as the constructor does).
    CSmartRefCountPtr& operator=(T* p) {
        reset(p);
        return *this;
    }
    CSmartRefCountPtr& operator=(std::nullptr_t) {
        reset(nullptr);
        return *this;
    }

    // Releases the held reference and adopts p's.
    void reset(T* p = nullptr) {
        T* old = m_p;
        m_p = p;
        if (old) old->release();
    }
    void Attach(T* p) { reset(p); }
    // Gives the held reference to the caller.
    T* Detach() { return std::exchange(m_p, nullptr); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    operator T*() const { return m_p; }
    bool isNull() const { return m_p == nullptr; }

  private:
    T* m_p;
};

}  // namespace Kestrel400
