/*
 * Turns the rights library's failures into client exceptions: each raiser ends in Raise, which
 * adds empty message parameters and hands code, message id, text and source position to the
 * generic exception helper.
 */
#include "rights/rights_errors.h"

#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"

namespace RightsErrors {

namespace {

constexpr uint32_t kNoRightToOperate = 10503;

}  // namespace

void Raise(HRESULT code, unsigned int messageId, const char16_t* text, const char* file, int line) {
    Plxlibhelper400::ThrowGenericClientException(code, messageId, Plxlibhelper400::SIMessageParams(), text,
                                                 file, line);
}

void RaiseBatchActive(const char* file, int line) {
    Raise(kBatchMode, 42169, u"Batch is already active.", file, line);
}

void RaiseBatchNotActive(const char* file, int line) {
    Raise(kBatchMode, 42170, u"Batch is not active.", file, line);
}

void RaiseCallFailure(uint32_t reason, const char* file, int line) {
    // Raise does not return, so this needs no else. The whole 32-bit reason is compared: 76039
    // (65536 + 10503) is not this case and raises 42171 with 10503 mapped.
    if (reason == kNoRightToOperate)
        Raise(Plxlibhelper400::Map_Server_ErrorCode(static_cast<long>(reason)), 42005,
              u"Don't have the right to perform the operation", file, line);
    // the server's error numbers are 16 bits wide
    Raise(Plxlibhelper400::Map_Server_ErrorCode(static_cast<long>(reason & 0xFFFFu)), 42171,
          u"Failed to get Right from server.", file, line);
}

}  // namespace RightsErrors
