// What the thread library keeps per thread and for the tree of groups.
#pragma once

#include <condition_variable>
#include <mutex>

#include "tolv/jtc_thread.h"

namespace Tolv1001204::detail {

struct ThreadRecord {
    JTCThread* current = nullptr;  // the started or adopted thread running here
    JTCThreadHandle adopted;       // the thread object of an adoption
    // The thread object of the last adoption that ended here, kept for the
    // next one (a thread adopted per call makes no object per call); only
    // revived while nobody else holds it.
    JTCThreadHandle ended;
    unsigned adoptDepth = 0;
    bool omniDummy = false;  // the adoption made a dummy omni_thread
};

ThreadRecord& CurrentRecord();

// One lock guards every group's lists; the condition is signalled whenever a
// thread ends.
std::mutex& TreeMutex();
std::condition_variable& TreeChanged();

// Makes the calling thread known to omniORB when it is not; answers whether a
// dummy was made (to be released by ForgetOmniThread).
bool EnsureOmniThread();
void ForgetOmniThread();

}  // namespace Tolv1001204::detail
