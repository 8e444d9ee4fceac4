// The principals collections of the rights object: the two builders, item
// lookup by id, and the principals' rights and limits as SAFEARRAYs.
#include <gtest/gtest.h>

#include <string>

#include "atl/com_bstr.h"
#include "enum_principals.h"
#include "principal.h"
#include "rights_com_test_support.h"

namespace {

using namespace RightsComTest;
using Kestrel400::SIArray;

// A built collection, held.
class PrincipalsTest : public ::testing::Test {
  protected:
    // m_held takes the counted reference that keeps the collection alive, while m_collection stays
    // a plain pointer of the concrete class, which the Fill builders need. A failed ASSERT here
    // makes gtest skip the test body, so the tests may use both without a check.
    void SetUp() override {
        ASSERT_EQ(S_OK, SComCreateObject(&m_collection));
        m_held = static_cast<ISPrincipals*>(m_collection);
    }
    // Takes over the VARIANT passed: clearing the by-value copy frees the BSTR it shares with the
    // caller's, so an index from MakeText must not be used again afterwards. A failed lookup is
    // only recorded, and the result is then null.
    ATL::CComPtr<ISPrincipal> Item(VARIANT index) {
        ATL::CComPtr<ISPrincipal> p;
        EXPECT_EQ(S_OK, m_held->get_Item(index, &p));
        VariantClear(&index);
        return p;
    }
    // A null BSTR is read as empty text, because a std::u16string must not be built from a null
    // pointer. A test that uses this helper therefore cannot tell null from empty.
    static std::u16string Id(ISPrincipal* p) {
        ATL::CComBSTR text;
        EXPECT_EQ(S_OK, p->get_id(&text));
        return text ? std::u16string(text) : std::u16string();
    }
    static std::u16string Name(ISPrincipal* p) {
        ATL::CComBSTR text;
        EXPECT_EQ(S_OK, p->get_Name(&text));
        return text ? std::u16string(text) : std::u16string();
    }
    // The count starts at -1 so that a call that succeeds without writing is not taken for an
    // empty collection.
    LONG Count() {
        LONG n = -1;
        EXPECT_EQ(S_OK, m_held->get_Count(&n));
        return n;
    }

    // Declared before m_held because members are destroyed in reverse order: the collection is
    // released while the temporary registry still exists.
    VmTest::TemporaryRegistry m_registry{"rights-com-test"};
    ATL::CComObject<CEnumPrincipals>* m_collection = nullptr;
    ATL::CComPtr<ISPrincipals> m_held;
};

// The elements of a SAFEARRAY of VARIANTs with lower bound 1, after checking its shape.
std::vector<VARIANT> Elements(const VARIANT& v) {
    // SafeArrayGetElement copies each element, so the caller owns any BSTR in the result and must
    // clear it, as the test does for the progids. Numbers need no clearing.
    std::vector<VARIANT> out;
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, v.vt);
    // EXPECT lets the function run on, so this return keeps parray from being read out of a
    // VARIANT of another type.
    if (v.vt != (VT_ARRAY | VT_VARIANT)) return out;
    EXPECT_EQ(1u, SafeArrayGetDim(v.parray));
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(1, lower);
    // An array without elements has upper bound 0 under lower bound 1, so the loop does not run
    // and the result is empty. Two elements give i = 1 and 2.
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT e;
        VariantInit(&e);
        EXPECT_EQ(S_OK, SafeArrayGetElement(v.parray, &i, &e));
        out.push_back(e);
    }
    return out;
}

}  // namespace

TEST_F(PrincipalsTest, PrincipalsInInputOrderKeyedByIdTheLaterOfTwoWinning) {
    // The first argument comes back from get_id and is the lookup key, the second comes back from
    // get_Name. The first and third items differ in their keys only by case.
    const SIArray<PrincipalItem> items{PrincipalItem(u"Alice", u"#11"), PrincipalItem(u"Editors", u"#12"),
                                       PrincipalItem(u"alice", u"#13")};
    ASSERT_EQ(S_OK, CEnumPrincipals::FillFromPrincipals(m_collection, items, kLocale));
    // The repeated key removes nothing: all three items keep a position, and just the lookup by
    // text has to choose between them.
    EXPECT_EQ(3, Count());
    EXPECT_EQ(u"Editors", Id(Item(MakeI4(2))));
    EXPECT_EQ(u"#12", Name(Item(MakeI4(2))));
    EXPECT_EQ(u"#13", Name(Item(MakeText(u"ALICE"))));  // keys ignore case; the later item has the key
    EXPECT_EQ(u"#12", Name(Item(MakeText(u"editors"))));
    ATL::CComPtr<ISPrincipal> first = Item(MakeI4(1));
    // The cast goes past the interface to read the locale handed to the builder. It holds only
    // while the collection gives out CPrincipal objects.
    EXPECT_EQ(kLocale, static_cast<CPrincipal*>(first.p)->m_ObjectLocale);
    // a principal from this builder carries no rights
    VARIANT a, b, c;
    VariantInit(&a);
    VariantInit(&b);
    VariantInit(&c);
    EXPECT_EQ(E_FAIL, first->GetRights(&a, &b, &c));
    EXPECT_EQ(E_FAIL, first->GetLimits(&a, &b, &c));
    EXPECT_EQ(VT_EMPTY, a.vt);

    // An array without items is valid input: the builder succeeds and leaves a collection that
    // counts 0.
    ATL::CComObject<CEnumPrincipals>* empty = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&empty));
    ATL::CComPtr<ISPrincipals> emptyHeld(static_cast<ISPrincipals*>(empty));
    EXPECT_EQ(S_OK, CEnumPrincipals::FillFromPrincipals(empty, SIArray<PrincipalItem>(), kLocale));
    LONG n = -1;
    EXPECT_EQ(S_OK, emptyHeld->get_Count(&n));
    EXPECT_EQ(0, n);
}

TEST_F(PrincipalsTest, ExplicitRightsAreGroupedByPrincipalInTheOrderOfTheIds) {
    // Three rights and two limits name three different principals. "#30" stands in both lists and
    // twice in the rights, yet must come out as one principal.
    const SIArray<ExplicitRightItem> rights{ExplicitRightItem(u"#30", u"Folder", 6, 5),
                                            ExplicitRightItem(u"#20", u"Report", 7, 0),
                                            ExplicitRightItem(u"#30", u"Report", 8, 1)};
    const SIArray<ExplicitRightItem> limits{ExplicitRightItem(u"#30", u"Folder", 9, 70),
                                            ExplicitRightItem(u"#40", u"Folder", 10, 0xFFFFFFFFu)};
    ASSERT_EQ(S_OK, CEnumPrincipals::FillFromExplicitRights(m_collection, rights, limits, kLocale));
    ASSERT_EQ(3, Count());
    // "#20" comes first although the input starts with "#30": position follows the sorted ids, not
    // the order of the entries.
    EXPECT_EQ(u"#20", Id(Item(MakeI4(1))));
    EXPECT_EQ(u"", Name(Item(MakeI4(1))));
    EXPECT_EQ(u"#30", Id(Item(MakeI4(2))));
    EXPECT_EQ(u"#40", Id(Item(MakeI4(3))));

    ATL::CComPtr<ISPrincipal> p = Item(MakeText(u"#30"));
    VARIANT ids, progIds, values;
    VariantInit(&ids);
    VariantInit(&progIds);
    VariantInit(&values);
    // The three arrays run in parallel, so one index describes one right. For "#30" they hold 6
    // and 8, "Folder" and "Report", and -1 and -1, in input order.
    ASSERT_EQ(S_OK, p->GetRights(&ids, &progIds, &values));
    std::vector<VARIANT> e = Elements(ids);
    ASSERT_EQ(2u, e.size());
    EXPECT_EQ(VT_I4, e[0].vt);
    EXPECT_EQ(6, e[0].lVal);
    EXPECT_EQ(8, e[1].lVal);
    e = Elements(progIds);
    ASSERT_EQ(2u, e.size());
    EXPECT_EQ(VT_BSTR, e[0].vt);
    EXPECT_EQ(u"Report", std::u16string(e[1].bstrVal));
    for (VARIANT& v : e) VariantClear(&v);
    e = Elements(values);
    ASSERT_EQ(2u, e.size());
    EXPECT_EQ(VT_I2, e[0].vt);
    EXPECT_EQ(-1, e[0].iVal);  // any non-zero value is granted
    EXPECT_EQ(-1, e[1].iVal);

    // the out VARIANTs are cleared before they are filled
    ASSERT_EQ(S_OK, p->GetLimits(&ids, &progIds, &values));
    e = Elements(ids);
    ASSERT_EQ(1u, e.size());
    EXPECT_EQ(9, e[0].lVal);
    e = Elements(values);
    ASSERT_EQ(1u, e.size());
    // A limit keeps its number as VT_I4, so 70 stays 70, whereas a right is reduced to granted or
    // not in a VT_I2.
    EXPECT_EQ(VT_I4, e[0].vt);
    EXPECT_EQ(70, e[0].lVal);
    VariantClear(&ids);
    VariantClear(&progIds);
    VariantClear(&values);

    // a principal with limits only has rights arrays without elements
    ATL::CComPtr<ISPrincipal> limitsOnly = Item(MakeText(u"#40"));
    ASSERT_EQ(S_OK, limitsOnly->GetRights(&ids, &progIds, &values));
    EXPECT_TRUE(Elements(ids).empty());
    EXPECT_TRUE(Elements(progIds).empty());
    EXPECT_TRUE(Elements(values).empty());
    ASSERT_EQ(S_OK, limitsOnly->GetLimits(&ids, &progIds, &values));
    e = Elements(values);
    ASSERT_EQ(1u, e.size());
    // The limit 0xFFFFFFFF has all 32 bits set and so reads as -1 through the signed lVal.
    EXPECT_EQ(-1, e[0].lVal);
    VariantClear(&ids);
    VariantClear(&progIds);
    VariantClear(&values);

    // "#20" has one right with value 0. It is still listed, with the value 0, so an explicit
    // denial differs from having no entry.
    ATL::CComPtr<ISPrincipal> denied = Item(MakeI4(1));
    ASSERT_EQ(S_OK, denied->GetRights(&ids, &progIds, &values));
    e = Elements(values);
    ASSERT_EQ(1u, e.size());
    EXPECT_EQ(0, e[0].iVal);
    VariantClear(&ids);
    VariantClear(&progIds);
    VariantClear(&values);
    EXPECT_EQ(kLocale, static_cast<CPrincipal*>(denied.p)->m_ObjectLocale);
}

TEST_F(PrincipalsTest, NullOutPointersAreRefusedInOrder) {
    const SIArray<ExplicitRightItem> rights{ExplicitRightItem(u"#30", u"Folder", 6, 1)};
    ASSERT_EQ(S_OK, CEnumPrincipals::FillFromExplicitRights(m_collection, rights, {}, kLocale));
    ATL::CComPtr<ISPrincipal> p = Item(MakeI4(1));
    VARIANT v;
    VariantInit(&v);
    // Several cases pass more than one null to fix the order of the checks: with progid and values
    // both null, progid is named, and with all three null, limits is named.
    struct Case {
        const char* assertion;
        std::function<HRESULT()> call;
    } const cases[] = {
        {"Invalid pointer Rights", [&] { return p->GetRights(nullptr, &v, &v); }},
        {"Invalid pointer progid", [&] { return p->GetRights(&v, nullptr, nullptr); }},
        {"Invalid pointer values", [&] { return p->GetRights(&v, &v, nullptr); }},
        {"Invalid pointer limits", [&] { return p->GetLimits(nullptr, nullptr, nullptr); }},
        {"Invalid pointer progid", [&] { return p->GetLimits(&v, nullptr, &v); }},
        {"Invalid pointer values", [&] { return p->GetLimits(&v, &v, nullptr); }},
        {"Invalid pointer pId", [&] { return p->get_id(nullptr); }},
        {"Invalid pointer pName", [&] { return p->get_Name(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assertion);
        // A new recorder for each case makes the count of one assertion below apply to this call
        // alone.
        AssertRecorder asserts;
        EXPECT_EQ(E_POINTER, c.call());
        ASSERT_EQ(1u, asserts.messages.size());
        EXPECT_EQ(c.assertion, asserts.messages[0]);
        // Only the assertion names the parameter. The error description is the same general text
        // for every case.
        EXPECT_EQ(u"Invalid pointer.", TakeErrorDescription());
        EXPECT_EQ(VT_EMPTY, v.vt);  // nothing was written
    }
}
