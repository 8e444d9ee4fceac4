// Fuzzes the property-bag text parser (8-bit and wide forms). A text that is
// accepted must come back exactly: its bag written and read again is equal.
// The member operations then run on it with its first property as the member
// count, as a server may send it. Run with a per-input time limit (-timeout)
// and leak detection on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"

using namespace Plxlibhelper400;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

namespace {

void CheckRoundTrip(const CPropWireObject& bag) {
    CSmartRefCountPtr<CPropWireObject> wide(new CPropWireObject(bag.GetUrlVersion()));
    wide->Set(bag.MakeURLW());
    CSmartRefCountPtr<CPropWireObject> narrow(new CPropWireObject(bag.GetUrlVersion()));
    narrow->Set(bag.MakeURLA());
    if (!wide->Equals(bag) || !narrow->Equals(bag)) std::abort();
    // A delta applied to an empty bag is accepted as well.
    CSmartRefCountPtr<CPropWireObject> delta(new CPropWireObject(bag.GetUrlVersion()));
    delta->ApplyDelta(bag.MakeURLADelta());
}

void RunMemberOperations(CPropWireObject& bag) {
    Kestrel400::SIArray<unsigned int> ids;
    bag.GetPropertyIds(ids);
    if (ids.empty()) return;
    bag.SetMemberManagedProperties(ids.front(), SWCharString());
    bag.RemoveMember(1);
    bag.AddMemberBag();
    bag.RemoveMember(bag.GetMemberCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned int version = data[0] % 4 == 2 ? 0u : data[0] % 4;
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(version));
    try {
        if (data[0] & 0x80) {
            SWCharString text;
            for (size_t i = 1; i + 1 < size; i += 2)
                text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
            bag->Set(text);
        } else {
            bag->Set(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        }
    } catch (const GenericClientException&) {
        return 0;
    }
    CheckRoundTrip(*bag);
    RunMemberOperations(*bag);
    return 0;
}
