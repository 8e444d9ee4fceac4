// One fake CMS process for the tests of a suite, reached through a broker
// whose calls time out after kCallTimeOutMs, and the scripts of its servants.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "broker/broker_record.h"
#include "fake_cms_process.h"
#include "fake_script.h"

namespace RightsTest {

constexpr unsigned long kCallTimeOutMs = 500;

using FakeCmsTest::MakeScript;

class FakeCmsSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Broker::BrokerSettings settings;
        settings.callTimeOutMs = kCallTimeOutMs;
        CORBA::ORB_var orb = Broker::StartBroker(settings);
        s_cms = std::make_unique<FakeCmsTest::FakeCmsProcess>();
    }
    static void TearDownTestSuite() { s_cms.reset(); }

    static void SetScript(const char* key, const FakeCms::Script& script) {
        FakeCms::Control_var control = s_cms->Control();
        control->setScript(key, script);
    }

    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_cms;
};

}  // namespace RightsTest
