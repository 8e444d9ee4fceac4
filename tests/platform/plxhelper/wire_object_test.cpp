// Property bags: typed values, flags and dirty marks, the callback contract,
// parent marking, member-managed and mapped bags, sequences.
#include "plxhelper/wire_object.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "broker/wide_string.h"
#include "comrt/bstr.h"
#include "comrt/variant.h"
#include "watchdog.h"

using namespace Plxlibhelper400;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace {

// Counts the callbacks a derived class receives.
class CountingBag : public CPropWireObject {
  public:
    // Records the ids in the order in which they are reported, so the tests can check the sequence
    // of callbacks and not just their number.
    CountingBag() : CPropWireObject(PLX_URL_VERSION_CURRENT) {}
    void SetSpecialProperties(unsigned int id, const VARIANT& value) override {
        special.push_back(id);
        lastType = value.vt;
    }
    void MarkParentDirty(unsigned int id) override { dirty.push_back(id); }
    std::vector<unsigned int> special, dirty;
    VARTYPE lastType = VT_EMPTY;
};

CSmartRefCountPtr<CPropWireObject> NewBag() {
    return CSmartRefCountPtr<CPropWireObject>(new CPropWireObject(PLX_URL_VERSION_CURRENT));
}

// The result of GetProperty is ignored and flags starts at 0, so an answer of 0 may also stand for
// a property that is not there. A removed property still has flags until the next cleanup.
uint32_t FlagsOf(const CWireObject& bag, unsigned int id) {
    CWireValue v;
    uint32_t flags = 0;
    bag.GetProperty(id, v, flags);
    return flags;
}

}  // namespace

TEST(WireObject, TypedGettersAnswerPresenceAndConvert) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->SetPropString(3, u"name");
    bag->SetPropLong(7, 42);
    bag->SetPropBool(19, true);
    // The last field is the time of day in milliseconds: 3723004 is 1 hour, 2 minutes, 3 seconds
    // and 4 milliseconds, the 01:02:03.004 in the text below.
    CWireDateTime dt{2026, 12, 26, 3723004};
    bag->SetPropDateTime(53, dt);

    SWCharString s;
    int32_t l = 0;
    bool b = false;
    CWireDateTime d;
    EXPECT_TRUE(bag->GetPropString(3, s) && s == u"name");
    EXPECT_TRUE(bag->GetPropLong(7, l) && l == 42);
    EXPECT_TRUE(bag->GetPropLong(19, l) && l == 1);  // a boolean reads as 0 or 1
    EXPECT_TRUE(bag->GetPropBool(19, b) && b);
    EXPECT_TRUE(bag->GetPropDateTime(53, d) && d == dt);
    // Presence alone is not enough: the getter also fails when the stored type does not fit.
    EXPECT_FALSE(bag->GetPropString(7, s));  // a long is no string
    EXPECT_FALSE(bag->GetPropLong(99, l));

    SWCharString text;
    // Unlike GetPropString, GetPropText writes a value of another type out as text.
    EXPECT_TRUE(bag->GetPropText(53, text));
    EXPECT_EQ(text, u"2026-12-26 01:02:03.004");

    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(bag->GetPropVARIANT(53, &v));
    EXPECT_EQ(v.vt, VT_DATE);
    CWireDateTime back;
    // The OLE date is a floating-point number of days, so this also proves that the milliseconds
    // survive the conversion and the way back.
    ASSERT_TRUE(CWireDateTime::FromOleDate(v.date, back));
    EXPECT_EQ(back, dt);
    // The variant can be used again without clearing, because a date owns no memory. From here on
    // it holds a BSTR, which VariantClear frees below.
    ASSERT_TRUE(bag->GetPropVARIANT(3, &v));
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(SWCharString::FromBSTR(v.bstrVal), u"name");
    VariantClear(&v);

    CORBA::Any any;
    ASSERT_TRUE(bag->GetPropAny(7, any));
    CORBA::Long fromAny = 0;
    EXPECT_TRUE(any >>= fromAny);
    EXPECT_EQ(fromAny, 42);
    EXPECT_EQ(CWireValue(SWCharString(u"x")).GetType(), 27u);  // the broker's kinds: wstring,
    EXPECT_EQ(CWireValue(int32_t(1)).GetType(), 3u);           // long,
    EXPECT_EQ(CWireValue(true).GetType(), 8u);                 // boolean
}

TEST(WireObject, RemovalKeepsAnEntryForTheDeltaUntilCleanup) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->SetPropLong(421, 0);
    // Setting the value has marked it as changed. The mark is cleared so that the one seen after
    // the removal comes from the removal itself.
    bag->CleanupDirtyProperties();
    EXPECT_EQ(FlagsOf(*bag, 421) & PLX_PROP_CHANGED, 0u);

    EXPECT_TRUE(bag->RemoveProperty(421));
    EXPECT_FALSE(bag->IsPresent(421));
    EXPECT_TRUE(bag->GetPropDeleted(421));
    EXPECT_EQ(FlagsOf(*bag, 421), PLX_PROP_DELETED | PLX_PROP_CHANGED);
    EXPECT_FALSE(bag->RemoveProperty(421));  // already removed
    // An entry is written as id, slash, flags in hexadecimal, then the value. A removed property
    // has "-" in place of a value, and 24000000 joins the changed bit 20000000 with the deleted
    // bit 04000000.
    EXPECT_EQ(bag->MakeURLADelta(), "PB3{421/24000000-;}");

    SIArray<unsigned int> ids;
    // A removed property is left out of the ordinary list and shows up only among the hidden ones.
    bag->GetPropertyArray(ids);
    EXPECT_TRUE(ids.empty());
    bag->GetHiddenPropertyArray(ids);
    EXPECT_EQ(ids, SIArray<unsigned int>({421}));

    // Cleanup is the point after which the removal need not be reported any more, so the entry
    // itself goes and not just its mark.
    bag->CleanupDirtyProperties();
    EXPECT_FALSE(bag->GetPropDeleted(421));
    EXPECT_EQ(bag->MakeURLA(), "PB3{}");
}

TEST(WireObject, FlagsTravelAndDirtyMarksFollowChanges) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    // The value joins 0x80000000 and the changed bit 0x20000000; SetPropLong stores the flags
    // exactly as given.
    bag->SetPropLong(7, 5, 0xA0000000u);  // computed and changed, as a type change sets it
    EXPECT_EQ(FlagsOf(*bag, 7), 0xA0000000u);
    // AddProperty takes the caller's flags and adds the changed bit by itself.
    bag->AddProperty(518, false, 29u);
    EXPECT_EQ(FlagsOf(*bag, 518), 29u | PLX_PROP_CHANGED);
    bag->CleanupDirtyProperties();
    EXPECT_EQ(FlagsOf(*bag, 518), 29u);

    bag->SetProperty(518, true);  // keeps the flags, marks the change
    EXPECT_EQ(FlagsOf(*bag, 518), 29u | PLX_PROP_CHANGED);
    // 29 is 1D in hexadecimal, and with the changed bit it reads 2000001D. The b1 is the boolean
    // true; an l before a number marks a long.
    EXPECT_EQ(bag->MakeURLADelta(), "PB3{518/2000001D=b1;}");
    EXPECT_TRUE(bag->CleanupDirtyProperty(518));
    EXPECT_EQ(bag->MakeURLADelta(), "PB3{}");
    // Marking alone, with no new value, is enough to put a property into the delta.
    EXPECT_TRUE(bag->MarkPropertyDirty(7));
    EXPECT_EQ(bag->MakeURLADelta(), "PB3{7/A0000000=l5;}");

    // MakeURLA with masks: properties carrying an excluded bit stay out.
    EXPECT_EQ(bag->MakeURLA(0x80000000u, 0), "PB3{518/1D=b1;}");
    // The second mask works the other way round and selects the properties that carry its bit.
    // 0x1D contains 0x10 and the flags of property 7 do not, so only 518 is written.
    EXPECT_EQ(bag->MakeURLA(0, 0x10u), "PB3{518/1D=b1;}");
}

// SetSpecialProperties on every set, MarkParentDirty on every change; the
// store primitives and bulk loads call neither.
TEST(WireObject, CallbackContract) {
    CSmartRefCountPtr<CountingBag> bag(new CountingBag);
    bag->SetProperty(3, SWCharString(u"a"));
    bag->AddProperty(7, int32_t(5), 0);
    bag->SetProperty(19, true);
    EXPECT_EQ(bag->special, (std::vector<unsigned int>{3, 7, 19}));
    EXPECT_EQ(bag->lastType, VT_BOOL);
    EXPECT_EQ(bag->dirty, (std::vector<unsigned int>{3, 7, 19}));

    // Removing and marking are changes but set no value, so MarkParentDirty is called and
    // SetSpecialProperties is not.
    bag->RemoveProperty(7);
    bag->MarkPropertyDirty(3);
    EXPECT_EQ(bag->special.size(), 3u);
    EXPECT_EQ(bag->dirty, (std::vector<unsigned int>{3, 7, 19, 7, 3}));

    // Setting through SetPropLong, removing through RemovePropW and loading from text change the
    // bag without calling either callback on it.
    bag->SetPropLong(21, 1);
    bag->RemovePropW(19);
    bag->Set(std::string("PB3{2=l1;}"));
    EXPECT_EQ(bag->special.size(), 3u);
    EXPECT_EQ(bag->dirty.size(), 5u);

    CSmartRefCountPtr<CPropWireObject> source = NewBag();
    // The source is filled with 21 before 3, yet the copy reports 3 and then 21: the callbacks
    // follow the ids, not the order of setting.
    source->SetPropLong(21, 9);
    source->SetPropString(3, u"b");
    bag->Set(*source, ePropOptAll, true);  // a copy that marks dirty is an edit
    EXPECT_EQ(bag->special, (std::vector<unsigned int>{3, 7, 19, 3, 21}));
    // The same copy without the dirty mark is a plain load, so the number of callbacks stays at 5.
    bag->Set(*source, ePropOptAll, false);
    EXPECT_EQ(bag->special.size(), 5u);
}

TEST(WireObject, ChangeOfANestedBagMarksEveryParent) {
    CSmartRefCountPtr<CountingBag> root(new CountingBag);
    root->AddPropertyBag(2060);
    CSmartRefCountPtr<CPropWireObject> middle;
    ASSERT_EQ(root->GetPropertyBag(2060, middle), PLX_BAG_FOUND);
    // middle is the stored bag itself and not a copy; otherwise changes made through it would
    // never reach root.
    middle->AddPropertyBag(379);
    CSmartRefCountPtr<CPropWireObject> inner;
    ASSERT_EQ(middle->GetPropertyBag(379, inner), PLX_BAG_FOUND);
    // Adding the bags has marked and reported changes already. Both records are emptied so that
    // everything checked below stems from the single set on inner.
    root->CleanupDirtyProperties();
    root->dirty.clear();

    inner->SetPropBool(518, false);
    // Each parent hears of the change under the id that it uses for its own nested bag, so root
    // sees 2060 and neither 379 nor 518.
    EXPECT_EQ(root->dirty, (std::vector<unsigned int>{2060}));
    EXPECT_TRUE(FlagsOf(*root, 2060) & PLX_PROP_CHANGED);
    EXPECT_TRUE(FlagsOf(*middle, 379) & PLX_PROP_CHANGED);
    // The delta holds only the path to the changed value: 2060, in it 379, in it 518.
    EXPECT_EQ(root->MakeURLADelta(), "PB3{2060/28000000=q{379/28000000=q{518/20000000=b0;};};}");

    // A nested bag let go no longer reaches its former parent.
    root->RemoveProperty(2060);
    // middle and inner live on through the local pointers, but the link from middle to root is
    // cut, so the next set on inner no longer arrives there.
    root->CleanupDirtyProperties();
    root->dirty.clear();
    inner->SetPropBool(518, true);
    EXPECT_TRUE(root->dirty.empty());
}

TEST(WireObject, GetPropertyBagStatuses) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    CSmartRefCountPtr<CPropWireObject> nested;
    // A property that is absent and one that holds something other than a bag give different
    // statuses, so a caller can add a bag in the first case without overwriting a value in the
    // second.
    EXPECT_EQ(bag->GetPropertyBag(379, nested), PLX_BAG_MISSING);
    EXPECT_TRUE(nested.isNull());
    bag->SetPropLong(380, 1);
    EXPECT_EQ(bag->GetPropertyBag(380, nested), PLX_BAG_NOT_A_BAG);
    // An empty string added as a member bag is an empty bag (as callers create one).
    EXPECT_TRUE(bag->AddProperty(379, SWCharString(), PLX_PROP_MEMBERBAG));
    // Asking by name finds the same bag, as this name belongs to property 379.
    EXPECT_EQ(bag->GetPropertyBag(WP_SI_DEST_SCHEDULEOPTIONS_W, nested), PLX_BAG_FOUND);
    EXPECT_EQ(nested->GetCount(), 0);
    // With the member bag flag a string is read as the text of a bag, and its properties can be
    // used at once.
    EXPECT_TRUE(bag->AddProperty(381, SWCharString(u"PB3{2=l7;}"), PLX_PROP_MEMBERBAG));
    ASSERT_EQ(bag->GetPropertyBag(381, nested), PLX_BAG_FOUND);
    int32_t v = 0;
    EXPECT_TRUE(nested->GetPropLong(2, v) && v == 7);
}

TEST(WireObject, MemberManagedBags) {
    CSmartRefCountPtr<CPropWireObject> list = NewBag();
    // The template is an ordinary nested bag of the list. What is set in it here is what every new
    // member starts with.
    list->AddPropertyBag(WP_SI_TEMPLATE_DAY_ID);
    CSmartRefCountPtr<CPropWireObject> pattern;
    list->GetPropertyBag(WP_SI_TEMPLATE_DAY_ID, pattern);
    pattern->SetPropLong(1854, 0);
    // From here on property 1858 holds the number of members, and new members are copied from the
    // named template.
    list->SetMemberManagedProperties(1858, SWCharString(WP_SI_TEMPLATE_DAY_W));

    for (int i = 1; i <= 3; ++i) {
        CSmartRefCountPtr<CPropWireObject> member;
        // Members are numbered from 1, and the number returned is that of the member just added.
        EXPECT_EQ(list->AddMemberBag(&member), i);
        int32_t day = -1;
        EXPECT_TRUE(member->GetPropLong(1854, day) && day == 0);  // copied from the template
        // The three members get 10, 20 and 30, so after a removal the values show which member
        // ended up under which number.
        member->SetPropLong(1847, i * 10);
    }
    EXPECT_EQ(list->GetMemberCount(), 3);
    int32_t count = 0;
    // The count is an ordinary property that the list keeps in step, so a reader of the bag finds
    // it there.
    EXPECT_TRUE(list->GetPropLong(1858, count) && count == 3);

    // Removing member 1 moves the others down: the one with 20 becomes number 1 and the one with
    // 30 number 2, hence (i + 1) * 10 below.
    EXPECT_TRUE(list->RemoveMember(1));
    // Two members are left, so number 3 is refused although it existed a moment ago.
    EXPECT_FALSE(list->RemoveMember(3));
    EXPECT_EQ(list->GetMemberCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        CSmartRefCountPtr<CPropWireObject> member;
        ASSERT_TRUE(list->GetMemberBag(i, member));
        int32_t start = 0;
        EXPECT_TRUE(member->GetPropLong(1847, start) && start == (i + 1) * 10);
    }
    CSmartRefCountPtr<CPropWireObject> gone;
    EXPECT_FALSE(list->GetMemberBag(3, gone));
    EXPECT_TRUE(list->GetPropDeleted(MemberPropertyId(3)));  // the delta removes the last number

    // Without management the members present are counted; "1" names member 1.
    CSmartRefCountPtr<CPropWireObject> plain = NewBag();
    // The pointer for the new bag may be left out when the caller has no use for it.
    plain->AddMemberBag();
    plain->AddMemberBag();
    EXPECT_EQ(plain->GetMemberCount(), 2);
    CSmartRefCountPtr<CPropWireObject> first;
    EXPECT_EQ(plain->GetPropertyBag(SWCharString(u"1"), first), PLX_BAG_FOUND);
}

TEST(WireObject, MappedBagIsReadLikeOwnProperties) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    CSmartRefCountPtr<CPropWireObject> mapped = NewBag();
    mapped->SetPropLong(503, 60, PLX_PROP_COMPUTED);
    bag->SetPropLong(173, 1);
    // After this call the own properties are searched first and then the mapped bag; 503 is found
    // there as 60 until the bag gets a 503 of its own.
    bag->SetMappedProperties(mapped);
    int32_t v = 0;
    EXPECT_TRUE(bag->GetPropLong(503, v) && v == 60);
    EXPECT_EQ(bag->MakeURLA().find("503"), std::string::npos);  // computed: not in the text
    bag->SetPropLong(503, 1);
    EXPECT_TRUE(bag->GetPropLong(503, v) && v == 1);  // own properties first
    // Lets go of the mapped bag, so asking for it afterwards gives null.
    bag->RemoveChildReferences();
    CSmartRefCountPtr<CPropWireObject> none;
    bag->GetMappedProperties(none);
    EXPECT_TRUE(none.isNull());
}

TEST(WireObject, PropertySequencesRoundTripWithNestedBagsAndAnys) {
    PLX_SeqProperty seq;
    seq.length(4);
    seq[0].name = Broker::NewCorbaWString(u"SI_NAME");
    seq[0].value <<= CORBA::Any::from_wstring(Broker::NewCorbaWString(u"Report"), 0, 1);  // consumed
    seq[0].flag = 0;
    seq[1].name = Broker::NewCorbaWString(u"si_id");  // names without regard to case
    seq[1].value <<= static_cast<CORBA::Long>(12);
    // This is the changed bit. It arrives with the sequence and is kept, so this property alone
    // comes out when only changes are asked for.
    seq[1].flag = 0x20000000;
    PLX_SeqNames names;
    names.length(2);
    names[0] = Broker::NewCorbaWString(u"SI_NAME");
    names[1] = Broker::NewCorbaWString(u"SI_ID");
    seq[2].name = Broker::NewCorbaWString(u"#71");
    // Inserting the sequence by reference copies it into the Any, so names keeps its own content.
    seq[2].value <<= names;
    seq[2].flag = 0;
    // A sequence of properties inside a value becomes a nested bag, in which the name "1" stands
    // for member 1.
    PLX_SeqProperty inner;
    inner.length(1);
    inner[0].name = Broker::NewCorbaWString(u"1");
    inner[0].value <<= CORBA::Any::from_boolean(true);
    inner[0].flag = 0;
    seq[3].name = Broker::NewCorbaWString(u"#70");
    seq[3].value <<= inner;
    seq[3].flag = static_cast<CORBA::Long>(PLX_PROP_MEMBERBAG);

    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(seq, PLX_URL_VERSION_CURRENT));
    SWCharString name;
    int32_t id = 0;
    EXPECT_TRUE(bag->GetPropString(3, name) && name == u"Report");
    EXPECT_TRUE(bag->GetPropLong(2, id) && id == 12);
    CORBA::Any any;
    ASSERT_TRUE(bag->GetPropAny(71, any));
    // The Any keeps ownership of what it gives out here: the pointer must not be freed and is good
    // only as long as any lives unchanged.
    const PLX_SeqNames* back = nullptr;
    ASSERT_TRUE(any >>= back);
    EXPECT_EQ(back->length(), 2u);
    CSmartRefCountPtr<CPropWireObject> nested;
    ASSERT_EQ(bag->GetPropertyBag(70, nested), PLX_BAG_FOUND);

    PLX_SeqProperty all, changed;
    bag->Get(all, ePropOptAll, false);
    EXPECT_EQ(all.length(), 4u);
    bag->Get(changed, ePropOptChanged, false);
    ASSERT_EQ(changed.length(), 1u);
    // The name arrived as si_id and leaves in the spelling of the property table.
    EXPECT_EQ(Broker::FromCorbaWString(changed[0].name.in()), u"SI_ID");

    // Building a second bag from the complete output and comparing the two shows that nothing was
    // lost on the way, nested bag and name list included.
    CSmartRefCountPtr<CPropWireObject> again(new CPropWireObject(all, PLX_URL_VERSION_CURRENT));
    EXPECT_TRUE(again->Equals(*bag));
}

TEST(WireObject, NameValuePairs) {
    PLX_SeqNVPair pairs;
    pairs.length(2);
    pairs[0].name = Broker::NewCorbaWString(u"MaxJobs");
    pairs[0].value = Broker::NewCorbaWString(u"5");
    pairs[1].name = Broker::NewCorbaWString(u"SI_NAME");
    pairs[1].value = Broker::NewCorbaWString(u"Job server");
    CSmartRefCountPtr<CWireObject> params(new CWireObject(pairs, PLX_URL_VERSION_CURRENT));
    // Building the bag from the pairs has registered the unknown name MaxJobs, so it now exists in
    // any mix of case.
    EXPECT_TRUE(isExistingPropName(u"maxjobs"));
    CORBA::Any any;
    ASSERT_TRUE(params->GetPropAny(CWireObject::LookupProperty(SWCharString(u"MAXJOBS")), any));
    // Clears the marks left by building the bag, so that only the value set next counts as changed
    // and the output holds one pair instead of two.
    params->CleanupDirtyProperties();
    CORBA::Any seven;
    seven <<= CORBA::Any::from_wstring(Broker::NewCorbaWString(u"7"), 0, 1);  // consumed
    EXPECT_TRUE(params->SetPropAny(CWireObject::LookupProperty(SWCharString(u"MaxJobs")), seven));
    PLX_SeqNVPair out;
    params->Get(out, ePropOptChanged);
    ASSERT_EQ(out.length(), 1u);
    // The pair carries the spelling that was registered first, though the property was also looked
    // up as MAXJOBS.
    EXPECT_EQ(Broker::FromCorbaWString(out[0].name.in()), u"MaxJobs");
    EXPECT_EQ(Broker::FromCorbaWString(out[0].value.in()), u"7");
}

TEST(WireObject, MergeAndUpdate) {
    CSmartRefCountPtr<CPropWireObject> a = NewBag();
    CSmartRefCountPtr<CPropWireObject> b = NewBag();
    a->SetPropLong(1, 1);
    a->SetPropLong(2, 2);
    b->SetPropLong(2, 20);
    b->SetPropLong(3, 30);
    // The merge goes from b into a: 1 exists only in a and stays, 2 is overwritten with 20, and 3
    // is added.
    b->MergeObjectTo(*a, false);
    int32_t v = 0;
    EXPECT_TRUE(a->GetPropLong(1, v) && v == 1);
    EXPECT_TRUE(a->GetPropLong(2, v) && v == 20);
    EXPECT_TRUE(a->GetPropLong(3, v) && v == 30);
    b->SetPropLong(3, 31);
    // UpdateProp works in the other direction from the merge: it fetches one property from its
    // argument into the object it is called on. A property that the argument lacks gives false.
    EXPECT_TRUE(a->UpdateProp(3, *b));
    EXPECT_TRUE(a->GetPropLong(3, v) && v == 31);
    EXPECT_FALSE(a->UpdateProp(99, *b));
}

TEST(WireObject, ABagCannotHoldItselfOrItsParent) {
    CSmartRefCountPtr<CPropWireObject> root = NewBag();
    root->AddPropertyBag(5);
    CSmartRefCountPtr<CPropWireObject> child;
    root->GetPropertyBag(5, child);
    EXPECT_TRUE(child->AddProperty(6, CWireValue(root), 0));  // stored as a copy
    CSmartRefCountPtr<CPropWireObject> copy;
    ASSERT_EQ(child->GetPropertyBag(6, copy), PLX_BAG_FOUND);
    // With root itself stored here, root and child would hold each other: their reference counts
    // would never reach zero, and writing the text would never come to an end.
    EXPECT_NE(copy.get(), root.get());
    EXPECT_FALSE(root->MakeURLW().isEmpty());
}

// A nested bag changed on one thread while another writes the whole tree:
// the inner change reaches the parent only after the inner lock is released,
// so the two lock orders never meet.
TEST(WireObject, NestedChangesAndWholeTextsOnTwoThreads) {
    // The callback of root runs on the writer thread and appends to dirty. That needs no lock,
    // because this thread looks at dirty only before the writer starts and after it has been
    // joined.
    CSmartRefCountPtr<CountingBag> root(new CountingBag);
    root->AddPropertyBag(164);
    CSmartRefCountPtr<CPropWireObject> inner;
    ASSERT_EQ(root->GetPropertyBag(164, inner), PLX_BAG_FOUND);
    constexpr int kRounds = 2000;
    std::thread writer([&] {
        for (int i = 0; i < kRounds; ++i) inner->SetPropLong(1858, i);
    });
    size_t total = 0;
    // Each round walks the tree from root down to inner, while the writer's changes travel from
    // inner up to root.
    for (int i = 0; i < kRounds; ++i) total += root->MakeURLA().size();
    writer.join();
    EXPECT_GT(total, 0u);
    int32_t last = -1;
    EXPECT_TRUE(inner->GetPropLong(1858, last) && last == kRounds - 1);
    EXPECT_EQ(root->dirty.size(), static_cast<size_t>(kRounds) + 1);  // the bag's addition, then each change
}

// Member counts come from servers: the count never reaches beyond the members
// present, only present members are walked, and a new member never takes the
// number of one present.
TEST(WireObject, MemberCountsAreBoundedByTheMembersPresent) {
    struct Case {
        const char* text;  // the bag as the server sent it; 1858 is the count property
        int count;         // GetMemberCount
        int added;         // the number AddMemberBag gives
    };
    // The keys 503316481, 503316482 and 503316483 are members 1, 2 and 3. A count above the
    // members is cut down, so 5 with two members gives 2. A count behind them stands, so 1 with
    // three members stays 1, but the next member still gets number 4. With members 1 and 3 the
    // count remains 3 in spite of the gap.
    const Case cases[] = {
        {"PB3{1858=l5000000;}", 0, 1},
        {"PB3{1858=l2147483647;503316481=p{};}", 1, 2},
        {"PB3{1858=l5;503316481=p{};503316482=p{};}", 2, 3},                // count above the members
        {"PB3{1858=l1;503316481=p{};503316482=p{};503316483=p{};}", 1, 4},  // count behind them
        {"PB3{1858=l3;503316481=p{};503316483=p{};}", 3, 4},                // a gap
    };
    for (const Case& c : cases) {
        CSmartRefCountPtr<CPropWireObject> list = NewBag();
        list->Set(std::string(c.text));
        // Management is switched on after the load, so the count from the text is what the list
        // has to cope with. No template is named here.
        list->SetMemberManagedProperties(1858, SWCharString());
        EXPECT_EQ(list->GetMemberCount(), c.count) << c.text;
        SIArray<unsigned int> before;
        list->GetPropertyIds(before);
        if (c.count > 0) {
            EXPECT_TRUE(list->RemoveMember(1)) << c.text;
            SIArray<unsigned int> after;
            list->GetPropertyIds(after);
            // The limit catches a removal that walks by the count alone and leaves an entry behind
            // for every number that was never there.
            EXPECT_LE(after.size(), before.size() + 1) << c.text;  // a member moved into a gap
            EXPECT_EQ(list->GetMemberCount(), c.count - 1) << c.text;
            // The removal has changed the list, so the text is loaded again for the check of
            // AddMemberBag.
            list->Set(std::string(c.text));
        } else {
            EXPECT_FALSE(list->RemoveMember(1)) << c.text;
        }
        CSmartRefCountPtr<CPropWireObject> present;
        const bool hadLast = list->GetMemberBag(c.added - 1, present);
        // Marks the member just below the expected new number. If AddMemberBag took that number
        // again, the 42 would be gone afterwards. In the first case there is no member to mark,
        // and the step is skipped.
        if (hadLast) present->SetPropLong(1, 42);
        EXPECT_EQ(list->AddMemberBag(), c.added) << c.text;
        if (hadLast) {
            int32_t v = 0;
            CSmartRefCountPtr<CPropWireObject> kept;
            ASSERT_TRUE(list->GetMemberBag(c.added - 1, kept)) << c.text;
            EXPECT_TRUE(kept->GetPropLong(1, v) && v == 42) << c.text;
        }
    }

    // Without management: the members present are counted, a gap is kept.
    CSmartRefCountPtr<CPropWireObject> plain = NewBag();
    plain->Set(std::string("PB3{503316481=p{1=l1;};503316483=p{1=l3;};}"));
    EXPECT_EQ(plain->GetMemberCount(), 2);
    // The next number follows the highest one present and not the number of members: two are
    // counted, but 3 is taken, so the new one is 4.
    EXPECT_EQ(plain->AddMemberBag(), 4);
    CSmartRefCountPtr<CPropWireObject> third;
    ASSERT_TRUE(plain->GetMemberBag(3, third));
    int32_t v = 0;
    EXPECT_TRUE(third->GetPropLong(1, v) && v == 3);
}

namespace {

// Removes (or replaces) the nested bag that reports a change, from inside the
// callback of the report.
class DroppingBag : public CPropWireObject {
  public:
    enum Action { eNone, eRemove, eReplace };
    DroppingBag() : CPropWireObject(PLX_URL_VERSION_CURRENT) {}
    // Removing or adding a bag is itself a change and calls this method again. The action is
    // therefore taken and cleared before it is carried out; otherwise eReplace would replace the
    // bag again in each nested call without end.
    void MarkParentDirty(unsigned int id) override {
        dirty.push_back(id);
        const Action now = action;
        action = eNone;
        if (now == eRemove) RemoveProperty(id);
        if (now == eReplace) AddPropertyBag(id);
    }
    Action action = eNone;
    std::vector<unsigned int> dirty;
};

}  // namespace

TEST(WireObject, MarkParentDirtyMayRemoveOrReplaceTheChangedBag) {
    // If a lock were held during the callback, taking it again in there could block for good, so
    // the body runs under the watchdog.
    PlxTest::RunWithWatchdog("a callback that lets the nested bag go", [] {
        for (DroppingBag::Action action : {DroppingBag::eRemove, DroppingBag::eReplace}) {
            CSmartRefCountPtr<DroppingBag> root(new DroppingBag);
            // The action is still eNone, so this addition is only recorded.
            root->AddPropertyBag(7);
            CSmartRefCountPtr<CPropWireObject> child;
            ASSERT_EQ(root->GetPropertyBag(7, child), PLX_BAG_FOUND);
            root->action = action;
            child->SetPropLong(1, 1);  // reaches root, whose callback lets child go
            CSmartRefCountPtr<CPropWireObject> now;
            EXPECT_EQ(root->GetPropertyBag(7, now),
                      action == DroppingBag::eRemove ? PLX_BAG_MISSING : PLX_BAG_FOUND);
            // Holds in both cases: after a removal the pointer is null, after a replacement it is
            // a new bag. child itself lives on through the local pointer.
            EXPECT_NE(now.get(), child.get());
            // Taken after the first change, because the removal or replacement has added reports
            // of its own; only a further one would show that child is still tied to root.
            const size_t reports = root->dirty.size();
            child->SetPropLong(1, 2);  // no longer root's
            EXPECT_EQ(root->dirty.size(), reports);
        }
    });
}

// Two threads store bags into a nested bag (each store walks the chain of
// parents) while the parent is released on a third: the walk holds the
// parent alive while it reads it. (Run under ThreadSanitizer too.)
TEST(WireObject, StoresIntoANestedBagWhileItsParentIsReleased) {
    PlxTest::RunWithWatchdog("stores beside a release", [] {
        for (int round = 0; round < 200; ++round) {
            // The release is a single event, so each round builds a new root to meet it again with
            // a different timing.
            CSmartRefCountPtr<CPropWireObject> root = NewBag();
            root->AddPropertyBag(1);
            CSmartRefCountPtr<CPropWireObject> nested;
            ASSERT_EQ(root->GetPropertyBag(1, nested), PLX_BAG_FOUND);
            // Three threads pass the latch together, the two that store and this one, so the
            // release falls among the stores and not before or after them.
            std::latch start(3);
            auto store = [&](unsigned int first) {
                start.arrive_and_wait();
                for (unsigned int id = first; id < first + 20; ++id) {
                    nested->AddPropertyBag(id);
                    // The offset of 100 keeps all ids apart: one thread uses 10 to 29 and 110 to
                    // 129, the other 40 to 59 and 140 to 159.
                    nested->SetProperty(id + 100, CWireValue(NewBag()));
                }
            };
            std::thread a(store, 10), b(store, 40);
            start.arrive_and_wait();
            // Drops the test's only reference to root, while nested stays alive through its own
            // pointer.
            root = nullptr;
            a.join();
            b.join();
            // Two threads with 20 rounds and two bags per round make 80; losing the parent must
            // not cost a single store.
            EXPECT_EQ(nested->GetCount(), 80);
        }
    });
}

// Equals holds one bag's lock at a time: comparisons in both orders beside a
// thread that holds both bags' locks (in the order opposite to their
// addresses) end.
TEST(WireObject, EqualsInBothOrdersBesideOtherLockHolders) {
    // Builds 64 nested levels, each with its level number and the next bag. The two chains have
    // equal content but share no bag, so Equals has to go all the way down and runs long enough to
    // overlap with the other threads.
    auto chain = [] {
        CSmartRefCountPtr<CPropWireObject> root = NewBag();
        CSmartRefCountPtr<CPropWireObject> at = root;
        for (int level = 0; level < 64; ++level) {
            at->SetPropLong(1, level);
            at->AddPropertyBag(2);
            CSmartRefCountPtr<CPropWireObject> next;
            at->GetPropertyBag(2, next);
            at = next;
        }
        return root;
    };
    CSmartRefCountPtr<CPropWireObject> a = chain(), b = chain();
    // The thread below locks the bag with the higher address first. An Equals that held both
    // locks, taken in order of address, would meet it the opposite way round and could deadlock.
    const CWireObject* low = a.get() < b.get() ? a.get() : b.get();
    const CWireObject* high = low == a.get() ? b.get() : a.get();
    PlxTest::RunWithWatchdog("Equals beside lock holders", [&] {
        constexpr int kRounds = 2000;
        std::latch start(3);
        // The two comparing threads use opposite orders as well, so holding the lock of the left
        // bag while waiting for the right one could block them against each other even without the
        // third thread.
        std::thread ab([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) EXPECT_TRUE(a->Equals(*b));
        });
        std::thread ba([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) EXPECT_TRUE(b->Equals(*a));
        });
        start.arrive_and_wait();
        // One pass here is far shorter than a comparison of 64 levels, hence ten times as many
        // rounds, to keep the locks busy while the comparisons run.
        for (int i = 0; i < kRounds * 10; ++i) {
            Kestrel400::CS_Lock first(high->GetLock());
            // Both locks are scoped and are released in reverse order at the end of each pass, so
            // the other threads get their turn in between.
            Kestrel400::CS_Lock second(low->GetLock());
        }
        ab.join();
        ba.join();
    });
}
