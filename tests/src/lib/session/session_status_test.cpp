/*
 * Runs a table of wire status codes through MapSessionStatus and checks both the mapped value and
 * whether exactly one assertion was reported, counted by an observer that is installed for the
 * table and replaced by the previous one afterwards.
 */
#include "session/session_status.h"

#include <gtest/gtest.h>

#include "kestrel/sassert.h"

namespace {

TEST(SessionStatus, WireStatusesMapToLibraryStatuses) {
    int reports = 0;
    auto previous = Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport&) { ++reports; });
    struct Case {
        uint32_t wire;
        int32_t library;
        bool asserts;
    };
    const Case cases[] = {
        {0, 0, false},  // S_OK
        {1, -1, true},  // S_CONTINUE_NEEDED: no final status
        {2, 1, false},  // S_GRANTED
        {3, 2, false},  // S_DENIED
        {4, 3, false},  // S_NOTEXIST
        {5, -1, true},  // S_INVALID_INDEX
        {6, 4, false},  // S_BATCHED
        {7, -1, true},  // unknown
        {0xFFFFFFFFu, -1, true},
    };
    for (const Case& c : cases) {
        // The count restarts with each case, so the report of wire 1 is not charged to wire 2.
        reports = 0;
        EXPECT_EQ(c.library, MapSessionStatus(c.wire)) << "wire " << c.wire;
        EXPECT_EQ(c.asserts ? 1 : 0, reports) << "wire " << c.wire;
    }
    Kestrel400::SetAssertObserver(previous);
}

}  // namespace
