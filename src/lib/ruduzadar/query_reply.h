// One query reply batch as it travels: the CDR encapsulation (byte-order
// octet first) of a PLX_PLXi_InfoWireObjects3 sequence, decoded into a
// collection.
#pragma once

#include <cstddef>

#include "ruduzadar/info_collection.h"

// Decodes the bytes and hands the batch to the collection's Set. Bytes that
// are no such sequence raise GenericClientException (E_INVALIDARG) and leave
// the collection as it was; a batch the collection refuses raises as Set
// does. No broker exception escapes.
void DecodeQueryReplyBatch(const unsigned char* bytes, size_t length, CInfoCollection& collection);
