// Statuses and failures of the rights library.
//
// Statuses (unsigned 32-bit) of the checks and changes: SI_S_OK done (the
// answer is in the outputs), 1 granted, 2 denied, SI_S_NOTEXIST the right does
// not exist on the object, 4 batched (queued in an open batch).
//
// Every failure is a GenericClientException with no message parameters and
// the raising source position as detail (traced at level 0 when that place is
// traced).
#pragma once

#include <cstdint>

#include "comrt/types.h"
#include "kestrel/swcharstring.h"

inline constexpr uint32_t SI_S_OK = 0;
inline constexpr uint32_t SI_S_GRANTED = 1;
inline constexpr uint32_t SI_S_DENIED = 2;
inline constexpr uint32_t SI_S_NOTEXIST = 3;
inline constexpr uint32_t SI_S_BATCHED = 4;

namespace RightsErrors {

inline constexpr HRESULT kSessionUnknown = static_cast<HRESULT>(0x80042A00u);
inline constexpr HRESULT kSessionSdkFailure = static_cast<HRESULT>(0x80042A01u);
inline constexpr HRESULT kBatchWrongType = static_cast<HRESULT>(0x80042A06u);
inline constexpr HRESULT kBatchMode = static_cast<HRESULT>(0x80042A07u);
inline constexpr HRESULT kBufferSmall = static_cast<HRESULT>(0x80042A09u);
inline constexpr HRESULT kBatchInvalidIndex = static_cast<HRESULT>(0x80042A0Au);
inline constexpr HRESULT kInvalidImplementation = static_cast<HRESULT>(0x80042A0Bu);

// Raises code with the message id and text, the position of the caller.
[[noreturn]] void Raise(HRESULT code, unsigned int messageId, const char16_t* text, const char* file,
                        int line);

// The batch misuse of every batch object: "Batch is already active." (42169)
// and "Batch is not active." (42170), both 0x80042A07.
[[noreturn]] void RaiseBatchActive(const char* file, int line);
[[noreturn]] void RaiseBatchNotActive(const char* file, int line);

// A failed call of a batch (its CallFailure reason): 10503 raises "Don't have
// the right to perform the operation" (42005), any other reason "Failed to
// get Right from server." (42171), the code the server error's mapping.
[[noreturn]] void RaiseCallFailure(uint32_t reason, const char* file, int line);

}  // namespace RightsErrors

#define RIGHTS_RAISE(code, messageId, text) \
    ::RightsErrors::Raise((code), (messageId), (text), __FILE__, __LINE__)
