// The snapshot collections of the rights-2 object: security items by id,
// scope and applicable kind, role infos by role id, explicit principals by
// position and id, the element getters, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atl/com_bstr.h"
#include "enum_impl_base.h"
#include "principal2.h"
#include "rights2_new_object.h"
#include "rights2_test_support.h"
#include "role_info.h"
#include "security_item.h"
#include "test_support/temporary_registry.h"

using Kestrel400::SIArray;
using Rights2Test::Script;

namespace {

typedef SIArray<SecurityEntry> Entries;
constexpr LCID kLocale = 1033;

typedef ReportRecorder Reports;  // the collections' error reports

// The fields of an entry are id, principal id, kind, scope and value. Kind stands before scope
// here, while get_Item takes scope before kind. The returned interface pointer keeps the object
// alive once the plain pointer p is gone.
ATL::CComPtr<ISSecurityItems> ItemsFromEntries(const Entries& entries) {
    ATL::CComObject<CEnumSecurityItems>* p = nullptr;
    ATL::CComPtr<ISSecurityItems> held;
    EXPECT_EQ(S_OK, Rights2NewObject(kLocale, &p, held));
    EXPECT_EQ(S_OK, p->FillFromEntries(entries, kLocale));
    return held;
}

ATL::CComPtr<ISSecurityItems> ItemsFromIds(const SIArray<int32_t>& ids) {
    ATL::CComObject<CEnumSecurityItems>* p = nullptr;
    ATL::CComPtr<ISSecurityItems> held;
    EXPECT_EQ(S_OK, Rights2NewObject(kLocale, &p, held));
    EXPECT_EQ(S_OK, p->FillFromIds(ids, kLocale));
    return held;
}

// The three lists stay separate inside each principal. The second field of an entry decides which
// principal it belongs to, so one principal can draw from all three lists.
ATL::CComPtr<ISPrincipals2> Principals(const Entries& rights, const Entries& limits, const Entries& roles) {
    ATL::CComObject<CEnumPrincipals2>* p = nullptr;
    ATL::CComPtr<ISPrincipals2> held;
    EXPECT_EQ(S_OK, Rights2NewObject(kLocale, &p, held));
    EXPECT_EQ(S_OK, p->FillFromExplicitEntries(rights, limits, roles, kLocale));
    return held;
}

// The item for the triple, or null with the failure in hr.
ATL::CComPtr<ISSecurityItem> Find(ISSecurityItems* items, LONG id, const char16_t* scope,
                                  const char16_t* kind, HRESULT* hr = nullptr) {
    // A null scope or kind stays a null BSTR here and is not turned into empty text, so tests can
    // pass either form to get_Item.
    ATL::CComBSTR s(scope), k(kind);
    ATL::CComPtr<ISSecurityItem> item;
    const HRESULT result = items->get_Item(id, s, k, &item);
    if (hr) *hr = result;
    return item;
}

// The item must not be null and must hold a number. An item built from a bare id has an empty
// value and would fail the type check.
LONG ValueOf(ISSecurityItem* item) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(S_OK, item->get_Value(&v));
    EXPECT_EQ(VT_I4, v.vt);
    const LONG n = v.lVal;
    VariantClear(&v);
    return n;
}

// The id starts at 0, which get_Item refuses as an index, so a getter that writes nothing cannot
// look like a match for an item that was found.
LONG IdOf(ISSecurityItem* item) {
    LONG id = 0;
    EXPECT_EQ(S_OK, item->get_id(&id));
    return id;
}

// Takes the getter as a member pointer so that scope and kind share one helper. The text is copied
// before the BSTR is freed. Null and empty both return empty text, and isNull is the way to tell
// them apart.
std::u16string TextOf(HRESULT (ISSecurityItem::*getter)(BSTR*), ISSecurityItem* item,
                      bool* isNull = nullptr) {
    BSTR b = nullptr;
    EXPECT_EQ(S_OK, (item->*getter)(&b));
    if (isNull) *isNull = b == nullptr;
    std::u16string text = b ? b : u"";
    SysFreeString(b);
    return text;
}

LONG CountOf(ISSecurityItems* items) {
    LONG n = -1;
    EXPECT_EQ(S_OK, items->get_Count(&n));
    return n;
}

class Rights2CollectionsTest : public ::testing::Test {
  protected:
    VmTest::TemporaryRegistry m_registry{"rights2-collections"};
};

TEST_F(Rights2CollectionsTest, SecurityItemsAreFoundByIdScopeAndKindWithoutRegardToCase) {
    // The first and last entries have the same id, scope and kind but belong to principals 7 and
    // 8. The principal is not part of the key, so the two compete for one lookup.
    ATL::CComPtr<ISSecurityItems> items = ItemsFromEntries({{5, 7, u"Folder", u"this", 1},
                                                            {5, 7, u"Folder", u"descendants", 0},
                                                            {2, 7, u"", u"", 0},
                                                            {5, 8, u"Folder", u"this", 9}});
    EXPECT_EQ(4, CountOf(items));
    // of two items with one key the later one is found; enumeration gives both
    ATL::CComPtr<ISSecurityItem> found = Find(items, 5, u"THIS", u"folder");
    ASSERT_TRUE(found);
    EXPECT_EQ(9, ValueOf(found));
    EXPECT_EQ(u"this", TextOf(&ISSecurityItem::get_Scope, found));
    EXPECT_EQ(u"Folder", TextOf(&ISSecurityItem::get_ApplicableKind, found));
    ASSERT_TRUE(Find(items, 5, u"descendants", u"Folder"));
    // The pointer returned by Find is a temporary that lives to the end of the full expression, so
    // the item is still held while ValueOf reads it.
    EXPECT_EQ(0, ValueOf(Find(items, 5, u"descendants", u"Folder")));
    ASSERT_TRUE(Find(items, 2, nullptr, nullptr));  // a role: no scope, no kind
    // Empty texts find the same role as the nulls above, so a script may leave out scope and kind
    // in either way.
    EXPECT_EQ(2, IdOf(Find(items, 2, u"", u"")));

    ISSecurityItem* all[5] = {};
    LONG fetched = 0;
    // Asking for five when four are left gives S_FALSE and the number delivered. The array has
    // room for the fifth, so an item too many would show in fetched.
    EXPECT_EQ(S_FALSE, items->Next(5, all, &fetched));
    ASSERT_EQ(4, fetched);
    EXPECT_EQ(1, ValueOf(all[0]));
    EXPECT_EQ(9, ValueOf(all[3]));
    // Next hands over a counted reference for each item, and the array holds plain pointers, so
    // they are released by hand.
    for (LONG i = 0; i < fetched; ++i) all[i]->Release();

    HRESULT hr = S_OK;
    // An empty kind is no wildcard: it matches only an item without a kind, so the existing "this"
    // and "Folder" item is not found.
    EXPECT_FALSE(Find(items, 5, u"this", u"", &hr));
    EXPECT_EQ(kEnumIndexSelectsNothing, hr);
    // Only case is ignored. The trailing space makes this a different scope.
    EXPECT_FALSE(Find(items, 5, u"this ", u"Folder", &hr));
    EXPECT_EQ(kEnumIndexSelectsNothing, hr);
}

TEST_F(Rights2CollectionsTest, KeysOfDifferentTriplesNeverMeet) {
    // id 1 with scope "2this" and id 12 with scope "this"; "|" and "\" in a scope
    ATL::CComPtr<ISSecurityItems> items = ItemsFromEntries({{1, 7, u"Doc", u"2this", 10},
                                                            {12, 7, u"Doc", u"this", 20},
                                                            {3, 7, u"b|c", u"a", 30},
                                                            {3, 7, u"c", u"a|b", 40},
                                                            {3, 7, u"|c", u"a\\", 50},
                                                            {3, 7, u"c", u"a\\|", 60},
                                                            {4, 7, u"", u"", 70},
                                                            {4, 7, u"|", u"", 80}});
    // Joined with a plain bar, scope "a" with kind "b|c" and scope "a|b" with kind "c" would both
    // read a|b|c. The pair with the backslash would likewise meet at a\||c. Each item has its own
    // value, so a wrong hit shows in the result.
    const struct {
        LONG id;
        const char16_t* scope;
        const char16_t* kind;
        LONG value;
    } cases[] = {{1, u"2this", u"Doc", 10}, {12, u"this", u"Doc", 20}, {3, u"a", u"b|c", 30},
                 {3, u"a|b", u"c", 40},     {3, u"a\\", u"|c", 50},    {3, u"a\\|", u"c", 60},
                 {4, u"", u"", 70},         {4, u"", u"|", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
        ATL::CComPtr<ISSecurityItem> item = Find(items, c.id, c.scope, c.kind);
        ASSERT_TRUE(item);
        EXPECT_EQ(c.value, ValueOf(item));
    }
    // Text moved from one part to another must not match. Run together, both of these lookups
    // would read 12thisDoc, just like the first two items.
    EXPECT_FALSE(Find(items, 1, u"2thisDoc", u""));
    EXPECT_FALSE(Find(items, 12, u"", u"thisDoc"));
}

TEST_F(Rights2CollectionsTest, AnIdBelowOneOrAMissingItemIsReportedWithItsText) {
    ATL::CComPtr<ISSecurityItems> items = ItemsFromEntries({{5, 7, u"Folder", u"this", 1}});
    for (LONG id : {0, -3}) {
        // The recorder is made anew for each id, so exactly one report is expected per failed
        // lookup.
        Reports r;
        ATL::CComPtr<ISSecurityItem> item;
        EXPECT_EQ(kEnumIndexSelectsNothing, items->get_Item(id, nullptr, nullptr, &item));
        EXPECT_FALSE(item);
        ASSERT_EQ(1u, r.reports.size());
        EXPECT_EQ(kMsgEnumIndexSelectsNothing, r.reports[0].messageId);
        EXPECT_TRUE(IsEqualGUID(CLSID_SecurityItems, r.reports[0].clsid));
        EXPECT_TRUE(IsEqualGUID(IID_ISSecurityItems, r.reports[0].iid));
        ASSERT_EQ(1, r.reports[0].params.GetSize());
        // The report carries the rejected id as decimal text, so "0" and "-3" arrive with the sign
        // kept.
        EXPECT_EQ(std::to_string(id), r.reports[0].params[0].toUTF8());
    }
    // Id 6 is in the valid range but not in the collection. It is reported with the same message
    // and code as an id below one.
    Reports r;
    EXPECT_FALSE(Find(items, 6, u"this", u"Folder"));
    ASSERT_EQ(1u, r.reports.size());
    EXPECT_EQ(kMsgEnumIndexSelectsNothing, r.reports[0].messageId);
    EXPECT_EQ(kEnumIndexSelectsNothing, r.reports[0].hr);
}

TEST_F(Rights2CollectionsTest, ItemsOfKnownIdsHaveOnlyTheirId) {
    ATL::CComPtr<ISSecurityItems> items = ItemsFromIds({3, 6, 9});
    EXPECT_EQ(3, CountOf(items));
    // The items have neither scope nor kind, and the lookup accepts null for one and empty for the
    // other in the same call.
    ATL::CComPtr<ISSecurityItem> item = Find(items, 6, nullptr, u"");
    ASSERT_TRUE(item);
    EXPECT_EQ(6, IdOf(item));
    bool scopeNull = false, kindNull = false;
    // Only the null flag matters here. The text is empty in both cases and would not show whether
    // the getter gave null or an empty string.
    TextOf(&ISSecurityItem::get_Scope, item, &scopeNull);
    TextOf(&ISSecurityItem::get_ApplicableKind, item, &kindNull);
    EXPECT_TRUE(scopeNull);
    EXPECT_TRUE(kindNull);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(S_OK, item->get_Value(&v));
    // An item without a value gives an empty VARIANT and not the number 0, which would read as a
    // denied right.
    EXPECT_EQ(VT_EMPTY, v.vt);
    EXPECT_FALSE(Find(items, 6, u"this", u""));
}

TEST_F(Rights2CollectionsTest, RoleInfosAreFoundByRoleIdWhateverTheirPosition) {
    ATL::CComObject<CEnumRoleInfos>* p = nullptr;
    ATL::CComPtr<ISRoleInfos> roles;
    ASSERT_EQ(S_OK, Rights2NewObject(kLocale, &p, roles));
    ASSERT_EQ(S_OK, p->FillFromRoleItems({{4, u"AR-one"}, {7, u"AR-seven"}, {1, u"AR-first"}}, kLocale));
    ATL::CComPtr<ISRoleInfo> role;
    // With three roles, 7 cannot be a position, so this lookup succeeds only by role id.
    ASSERT_EQ(S_OK, roles->get_Item(7, &role));
    LONG id = 0;
    EXPECT_EQ(S_OK, role->get_id(&id));
    EXPECT_EQ(7, id);
    ATL::CComBSTR cuid;
    EXPECT_EQ(S_OK, role->get_CUID(&cuid));
    EXPECT_EQ(std::u16string(u"AR-seven"), std::u16string(cuid.m_str));
    // One recorder covers the whole loop, so the three failed lookups must add up to three
    // reports.
    Reports r;
    // 3 would be a valid position but is no role id here, which shows that the lookup does not
    // fall back to positions. 0 and -1 are below the lowest id.
    for (LONG missing : {3, 0, -1}) {
        ATL::CComPtr<ISRoleInfo> none;
        EXPECT_EQ(kEnumIndexSelectsNothing, roles->get_Item(missing, &none));
        EXPECT_FALSE(none);
    }
    ASSERT_EQ(3u, r.reports.size());
    for (const SEnumErrorReport& report : r.reports) {
        EXPECT_TRUE(IsEqualGUID(CLSID_RoleInfos, report.clsid));
        EXPECT_EQ(kMsgEnumIndexSelectsNothing, report.messageId);
    }
}

TEST_F(Rights2CollectionsTest, PrincipalsComeOutInAscendingIdWithTheirOwnEntries) {
    // Principals are collected from all three lists by the second field: 12 and 3 from the rights,
    // 7 from the limits, 12 and 9 from the roles. That makes four principals, with 12 counted
    // once.
    ATL::CComPtr<ISPrincipals2> principals =
        Principals({{3, 12, u"Folder", u"this", 1}, {4, 3, u"Doc", u"this", 0}, {5, 12, u"Doc", u"this", 1}},
                   {{20, 7, u"Doc", u"descendants", 50}}, {{2, 12, u"", u"", 0}, {1, 9, u"", u"", 0}});
    LONG count = 0;
    EXPECT_EQ(S_OK, principals->get_Count(&count));
    EXPECT_EQ(4, count);
    std::vector<LONG> order;
    for (LONG i = 1; i <= count; ++i) {
        ATL::CComPtr<ISPrincipal2> principal;
        ASSERT_EQ(S_OK, principals->get_Item(Rights2Test::Long(i), &principal));
        LONG id = 0;
        principal->get_id(&id);
        order.push_back(id);
    }
    // The order is numeric. As text, "#12" would come before "#3", but 12 stands last here.
    EXPECT_EQ((std::vector<LONG>{3, 7, 9, 12}), order);

    ATL::CComPtr<ISPrincipal2> twelve;
    // A text index is "#" followed by the principal id. The key owns its BSTR, so the test clears
    // it after the call.
    VARIANT key = Rights2Test::Text(u"#12");
    ASSERT_EQ(S_OK, principals->get_Item(key, &twelve));
    VariantClear(&key);
    ATL::CComPtr<ISSecurityItems> rights, again, limits, roles;
    ASSERT_EQ(S_OK, twelve->get_Rights(&rights));
    ASSERT_EQ(S_OK, twelve->get_Rights(&again));
    // Both collections are held at this moment, so a difference in address proves two objects and
    // cannot come from reused memory.
    EXPECT_NE(rights.p, again.p);  // a new collection each time, equal contents
    EXPECT_EQ(2, CountOf(rights));
    EXPECT_EQ(2, CountOf(again));
    EXPECT_EQ(1, ValueOf(Find(rights, 5, u"this", u"Doc")));
    ASSERT_EQ(S_OK, twelve->get_limits(&limits));
    // A principal without limits gives a collection that counts 0, not a null pointer or an error,
    // so callers can count it without a check.
    EXPECT_EQ(0, CountOf(limits));
    ASSERT_EQ(S_OK, twelve->get_Roles(&roles));
    EXPECT_EQ(1, CountOf(roles));
    EXPECT_TRUE(Find(roles, 2, u"", u""));
    BSTR name = SysAllocString(u"x");  // the getter writes over it
    // The getter stores null without freeing the old string, so the test keeps the first pointer
    // to free it afterwards.
    BSTR const before = name;
    EXPECT_EQ(S_OK, twelve->get_Name(&name));
    EXPECT_EQ(nullptr, name);
    SysFreeString(before);

    // a principal only in the roles list
    ATL::CComPtr<ISPrincipal2> nine;
    key = Rights2Test::Text(u"#9");
    ASSERT_EQ(S_OK, principals->get_Item(key, &nine));
    VariantClear(&key);
    ATL::CComPtr<ISSecurityItems> nineRights, nineLimits;
    ASSERT_EQ(S_OK, nine->get_Rights(&nineRights));
    ASSERT_EQ(S_OK, nine->get_limits(&nineLimits));
    EXPECT_EQ(0, CountOf(nineRights));
    EXPECT_EQ(0, CountOf(nineLimits));

    Reports r;
    ATL::CComPtr<ISPrincipal2> none;
    // 4 occurs in the input only as the id of a right, and no principal has it.
    key = Rights2Test::Text(u"#4");
    EXPECT_EQ(kEnumIndexSelectsNothing, principals->get_Item(key, &none));
    VariantClear(&key);
    // There are four principals, so 5 is the first position past the end.
    EXPECT_EQ(kEnumIndexSelectsNothing, principals->get_Item(Rights2Test::Long(5), &none));
    EXPECT_EQ(kEnumIndexSelectsNothing, principals->get_Item(MakeNull(), &none));  // no index type at all
    EXPECT_EQ(kEnumIndexSelectsNothing, principals->get_Item(MakeNullObject(), &none));
    EXPECT_FALSE(none);
    // Each of the four failed lookups reports once, whether the index was unknown, out of range or
    // of an unusable type.
    ASSERT_EQ(4u, r.reports.size());
    EXPECT_TRUE(IsEqualGUID(CLSID_Principals2, r.reports[0].clsid));
}

TEST_F(Rights2CollectionsTest, NullOutPointersAreRefusedAndNamed) {
    ATL::CComPtr<ISSecurityItems> items = ItemsFromEntries({{5, 7, u"Folder", u"this", 1}});
    ATL::CComPtr<ISSecurityItem> item = Find(items, 5, u"this", u"Folder");
    ATL::CComObject<CEnumRoleInfos>* p = nullptr;
    ATL::CComPtr<ISRoleInfos> roles;
    ASSERT_EQ(S_OK, Rights2NewObject(kLocale, &p, roles));
    ASSERT_EQ(S_OK, p->FillFromRoleItems({{4, u"AR-one"}}, kLocale));
    ATL::CComPtr<ISRoleInfo> role;
    ASSERT_EQ(S_OK, roles->get_Item(4, &role));
    ATL::CComPtr<ISPrincipal2> principal;
    // The collection is a temporary that is released at the end of this statement. The principal
    // is held by its own reference and is used after that.
    ASSERT_EQ(
        S_OK,
        Principals({{5, 7, u"Folder", u"this", 1}}, {}, {})->get_Item(Rights2Test::Long(1), &principal));

    const struct {
        const char* text;
        std::function<HRESULT()> call;
    } cases[] = {
        {"Invalid pointer pId", [&] { return item->get_id(nullptr); }},
        {"Invalid pointer pScope", [&] { return item->get_Scope(nullptr); }},
        {"Invalid pointer pKind", [&] { return item->get_ApplicableKind(nullptr); }},
        {"Invalid pointer pValue", [&] { return item->get_Value(nullptr); }},
        {"Invalid pointer pId", [&] { return role->get_id(nullptr); }},
        {"Invalid pointer pCUID", [&] { return role->get_CUID(nullptr); }},
        {"Invalid pointer pId", [&] { return principal->get_id(nullptr); }},
        {"Invalid pointer pName", [&] { return principal->get_Name(nullptr); }},
        {"Invalid pointer rights", [&] { return principal->get_Rights(nullptr); }},
        {"Invalid pointer limits", [&] { return principal->get_limits(nullptr); }},
        {"Invalid pointer roles", [&] { return principal->get_Roles(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Rights2Test::AssertRecorder asserts;
        // Clears the thread's error object, so that one left by an earlier case cannot satisfy the
        // check after the call.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(E_POINTER, c.call());
        EXPECT_TRUE(asserts.Saw(c.text));
        EXPECT_TRUE(Rights2Test::TakeErrorObject().present);
    }
}

TEST_F(Rights2CollectionsTest, AScriptReadsTheCollectionsByName) {
    ATL::CComPtr<ISPrincipals2> principals =
        Principals({{5, 7, u"Folder", u"this", 1}, {6, 7, u"Folder", u"descendants", 0}}, {}, {});
    // The query through IDispatch gives null if the object does not support it, which the next
    // line checks before the script helper uses the pointer.
    ATL::CComQIPtr<IDispatch> dispatch(principals);
    ASSERT_TRUE(dispatch);
    Script s;
    ASSERT_EQ(S_OK, s.Get(dispatch, u"Count"));
    // Two rights of the same principal 7 make one principal, so the count is 1.
    EXPECT_EQ(1, s.Number());
    ASSERT_EQ(S_OK, s.Get(dispatch, u"item", {Rights2Test::Text(u"#7")}));
    ATL::CComPtr<IDispatch> principal = s.Object();
    ASSERT_TRUE(principal);
    // Rights fills a variable passed to it, so it is read with GetInto, whereas Count and Item
    // return their result and use Get.
    ASSERT_EQ(S_OK, s.GetInto(principal, u"Rights"));
    ATL::CComPtr<IDispatch> rights = s.Object();
    ASSERT_TRUE(rights);
    // The entry was stored with "descendants" and "Folder". The lookup with other capitals shows
    // that a script's arguments are matched without regard to case too.
    ASSERT_EQ(S_OK,
              s.Get(rights, u"Item",
                    {Rights2Test::Long(6), Rights2Test::Text(u"Descendants"), Rights2Test::Text(u"FOLDER")}));
    ATL::CComPtr<IDispatch> item = s.Object();
    ASSERT_TRUE(item);
    ASSERT_EQ(S_OK, s.Get(item, u"Value"));
    EXPECT_EQ(0, s.Number());
    ASSERT_EQ(S_OK, s.Get(item, u"id"));
    EXPECT_EQ(6, s.Number());
    // Through IDispatch a failing method gives DISP_E_EXCEPTION, and the method's own code travels
    // in the exception's scode, checked next.
    EXPECT_EQ(DISP_E_EXCEPTION,
              s.Get(rights, u"Item", {Rights2Test::Long(0), Rights2Test::Text(u""), Rights2Test::Text(u"")}));
    EXPECT_EQ(kEnumIndexSelectsNothing, s.scode);
    // a text where a number belongs
    EXPECT_EQ(
        DISP_E_TYPEMISMATCH,
        s.Get(rights, u"Item", {Rights2Test::Text(u"six"), Rights2Test::Text(u""), Rights2Test::Text(u"")}));
}

}  // namespace
