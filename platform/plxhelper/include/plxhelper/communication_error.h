// The transport failures after which a server counts as lost: a session's
// child reconnects on them, and the session library takes the CMS out of
// service.
#pragma once

#include "comrt/types.h"
#include "plxhelper/generic_client_exception.h"

namespace Plxlibhelper400 {

// True for 0x80040801, 0x8004080B, 0x80040813, 0x80040815 and 0x80040817.
bool IsCommunicationError(HRESULT code);
bool IsCommunicationError(const GenericClientException& e);

}  // namespace Plxlibhelper400
