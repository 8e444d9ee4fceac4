/*
 * Finds member bags inside a wire object, creating a missing one, and declares them member-managed
 * for the lists built over them.
 */
#include "ruduzadar/member_bags.h"

using Plxlibhelper400::CPropWireObjectPtr;

int GetOrCreatePropertyBag(Plxlibhelper400::CWireObject& bag, unsigned int id, CPropWireObjectPtr& out) {
    int status = bag.GetPropertyBag(id, out);
    // Only a missing bag is added; an id that holds something else returns its status unchanged.
    if (status != Plxlibhelper400::PLX_BAG_MISSING) return status;
    if (!bag.AddProperty(id, Kestrel400::SWCharString(), Plxlibhelper400::PLX_PROP_MEMBERBAG))
        return Plxlibhelper400::PLX_BAG_MISSING;
    return bag.GetPropertyBag(id, out);
}

int GetManagedMemberBag(Plxlibhelper400::CWireObject& bag, unsigned int id, CPropWireObjectPtr& out) {
    const int status = GetOrCreatePropertyBag(bag, id, out);
    if (status == Plxlibhelper400::PLX_BAG_FOUND && out) out->SetMemberManagedProperties(kMemberCountPropId, u"");
    return status;
}
