// The library's session status values and their mapping from the status
// values of the session protocol.
#pragma once

#include <cstdint>

namespace MdrSession {

// Library status values.
enum : int32_t {
    SESSION_STATUS_UNKNOWN = -1,  // unknown or not final
    SESSION_STATUS_OK = 0,        // success
    SESSION_STATUS_GRANTED = 1,   // granted: a logon that answers 1 succeeded
    SESSION_STATUS_DENIED = 2,    // denied
    SESSION_STATUS_NOTEXIST = 3,  // does not exist
    SESSION_STATUS_BATCHED = 4    // queued in an open batch
};

}  // namespace MdrSession

// The library status of a wire status (PLX_PLXs_S_OK .. PLX_PLXs_S_BATCHED):
// S_OK 0, S_GRANTED 1, S_DENIED 2, S_NOTEXIST 3, S_BATCHED 4; S_CONTINUE_NEEDED,
// S_INVALID_INDEX and every other value -1, with a diagnostic assertion.
int32_t MapSessionStatus(uint32_t wireStatus);
