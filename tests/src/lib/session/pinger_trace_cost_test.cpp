// What registering and withdrawing one session handle costs a pinger that
// holds thousands: with tracing off no trace text is built (nothing is
// allocated), and with tracing on the lines name that handle only, masked,
// not every handle held. The program counts the blocks operator new hands out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "fake_session_suite.h"
#include "session/client_ping.h"
#include "session_test_support.h"

// With operator delete defined here, g++ takes the deleting destructor of a
// class with several bases (the pinger's release) for a free of a pointer it
// did not allocate: a false alarm.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_blocks{0};
std::atomic<long> g_freed{0};
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_freed.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using Kestrel400::SWCharString;
using PingerPtr = Kestrel400::CSmartRefCountPtr<ClientPing_impl>;

constexpr int kHeld = 3000;

class PingerTraceCost : public SessionTest::FakeSessionSuite {
  protected:
    void SetUp() override {
        CORBA::Object_var object = s_cms->Object("Pinger");
        m_pinger = PingerPtr(new ClientPing_impl(object.in(), SWCharString(s_cms->Address()), nullptr, 3600000));
        ASSERT_TRUE(m_pinger->HasPingerEx());
        for (int i = 0; i < kHeld; ++i) m_pinger->add_session_handle(Handle(i));
    }
    static SWCharString Handle(int i) { return SWCharString(std::to_string(1000 + i) + "Secret"); }

    PingerPtr m_pinger;
};

TEST_F(PingerTraceCost, WithTracingOffAWithdrawalAllocatesNothing) {
    const SWCharString shared = Handle(kHeld / 2);
    const SWCharString forced = Handle(7);
    const SWCharString never(u"999Never");
    m_pinger->add_session_handle(shared);  // two users
    const long before = g_blocks.load();
    const bool answers = m_pinger->remove_session_handle(shared, false) &&  // one use left
                         m_pinger->remove_session_handle(forced, true) &&
                         m_pinger->remove_session_handle(never, false);
    EXPECT_EQ(before, g_blocks.load());
    EXPECT_TRUE(answers);
    EXPECT_EQ(1u, m_pinger->GetUseCount(shared));
    EXPECT_EQ(kHeld - 1, m_pinger->GetHandles().GetSize());
    // The order in which they were added stays.
    const ClientPing_impl::HandleList handles = m_pinger->GetHandles();
    EXPECT_EQ(Handle(6).str(), handles[6]);
    EXPECT_EQ(Handle(8).str(), handles[7]);
}

TEST_F(PingerTraceCost, WithTracingOnTheLinesNameTheOneHandleMasked) {
    SessionTest::LogCapture capture;
    m_pinger->add_session_handle(Handle(3));
    EXPECT_TRUE(m_pinger->remove_session_handle(Handle(3), false));
    EXPECT_TRUE(m_pinger->remove_session_handle(Handle(3), false));
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_LT(lines.size(), 20u);
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("Secret")) << line;
    EXPECT_TRUE(capture.Has("ClientPing_impl::add_session_handle: 1003******, 2"));
    EXPECT_TRUE(capture.Has("ClientPing_impl::remove_session_handle:CalcuateCount: 1003******, 1"));
    EXPECT_TRUE(capture.Has("ClientPing_impl::remove_session_handle: Dont remove it,maybe next time"));
    EXPECT_TRUE(capture.Has("ClientPing_impl::remove_session_handle: remove: 1003******"));
    EXPECT_TRUE(capture.Has("ClientPing_impl::remove_session_handle: remove session handle (1003******). succeded=1"));
    EXPECT_EQ(kHeld - 1, m_pinger->GetHandles().GetSize());
}

}  // namespace
