// Info wire objects: qualified names and ids, identity setters, the object
// map's merge, both wire generations and the snapshot iterator.
#include <gtest/gtest.h>

#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "ruduzadar/info_wire_object.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;
using Plxlibhelper400::GenericClientException;

// A fresh object has neither a scheduling nor a processing bag, which the tests of bag creation
// depend on.
CInfoWireObjectPtr NewObject() { return CInfoWireObjectPtr(new CInfoWireObject(0, 3)); }

TEST(InfoWireObject, QualifiedNamesAddressTheirBags) {
    const unsigned int kind = CWireObject::LookupProperty(SWCharString(u"SI_KIND"));
    // An unknown prefix does not select a bag. The whole dotted text is then a property name of
    // its own, with an id of its own, in the object's main bag.
    const unsigned int dotted = CWireObject::LookupProperty(SWCharString(u"SI_OTHER.SI_KIND"));
    struct Case {
        const char16_t* name;
        unsigned int qualified;
        int bag;  // 0 the object, 1 scheduling, 2 processing, -1 none
    } cases[] = {
        {u"SI_KIND", kind, 0},
        {u"SI_SCHEDULEINFO.SI_KIND", kind + 0x20000000, 1},
        {u"SI_PROCESSINFO.SI_KIND", kind + 0x40000000, 2},
        {u"SI_OTHER.SI_KIND", dotted, 0},
        {u"", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SWCharString(c.name).toUTF8());
        CInfoWireObjectPtr object = NewObject();
        EXPECT_EQ(c.qualified, CInfoWireObject::LookupQualifiedProperty(SWCharString(c.name)));
        unsigned int id = 0;
        // The last argument is false, so a missing inner bag is created here. This has to run
        // before the expected bag is fetched below, because that lookup passes true and creates
        // nothing.
        Plxlibhelper400::CWireObjectPtr bag = object->GetBagForName(SWCharString(c.name), id, false);
        Plxlibhelper400::CWireObjectPtr expected = c.bag == 0   ? Plxlibhelper400::CWireObjectPtr::AddRef(object.get())
                                                   : c.bag == 1 ? object->GetSchedulingBag(true)
                                                   : c.bag == 2 ? object->GetProcessingBag(true)
                                                                : nullptr;
        EXPECT_EQ(expected.get(), bag.get());
        if (c.bag >= 0) {
            // The mask removes the bits that choose the bag, so kind + 0x40000000 comes back as
            // plain kind, the id to use inside that bag.
            EXPECT_EQ(c.qualified & 0x1FFFFFFF, id);
        }
        // The qualified id must lead to the same bag as the name did, and the id 0 of the empty
        // name to none.
        EXPECT_EQ(expected.get(), object->GetBagForId(c.qualified, true).get());
    }
}

TEST(InfoWireObject, DoNotCreateLeavesAMissingInnerBagMissing) {
    CInfoWireObjectPtr object = NewObject();
    unsigned int id = 0;
    // Asking with true must have no side effect, so the next line checks that the failed lookup
    // did not leave an empty bag behind. The same lookup with false then creates it.
    EXPECT_EQ(nullptr, object->GetBagForName(SWCharString(u"SI_SCHEDULEINFO.SI_KIND"), id, true).get());
    EXPECT_EQ(nullptr, object->GetSchedulingBag(true).get());
    EXPECT_NE(nullptr, object->GetBagForName(SWCharString(u"SI_SCHEDULEINFO.SI_KIND"), id, false).get());
    EXPECT_NE(nullptr, object->GetSchedulingBag(true).get());
}

TEST(InfoWireObject, IdentitySetters) {
    CInfoWireObjectPtr object = NewObject();
    object->SetTypeFlag(true);
    object->SetType(3);
    EXPECT_EQ(0x8003, object->GetType());
    // The number is replaced and not combined with the old one: 3 followed by 5 gives 0x8005, not
    // 0x8007, and the flag bit survives.
    object->SetType(5);
    EXPECT_EQ(0x8005, object->GetType());
    EXPECT_TRUE(object->IsFlagSet(CInfoWireObject::eTypeFlag));

    // An empty CUID is refused, and nothing is stored: the property must stay absent, not be
    // present with an empty value.
    EXPECT_FALSE(object->SetCUID(SWCharString()));
    EXPECT_FALSE(object->IsPresent(CInfoWireObject::kPropCUID));
    EXPECT_TRUE(object->SetCUID(SWCharString(u"C1")));
    SWCharString cuid;
    EXPECT_TRUE(object->GetPropString(CInfoWireObject::kPropCUID, cuid));
    EXPECT_EQ(u"C1", cuid.str());

    object->SetFlag(CInfoWireObject::eParentByRef);
    // A numeric parent replaces one given by reference, so the flag has to go. The id is also
    // written as a property, which is how it gets into the bag.
    object->SetParentId(9);
    EXPECT_FALSE(object->IsFlagSet(CInfoWireObject::eParentByRef));
    int32_t parent = 0;
    EXPECT_TRUE(object->GetPropLong(CInfoWireObject::kPropParentId, parent));
    EXPECT_EQ(9, parent);
}

TEST(InfoWireObject, ThirdGenerationRecordLoadsWholeOrNotAtAll) {
    CInfoWireObjectPtr object = NewObject();
    const std::string scheduling = BagText({{5, CWireValue(int32_t{1})}});
    object->InitFromWire3(Record(12, u"Report", BagText({{3, CWireValue(SWCharString(u"Report"))}}), scheduling));
    EXPECT_EQ(12u, object->GetObjectId());
    EXPECT_EQ(u"Report", object->GetName().str());
    // The time stamp is not given in this test; it comes with the record that Record() builds.
    EXPECT_EQ(7u, object->GetTimeStamp());
    ASSERT_NE(nullptr, object->GetSchedulingBag(true).get());
    EXPECT_TRUE(object->GetSchedulingBag(true)->IsPresent(5));
    // The record has no processing text, and that leaves the bag missing instead of creating an
    // empty one.
    EXPECT_EQ(nullptr, object->GetProcessingBag(true).get());

    // The main bag of this record is good and the scheduling text is not. An object that took over
    // its id and name before reading the other bags would now be 13 and half changed; it must
    // still be 12, with its old name.
    EXPECT_THROW(object->InitFromWire3(Record(13, u"Other", BagText({}), "PB3{not a bag")), GenericClientException);
    EXPECT_EQ(12u, object->GetObjectId());
    EXPECT_EQ(u"Report", object->GetName().str());
}

TEST(InfoWireObject, FirstGenerationRoundTrip) {
    CInfoWireObjectPtr object = NewObject();
    object->InitFromWire3(Record(4, u"x", BagText({{3, CWireValue(SWCharString(u"x"))}}),
                                 BagText({{6, CWireValue(int32_t{2})}})));
    PLX_PLXi_info_wire_ob wire;
    // Writes all properties, not just changes, since the new object made from this record has
    // nothing else to start from.
    object->ToWire(wire, Plxlibhelper400::ePropOptAll, false);
    CInfoWireObjectPtr back(new CInfoWireObject(wire));
    EXPECT_EQ(4u, back->GetObjectId());
    EXPECT_TRUE(back->Equals(*object));
    // The scheduling bags are compared on their own, so a scheduling bag lost on the way cannot go
    // unnoticed.
    EXPECT_TRUE(back->GetSchedulingBag(true)->Equals(*object->GetSchedulingBag(true)));
}

// Merging into the present instance keeps pointers held elsewhere valid and lets them see the new
// values. Replacing the entry would leave their holders with an outdated object.
TEST(InfoWireObjects, AddOrMergeKeepsThePresentInstance) {
    CInfoWireObjects map;
    CInfoWireObjectPtr first = NewObject();
    first->SetObjectId(8);
    EXPECT_TRUE(map.AddOrMerge(first));
    CInfoWireObjectPtr second = NewObject();
    second->SetObjectId(8);
    second->SetName(SWCharString(u"newer"));
    // False means that the id was there already and the content was merged. True, as for the first
    // object, means a new entry.
    EXPECT_FALSE(map.AddOrMerge(second));
    CInfoWireObjectPtr found;
    ASSERT_TRUE(map.Find(8, found));
    EXPECT_EQ(first.get(), found.get());
    EXPECT_EQ(u"newer", found->GetName().str());
    EXPECT_EQ(1u, map.size());
}

TEST(InfoCollectionIterator, WalksASnapshot) {
    // An empty snapshot puts the iterator at its end from the start, and its current object is
    // then null, so a caller may ask for it without checking first.
    CInfoCollectionIterator empty(std::make_shared<const std::vector<CInfoWireObjectPtr>>());
    EXPECT_TRUE(empty.m_bAtEnd);
    EXPECT_EQ(nullptr, empty.GetCurrent().get());

    auto objects = std::make_shared<std::vector<CInfoWireObjectPtr>>();
    objects->push_back(NewObject());
    objects->push_back(NewObject());
    CInfoCollectionIterator it(objects);
    EXPECT_FALSE(it.m_bAtEnd);
    // Returns the position from before the step: the result still shows the first object while the
    // iterator itself shows the second.
    CInfoCollectionIterator before = it.PostIncrement();
    EXPECT_EQ((*objects)[0].get(), before.GetCurrent().get());
    EXPECT_EQ((*objects)[1].get(), it.GetCurrent().get());
    // Steps past the second and last object, and only this sets the end mark.
    it.PostIncrement();
    EXPECT_TRUE(it.m_bAtEnd);
}

}  // namespace
