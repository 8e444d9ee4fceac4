#include "plxhelper/communication_error.h"

namespace Plxlibhelper400 {

bool IsCommunicationError(HRESULT code) {
    switch (static_cast<unsigned int>(code)) {
        case 0x80040801u:  // vmErrorFrameworkCommunicationFailure
        case 0x8004080Bu:
        case 0x80040813u:  // vmErrorFrameworkObjectExist
        case 0x80040815u:  // vmErrorFrameworkSocksNegotiation
        case 0x80040817u:  // vmErrorFrameworkUnknown
            return true;
        default:
            return false;
    }
}

bool IsCommunicationError(const GenericClientException& e) { return IsCommunicationError(e.get_ErrorCode()); }

}  // namespace Plxlibhelper400
