// The library object behind a COM object as every call reads it: a reader
// keeps the object it got alive across a replacement, a replacement hands the
// old object back, and readers on several threads meanwhile see one of the
// objects that were in place, never a freed one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared_impl.h"

namespace {

using Kestrel400::CSmartRefCountPtr;

std::atomic<int> g_live{0};

struct Impl : Kestrel400::CRefCount {
    explicit Impl(int n) : generation(n) { ++g_live; }
    ~Impl() override { --g_live; }
    const int generation;
};

TEST(SharedImpl, AReaderKeepsItsObjectAcrossAReplacement) {
    SSharedImpl<Impl> slot;
    EXPECT_TRUE(slot.IsEmpty());
    EXPECT_FALSE(slot.Get());
    EXPECT_FALSE(slot.Exchange(CSmartRefCountPtr<Impl>(new Impl(1))));
    EXPECT_FALSE(slot.IsEmpty());
    CSmartRefCountPtr<Impl> held = slot.Get();
    ASSERT_TRUE(held);
    CSmartRefCountPtr<Impl> replaced = slot.Exchange(CSmartRefCountPtr<Impl>(new Impl(2)));
    EXPECT_EQ(held.get(), replaced.get());
    replaced.reset();
    EXPECT_EQ(1, held->generation);  // still alive: the reader holds it
    EXPECT_EQ(2, slot.Get()->generation);
    held.reset();
    EXPECT_EQ(1, g_live.load());
    slot.Exchange(nullptr).reset();
    EXPECT_TRUE(slot.IsEmpty());
    EXPECT_EQ(0, g_live.load());
}

TEST(SharedImpl, ReadersOnSeveralThreadsSeeOnlyObjectsThatWereInPlace) {
    constexpr int kReplacements = 500;
    SSharedImpl<Impl> slot;
    slot.Exchange(CSmartRefCountPtr<Impl>(new Impl(0))).reset();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            int last = 0;
            while (!done.load()) {
                CSmartRefCountPtr<Impl> seen = slot.Get();
                // The writer only ever moves forward.
                if (!seen || seen->generation < last || seen->generation > kReplacements) ++wrong;
                if (seen) last = seen->generation;
            }
        });
    }
    for (int n = 1; n <= kReplacements; ++n) slot.Exchange(CSmartRefCountPtr<Impl>(new Impl(n))).reset();
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(1, g_live.load());
    slot.Exchange(nullptr).reset();
    EXPECT_EQ(0, g_live.load());
}

}  // namespace
