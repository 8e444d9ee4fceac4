/*
 * Starts, adopts and shuts down real omniORB brokers to pin down how the process-wide broker
 * record behaves. The record outlives a test body, so the fixture's teardown shuts the broker down
 * and takes the log hook away, letting the next test start with nothing recorded. ORB references
 * are compared by pointer to tell a reused broker from a new one.
 */
#include "broker/broker_record.h"

#include <gtest/gtest.h>

#include <atomic>

#include "broker/broker_log.h"

namespace {

// Atomic because omniORB may log from threads of its own while the test reads the count.
std::atomic<int> g_lines{0};
void CountLine(const char*) { ++g_lines; }

class BrokerRecordTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Broker::ShutdownBroker();
    Broker::SetBrokerLogHook(nullptr);
  }
};

TEST_F(BrokerRecordTest, SecondStartReturnsTheRecordedOrb) {
  EXPECT_FALSE(Broker::HasBroker());
  CORBA::ORB_var first = Broker::StartBroker();
  Broker::BrokerSettings other;
  other.callTimeOutMs = 1234;
  CORBA::ORB_var second = Broker::StartBroker(other);
  EXPECT_EQ(first.in(), second.in());
  EXPECT_TRUE(Broker::HasBroker());
  EXPECT_TRUE(Broker::BrokerStartedHere());
  // The second start asked for 1234 ms, but the settings of the first start stay in force.
  EXPECT_EQ(Broker::kDefaultCallTimeOutMs, Broker::BrokerCallTimeOutMs());
}

TEST_F(BrokerRecordTest, ZeroTimeOutsTakeTheDefaults) {
  Broker::BrokerSettings settings;
  settings.callTimeOutMs = 0;
  settings.connectTimeOutMs = 0;
  CORBA::ORB_var orb = Broker::StartBroker(settings);
  EXPECT_EQ(Broker::kDefaultCallTimeOutMs, Broker::BrokerCallTimeOutMs());
}

TEST_F(BrokerRecordTest, ShutdownDestroysOnceAndAllowsANewStart) {
  {
    // The inner scope drops the test's own reference before the shutdown below.
    CORBA::ORB_var orb = Broker::StartBroker();
  }
  Broker::ShutdownBroker();
  EXPECT_FALSE(Broker::HasBroker());
  Broker::ShutdownBroker();  // nothing recorded: no-op
  Broker::BrokerSettings settings;
  settings.callTimeOutMs = 250;
  CORBA::ORB_var again = Broker::StartBroker(settings);
  EXPECT_FALSE(CORBA::is_nil(again));
  EXPECT_EQ(250u, Broker::BrokerCallTimeOutMs());
}

TEST_F(BrokerRecordTest, AnOrbStartedElsewhereIsAdopted) {
  int argc = 0;
  char* argv[] = {nullptr};
  CORBA::ORB_var foreign = CORBA::ORB_init(argc, argv);
  CORBA::ORB_var adopted = Broker::AdoptBroker(foreign);
  EXPECT_EQ(foreign.in(), adopted.in());
  EXPECT_FALSE(Broker::BrokerStartedHere());
  CORBA::ORB_var started = Broker::StartBroker();
  EXPECT_EQ(foreign.in(), started.in());
  // Adopting nil does not clear the record; the broker already there is handed back.
  CORBA::ORB_var kept = Broker::AdoptBroker(CORBA::ORB::_nil());
  EXPECT_EQ(foreign.in(), kept.in());
}

TEST_F(BrokerRecordTest, UnknownOptionFailsAndRecordsNothing) {
  Broker::BrokerSettings settings;
  settings.options = {{"noSuchOptionAnywhere", "1"}};
  EXPECT_THROW(CORBA::ORB_var orb = Broker::StartBroker(settings), CORBA::INITIALIZE);
  EXPECT_FALSE(Broker::HasBroker());
}

TEST_F(BrokerRecordTest, OmniOrbLogGoesToTheHook) {
  g_lines = 0;
  Broker::SetBrokerLogHook(&CountLine);
  Broker::BrokerSettings settings;
  settings.options = {{"traceLevel", "15"}};
  CORBA::ORB_var orb = Broker::StartBroker(settings);
  EXPECT_GT(g_lines.load(), 0);
}

}  // namespace
