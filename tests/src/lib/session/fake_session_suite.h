// A test suite with one fake CMS process and the broker for all its tests,
// and scripts for the fake's servants.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "broker/broker_record.h"
#include "fake_cms_process.h"
#include "fake_control.hh"
#include "fake_script.h"

namespace SessionTest {

// The action, with the error code that an abuse raises.
inline FakeCms::Script Scripted(FakeCms::Action action, CORBA::Short errCode = 0) {
    return FakeCmsTest::MakeScript(action, errCode, L"scripted");
}

class FakeSessionSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_cms = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        s_orb = Broker::StartBroker();
    }
    static void TearDownTestSuite() {
        s_cms.reset();
        CORBA::release(s_orb);
        s_orb = CORBA::ORB::_nil();
    }
    // The fake's session service (its fixed "Session" object) as T.
    template <class T>
    static typename T::_ptr_type SessionService() {
        CORBA::Object_var object = s_cms->Object("Session");
        return T::_narrow(object.in());
    }
    // Every later call of the session service raises the server error, or
    // answers again.
    static void SessionFails(bool fails, CORBA::Short errCode = 9) {
        FakeCms::Control_var control = s_cms->Control();
        if (fails)
            control->setScript("Session", Scripted(FakeCms::act_abuse, errCode));
        else
            control->clearScript("Session");
    }

    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_cms;
    static inline CORBA::ORB_ptr s_orb = CORBA::ORB::_nil();
};

}  // namespace SessionTest
