// The system information collection over a system-information text: the
// elements in the bag's order with the product's two, lookups by position,
// by name (any letter case) and by element object, indexes that select
// nothing, texts that give an empty collection, and all of it through
// IDispatch by name as a script reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_object_test_support.h"
#include "com_system_info.h"
#include "kestrel/sresmanager.h"
#include "plxhelper/wire_object.h"
#include "session_test_support.h"

namespace {

using ComTest::Arg;
using ComTest::Text;
using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;

constexpr HRESULT kSelectsNothing = static_cast<HRESULT>(0x80042A37u);

// An outer bag whose system-information property holds inner's text.
SWCharString SystemInfoText(const CPropWireObject& inner) {
    CPropWireObject outer;
    outer.SetProperty(240, u"@orchard");  // outside the system information
    outer.SetProperty(248, inner.MakeURLW());
    return outer.MakeURLW();
}

SWCharString ProductText() {
    CPropWireObject inner;
    inner.SetProperty(240, u"@orchard");
    inner.SetProperty(252, int32_t(1234));
    inner.SetProperty(306, u"on the CMS");
    return SystemInfoText(inner);
}

struct Element {
    std::u16string name;
    VARTYPE vt;
    std::u16string text;  // the value as text
};

Element Read(ISSystemInfoProperty* element) {
    Element e;
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, element->get_Name(&name));
    e.name = Text(name);
    SysFreeString(name);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(S_OK, element->get_Value(&value));
    e.vt = value.vt;
    VARIANT text;
    VariantInit(&text);
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))) e.text = Text(text.bstrVal);
    VariantClear(&text);
    VariantClear(&value);
    return e;
}

class SystemInfoTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(S_OK, CreateSystemInfoProperties(ProductText(), 1033, &m_info)); }
    void TearDown() override {
        if (m_info) m_info->Release();
        SetErrorInfo(0, nullptr);
    }
    ISSystemInfoProperty* Item(VARIANT index, HRESULT expected = S_OK) {
        ISSystemInfoProperty* element = nullptr;
        EXPECT_EQ(expected, m_info->get_Item(index, &element));
        VariantClear(&index);
        return element;
    }
    ISSystemInfoProperties* m_info = nullptr;
};

TEST_F(SystemInfoTest, TheElementsComeInTheBagsOrderWithTheProductsTwo) {
    LONG count = 0;
    ASSERT_EQ(S_OK, m_info->get_Count(&count));
    ASSERT_EQ(4, count);
    const std::u16string product(Kestrel400::SResManager::LoadStringW(1234, 0).c_str());
    const Element expected[] = {{u"SI_CLUSTER_NAME", VT_BSTR, u"@orchard"},
                                {u"SI_PRODUCT_ID", VT_I4, u"1234"},
                                {u"SI_PRODUCT", VT_BSTR, product},
                                {u"SI_OPTIONS_REPORT_LOCATION_ON_APS", VT_BSTR, u"on the CMS"}};
    for (LONG i = 1; i <= count; ++i) {
        ISSystemInfoProperty* element = Item(Arg(i));
        ASSERT_NE(nullptr, element);
        const Element e = Read(element);
        EXPECT_EQ(expected[i - 1].name, e.name) << i;
        EXPECT_EQ(expected[i - 1].vt, e.vt) << i;
        EXPECT_EQ(expected[i - 1].text, e.text) << i;
        element->Release();
    }
}

TEST_F(SystemInfoTest, ItemsByNameByElementObjectAndIndexesThatSelectNothing) {
    ISSystemInfoProperty* byName = Item(Arg(u"si_product_id"));
    ASSERT_NE(nullptr, byName);
    EXPECT_EQ(VT_I4, Read(byName).vt);
    ISSystemInfoProperty* byPosition = Item(Arg(2));
    EXPECT_EQ(byName, byPosition);
    byPosition->Release();

    // An element of another collection stands for its name.
    ISSystemInfoProperties* other = nullptr;
    ASSERT_EQ(S_OK, CreateSystemInfoProperties(ProductText(), 1033, &other));
    VARIANT name = Arg(u"SI_PRODUCT_ID");
    ISSystemInfoProperty* theirs = nullptr;
    ASSERT_EQ(S_OK, other->get_Item(name, &theirs));
    VariantClear(&name);
    EXPECT_NE(byName, theirs);
    VARIANT foreign;
    VariantInit(&foreign);
    foreign.vt = VT_DISPATCH;
    foreign.pdispVal = theirs;  // Item clears it, and so releases theirs
    ISSystemInfoProperty* mapped = Item(foreign);
    EXPECT_EQ(byName, mapped);
    mapped->Release();
    other->Release();
    byName->Release();

    struct Case {
        const char* what;
        VARIANT index;
    } cases[] = {{"position 0", Arg(0)},
                 {"past the end", Arg(5)},
                 {"no such name", Arg(u"SI_NOTHING")},
                 {"a null object", MakeNullObject()},
                 {"a number of no usable type", MakeR8(1e12)}};
    for (Case& c : cases) {
        ReportRecorder recorder;
        EXPECT_EQ(nullptr, Item(c.index, kSelectsNothing)) << c.what;
        ASSERT_EQ(1u, recorder.reports.size()) << c.what;
        EXPECT_EQ(42208u, recorder.reports[0].messageId) << c.what;
    }
    ISSystemInfoProperty* element = nullptr;
    EXPECT_EQ(E_POINTER, m_info->get_Item(Arg(1), nullptr));
    ASSERT_EQ(S_OK, m_info->get_Item(Arg(1), &element));
    EXPECT_EQ(E_POINTER, element->get_Name(nullptr));
    EXPECT_EQ(E_POINTER, element->get_Value(nullptr));
    element->Release();
}

TEST_F(SystemInfoTest, ThroughIDispatchByName) {
    VARIANT count;
    VariantInit(&count);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_info, u"Count", DISPATCH_PROPERTYGET, {}, &count));
    EXPECT_EQ(4, count.lVal);
    VARIANT item;
    VariantInit(&item);
    ASSERT_EQ(S_OK, ComTest::Invoke(m_info, u"Item", DISPATCH_PROPERTYGET, {Arg(u"SI_PRODUCT_ID")}, &item));
    ASSERT_EQ(VT_DISPATCH, item.vt);
    VARIANT value, name;
    VariantInit(&value);
    VariantInit(&name);
    ASSERT_EQ(S_OK, ComTest::Invoke(item.pdispVal, u"Value", DISPATCH_PROPERTYGET, {}, &value));
    EXPECT_EQ(VT_I4, value.vt);
    EXPECT_EQ(1234, value.lVal);
    ASSERT_EQ(S_OK, ComTest::Invoke(item.pdispVal, u"Name", DISPATCH_PROPERTYGET, {}, &name));
    EXPECT_EQ(u"SI_PRODUCT_ID", Text(name.bstrVal));
    VariantClear(&name);
    // A member the interface does not have.
    EXPECT_EQ(DISP_E_UNKNOWNNAME, ComTest::Invoke(item.pdispVal, u"Size", DISPATCH_PROPERTYGET, {}, &name));
    VariantClear(&item);

    ComTest::DispatchError error;
    EXPECT_EQ(DISP_E_EXCEPTION, ComTest::Invoke(m_info, u"Item", DISPATCH_PROPERTYGET, {Arg(9)}, &item, &error));
    EXPECT_EQ(kSelectsNothing, error.scode);
    EXPECT_EQ(VT_EMPTY, item.vt);
}

TEST(SystemInfoTexts, NoSystemInformationGivesAnEmptyCollection) {
    CPropWireObject without;
    without.SetProperty(240, u"@orchard");
    const SWCharString texts[] = {SWCharString(), without.MakeURLW(), SWCharString(u"not a bag at all{{{"),
                                  SystemInfoText(CPropWireObject())};
    for (const SWCharString& text : texts) {
        ISSystemInfoProperties* info = nullptr;
        ASSERT_EQ(S_OK, CreateSystemInfoProperties(text, 1033, &info)) << text.toUTF8();
        LONG count = -1;
        EXPECT_EQ(S_OK, info->get_Count(&count));
        EXPECT_EQ(0, count) << text.toUTF8();
        info->Release();
    }
}

}  // namespace
