// Refused anys leave no memory behind: the broker's decoder keeps what it has
// read of a type code it refuses, so texts it would refuse must not reach it.
// The program counts the blocks operator new hands out and takes back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"

namespace {
std::atomic<long> g_liveBlocks{0};
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace Plxlibhelper400;
using Kestrel400::CSmartRefCountPtr;

TEST(BagTextMemory, RefusedAnysLeaveNothingBehind) {
    // Type codes whose encapsulation ends before their parameters (the rest
    // of a sequence, an array and an alias doubles as their value), one with
    // an empty name and one with a name without its terminating zero.
    const char* const encodings[] = {
        "010000001300000008000000010000000300000000000000",
        "010000001400000008000000010000000300000001000000",
        "01000000150000001A000000010000000A00000049444C3A413A312E30000000020000004100000003000000",
        "01000000150000001C000000010000000A00000049444C3A413A312E30000000000000000300000007000000",
        "01000000150000001C000000010000000A00000049444C3A413A312E30000000020000004141000003000000"
        "07000000",
    };
    for (const char* hex : encodings) {
        const std::string text = std::string("PB3{71=a") + hex + ";}";
        auto refuse = [&] {
            CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
            EXPECT_THROW(bag->Set(text), GenericClientException) << text;
        };
        for (int i = 0; i < 10; ++i) refuse();  // first uses set up what stays
        const long before = g_liveBlocks.load();
        constexpr int kRounds = 200;
        for (int i = 0; i < kRounds; ++i) refuse();
        EXPECT_LT(g_liveBlocks.load() - before, kRounds / 4) << text;
    }
}
