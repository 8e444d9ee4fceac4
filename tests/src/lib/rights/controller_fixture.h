// A cache controller on an in-process channel with a clock the test sets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fake_batch_process.h"
#include "plxhelper/generic_client_exception.h"
#include "rights/cache_controller.h"
#include "rights/rights_errors.h"

namespace RightsTest {

class ControllerTest : public ::testing::Test {
  protected:
    Kestrel400::CSmartRefCountPtr<FakeBatchProcess> channel{new FakeBatchProcess};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Kestrel400::CSmartRefCountPtr<IntCacheController_impl> controller{
        new IntCacheController_impl(channel, nullptr, clock)};
};

// The GenericClientException that f raises.
template <class F>
Plxlibhelper400::GenericClientException Raised(F f) {
    try {
        f();
    } catch (const Plxlibhelper400::GenericClientException& e) {
        return e;
    }
    ADD_FAILURE() << "no GenericClientException";
    return Plxlibhelper400::GenericClientException();
}

}  // namespace RightsTest
