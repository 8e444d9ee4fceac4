// The transport failures after which a CMS counts as lost: the library's own
// form of the COM layer's test, which the library cannot reach.
#pragma once

#include "plxhelper/generic_client_exception.h"

// True for 0x80040801, 0x8004080B, 0x80040813, 0x80040815 and 0x80040817.
bool IsCommunicationError(const Plxlibhelper400::GenericClientException& e);
