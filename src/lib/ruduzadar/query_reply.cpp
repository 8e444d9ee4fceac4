/*
 * Turns the raw bytes of a query reply into a typed batch first and fills the collection only
 * afterwards, so a truncated batch never reaches it.
 */
#include "ruduzadar/query_reply.h"

#include <omniORB4/cdrStream.h>

#include "plxhelper/any_code_sets.h"
#include "plxhelper/hresults.h"
#include "ruduzadar/ruduzadar_trace.h"

void DecodeQueryReplyBatch(const unsigned char* bytes, size_t length, CInfoCollection& collection) {
    // The first octet is the CDR byte-order flag, 0 or 1; the length is capped at 2147483647
    // bytes.
    if (!bytes || length == 0 || length > 0x7FFFFFFFu || bytes[0] > 1)
        RZ_THROW(Plxlibhelper400::PLX_E_INVALID_ARGUMENT, u"A query reply batch is no CDR encapsulation");
    Plxlibhelper400::EnsureAnyCodeSets();
    PLX_PLXi_InfoWireObjects3 batch;
    try {
        cdrEncapsulationStream s(reinterpret_cast<const CORBA::Octet*>(bytes), static_cast<CORBA::ULong>(length), 1);
        batch <<= s;
    } catch (const CORBA::Exception&) {
        RZ_THROW(Plxlibhelper400::PLX_E_INVALID_ARGUMENT, u"A query reply batch could not be decoded");
    }
    try {
        collection.Set(batch);
    } catch (const CORBA::Exception&) {
        RZ_THROW(Plxlibhelper400::PLX_E_INVALID_ARGUMENT, u"A query reply batch holds a value that could not be decoded");
    }
}
