// What the logon tests look at: the uses of a session handle on a CMS's
// pinger, and the failure a call raises.
#pragma once

#include <functional>
#include <utility>

#include "kestrel/swcharstring.h"
#include "plxhelper/generic_client_exception.h"
#include "session/client_ping.h"
#include "session/client_security.h"

namespace SessionTest {

// The uses of the handle on the pinger of the CMS; -1 when the CMS has none.
inline long PingerUsesOn(const Kestrel400::SWCharString& cms, const Kestrel400::SWCharString& handle) {
    long uses = -1;
    IntClientSecurity_impl::InspectPinger(
        cms, [&](ClientPing_impl& pinger) { uses = static_cast<long>(pinger.GetUseCount(handle)); });
    return uses;
}

// Runs f and answers the failure's HRESULT and message id ({0, 0} when none
// was raised); caught, when given, receives the exception.
inline std::pair<unsigned int, unsigned int> FailureOf(const std::function<void()>& f,
                                                       Plxlibhelper400::GenericClientException* caught = nullptr) {
    try {
        f();
    } catch (const Plxlibhelper400::GenericClientException& e) {
        if (caught) *caught = e;
        return {static_cast<unsigned int>(e.get_ErrorCode()), e.get_MessageId()};
    }
    return {0, 0};
}

}  // namespace SessionTest
