#include "kestrel/refcount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kestrel/containers.h"

using Kestrel400::CRefCount;
using Kestrel400::CSmartRefCountPtr;

namespace {
struct Tracked : CRefCount {
    explicit Tracked(int* deleted) : m_deleted(deleted) {}
    ~Tracked() override { ++*m_deleted; }
    int* m_deleted;
};
struct Derived : Tracked {
    using Tracked::Tracked;
};
}  // namespace

TEST(CSmartRefCountPtr, AdoptsTheCreatorsReferenceAndSharesOnCopy) {
    int deleted = 0;
    {
        CSmartRefCountPtr<Tracked> a(new Tracked(&deleted));
        EXPECT_EQ(a->getCount(), 1);  // adopted, not added
        {
            CSmartRefCountPtr<Tracked> b = a;
            EXPECT_EQ(a->getCount(), 2);
            CSmartRefCountPtr<Tracked> c = std::move(b);
            EXPECT_EQ(b.get(), nullptr);
            EXPECT_EQ(a->getCount(), 2);
        }
        EXPECT_EQ(a->getCount(), 1);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(CSmartRefCountPtr, AddRefDetachReassignAndUpcast) {
    int deleted = 0;
    Tracked* raw = new Tracked(&deleted);  // count 1: the creator's
    {
        CSmartRefCountPtr<Tracked> shared = CSmartRefCountPtr<Tracked>::AddRef(raw);
        EXPECT_EQ(raw->getCount(), 2);
    }
    EXPECT_EQ(raw->getCount(), 1);
    CSmartRefCountPtr<Tracked> owner(raw);
    owner = *&owner;  // self-assignment keeps the object
    EXPECT_EQ(deleted, 0);
    Tracked* given = owner.Detach();
    EXPECT_TRUE(owner.isNull());
    EXPECT_EQ(given->release(), 0);
    EXPECT_EQ(deleted, 1);

    CSmartRefCountPtr<Derived> d(new Derived(&deleted));
    CSmartRefCountPtr<Tracked> base = d;
    EXPECT_EQ(d->getCount(), 2);
    d = nullptr;
    base = new Tracked(&deleted);  // the old object goes, the new one is adopted
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(base->getCount(), 1);
}

TEST(CSmartRefCountPtr, CountingIsAtomicAcrossThreads) {
    int deleted = 0;
    CSmartRefCountPtr<Tracked> p(new Tracked(&deleted));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([p] {
            for (int i = 0; i < 20000; ++i) {
                CSmartRefCountPtr<Tracked> copy = p;
                (void)copy;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(p->getCount(), 1);
    p = nullptr;
    EXPECT_EQ(deleted, 1);
}

TEST(CRefCount, CopiedObjectStartsWithItsOwnReference) {
    int deleted = 0;
    CSmartRefCountPtr<Tracked> a(new Tracked(&deleted));
    CSmartRefCountPtr<Tracked> keep = a;
    CSmartRefCountPtr<Tracked> copy(new Tracked(*a));
    EXPECT_EQ(copy->getCount(), 1);
}

TEST(Containers, CallerNamesBehaveAsDocumented) {
    Kestrel400::SIArray<int> a;
    EXPECT_EQ(a.Add(5), 0);
    EXPECT_EQ(a.Add(7), 1);
    a.InsertAt(0, 3);
    a.InsertAt(99, 9);  // past the end: appended
    EXPECT_EQ(a, (std::vector<int>{3, 5, 7, 9}));
    a.RemoveAt(1, 2);
    a.RemoveAt(10);  // outside: ignored
    EXPECT_EQ(a, (std::vector<int>{3, 9}));
    EXPECT_EQ(a.Find(9), 1);
    EXPECT_EQ(a.Find(4), -1);

    Kestrel400::SIMap<int, int> m;
    m.SetAt(1, 10);
    m.SetAt(1, 11);
    int v = 0;
    EXPECT_TRUE(m.Lookup(1, v));
    EXPECT_EQ(v, 11);
    EXPECT_FALSE(m.Lookup(2, v));
    EXPECT_EQ(v, 11);
    EXPECT_EQ(m.Lookup(2), nullptr);
    EXPECT_TRUE(m.RemoveKey(1));
    EXPECT_FALSE(m.RemoveKey(1));

    Kestrel400::SISet<int> s;
    EXPECT_TRUE(s.Add(2));
    EXPECT_FALSE(s.Add(2));
    s.Add(1);
    EXPECT_EQ(s.GetCount(), 2);
    EXPECT_EQ(*s.GetAt(0), 1);
    EXPECT_EQ(s.GetAt(2), nullptr);
}
