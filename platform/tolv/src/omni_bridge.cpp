// Making threads known to omniORB's thread layer.
#include <omnithread.h>

#include "thread_state.h"

namespace Tolv1001204::detail {

bool EnsureOmniThread() {
    if (omni_thread::self()) return false;
    omni_thread::create_dummy();
    return true;
}

void ForgetOmniThread() { omni_thread::release_dummy(); }

}  // namespace Tolv1001204::detail
