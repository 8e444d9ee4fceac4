// A cluster logon reads the cluster's server objects and the logon method's
// object through queries: it succeeds however the members batch and count
// their answers, and ends (as a failure) when their cursors announce more for
// ever.
#include "logon_cluster_support.h"

namespace {

using SessionTest::SessionHolder;
using SessionTest::StartedManager;

class LogonQueryBatchingTest : public SessionTest::LogonClusterSuite {
  protected:
    // Every member answers queries in batches of one, batched and counted so.
    static void AnswerEveryQuery(FakeCms::Control::CursorMode mode, long countSkew) {
        for (int i = 0; i < Cluster().Count(); ++i) {
            FakeCms::Control_var control = Cluster().Control(i);
            control->setStoreBatchSize(1);
            control->setStoreCursorMode(mode);
            control->setStoreSkew(countSkew, 0);
        }
    }
    static unsigned long CursorCalls() {
        unsigned long calls = 0;
        for (int i = 0; i < Cluster().Count(); ++i) {
            FakeCms::Control_var control = Cluster().Control(i);
            calls += control->storeCalls("getNextBatchEx3");
        }
        return calls;
    }
};

TEST_F(LogonQueryBatchingTest, ALogonSucceedsHoweverTheMembersBatchAndCount) {
    struct Case {
        const char* what;
        FakeCms::Control::CursorMode mode;
        long skew;
    } cases[] = {
        {"the whole result counted in the first answer", FakeCms::Control::cm_countAllFirst, 0},
        {"one more than each batch counted", FakeCms::Control::cm_plain, 1},
        {"an empty batch with more before the last", FakeCms::Control::cm_emptyBeforeLast, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerEveryQuery(c.mode, c.skew);
        const unsigned long cursorCalls = CursorCalls();
        StartedManager manager;
        ASSERT_TRUE(manager.started);
        SessionHolder session;
        EXPECT_EQ(1, Logon(manager, u"@grove", session));
        EXPECT_TRUE(session);
        EXPECT_LT(cursorCalls, CursorCalls());  // the server objects came through a cursor
        if (session) session->Logoff();
    }
}

TEST_F(LogonQueryBatchingTest, MembersWhoseCursorsNeverEndFailTheLogon) {
    SessionTest::QuietAsserts quiet;
    AnswerEveryQuery(FakeCms::Control::cm_endless, 0);
    StartedManager manager;
    ASSERT_TRUE(manager.started);
    SessionHolder session;
    int status = 0;
    const auto failure = Failure([&] { status = Logon(manager, u"@grove", session); });
    EXPECT_FALSE(session);
    EXPECT_TRUE(failure.first != 0 || status != 1) << status;
}

}  // namespace
