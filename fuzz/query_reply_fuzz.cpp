// A RuduZadar query reply: the batch of objects a query answers (the CDR form
// of its InfoWireObjects3, as the stubs read it off the wire), decoded into a
// collection. A batch the collection refuses raises GenericClientException
// and leaves nothing of it behind; an accepted one is walked, re-encoded and
// made into a commit of every object. Nothing may crash, hang or leak.
#include <cstdint>

#include "fuzz_input.h"
#include "plxhelper/generic_client_exception.h"
#include "ruduzadar/info_collection.h"

using Plxlibhelper400::GenericClientException;

namespace {

size_t Count(const CInfoCollection& collection) {
    size_t n = 0;
    for (CInfoCollectionIterator it = collection.GetIterator(); !it.m_bAtEnd; it.PostIncrement()) ++n;
    return n;
}

void Walk(CInfoCollection& collection) {
    (void)collection.GetSortKeys();
    (void)collection.GetTotal();
    for (CInfoCollectionIterator it = collection.GetIterator(); !it.m_bAtEnd; it.PostIncrement()) {
        CInfoWireObjectPtr object = it.GetCurrent();
        if (!object) __builtin_trap();
        (void)object->GetName();
        PLX_PLXi_info_wire_ob wire;
        object->ToWire(wire, Plxlibhelper400::ePropOptAll, false);
        collection.MarkUpdate(object->GetObjectId());
    }
    PLX_PLXi_InfoWireObjects3 records;
    Kestrel400::SIArray<int> sizes;
    collection.BuildCommit(records, sizes, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PLX_PLXi_InfoWireObjects3 batch;
    if (!FuzzInput::FromCdr(data, size, batch)) return 0;
    CInfoCollectionPtr collection(new CInfoCollection(nullptr));
    try {
        collection->Set(batch);
    } catch (const GenericClientException&) {
        if (Count(*collection) != 0) __builtin_trap();  // a refused batch left objects behind
        collection->DetachObjects();
        return 0;
    }
    try {
        Walk(*collection);
        collection->Set(batch);  // the same objects again replace their entries
    } catch (const GenericClientException&) {
    }
    collection->DetachObjects();
    return 0;
}
