/*
 * Translates the status numbers of the remote session protocol into the library's own, which are
 * numbered differently. The first call also compares the protocol constants with the values this
 * mapping was written for; after that a flag skips the comparison.
 */
#include "session/session_status.h"

#include <atomic>

#include "kestrel/sassert.h"
#include "names.h"

namespace {

// Set once the protocol constants were checked; the check is not guarded: at
// worst two first callers both run it.
std::atomic<bool> g_constantsChecked{false};

// The text names the failed comparison, because __LINE__ here is the same for each caller.
void CheckConstant(bool holds, const char* text) {
    if (!holds && Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, text);
}

// Each text repeats its expression by hand, so change both together.
void CheckConstants() {
    CheckConstant(PLX_PLXs_S_OK == 0, "PLX_PLXs_S_OK == 0");
    CheckConstant(PLX_PLXs_S_CONTINUE_NEEDED == 1, "PLX_PLXs_S_CONTINUE_NEEDED == 1");
    CheckConstant(PLX_PLXs_S_GRANTED == 2, "PLX_PLXs_S_GRANTED == 2");
    CheckConstant(PLX_PLXs_S_DENIED == 3, "PLX_PLXs_S_DENIED == 3");
    CheckConstant(PLX_PLXs_S_NOTEXIST == 4, "PLX_PLXs_S_NOTEXIST == 4");
    CheckConstant(PLX_PLXs_S_INVALID_INDEX == 5, "PLX_PLXs_S_INVALID_INDEX == 5");
    CheckConstant(PLX_PLXs_S_BATCHED == 6, "PLX_PLXs_S_BATCHED == 6");
}

}  // namespace

int32_t MapSessionStatus(uint32_t wireStatus) {
    // Relaxed order is enough: the flag publishes no other data, and a repeated check does no
    // harm.
    if (!g_constantsChecked.load(std::memory_order_relaxed)) {
        CheckConstants();
        g_constantsChecked.store(true, std::memory_order_relaxed);
    }
    switch (wireStatus) {
        case PLX_PLXs_S_OK:
            return MdrSession::SESSION_STATUS_OK;
        case PLX_PLXs_S_GRANTED:
            return MdrSession::SESSION_STATUS_GRANTED;
        case PLX_PLXs_S_DENIED:
            return MdrSession::SESSION_STATUS_DENIED;
        case PLX_PLXs_S_NOTEXIST:
            return MdrSession::SESSION_STATUS_NOTEXIST;
        case PLX_PLXs_S_BATCHED:
            return MdrSession::SESSION_STATUS_BATCHED;
        default:  // S_CONTINUE_NEEDED, S_INVALID_INDEX and unknown values are no final status
            // A wire status of 1 or 5 ends here and gives -1, although the protocol defines both.
            if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "false");
            return MdrSession::SESSION_STATUS_UNKNOWN;
    }
}
