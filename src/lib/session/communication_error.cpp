/*
 * Compares the exception's code, as an unsigned number, with a fixed list; codes not listed count
 * as ordinary failures.
 */
#include "session/communication_error.h"

bool IsCommunicationError(const Plxlibhelper400::GenericClientException& e) {
    switch (static_cast<uint32_t>(e.get_ErrorCode())) {
        case 0x80040801u:
        case 0x8004080Bu:
        case 0x80040813u:
        case 0x80040815u:
        case 0x80040817u:
            return true;
        default:
            return false;
    }
}
