// The list of locale identifiers over the value collection template.
#include "com_lsids.h"
#include "session_test_support.h"

namespace {
struct Lsids {
    explicit Lsids(const std::vector<LONG>& values) {
        EXPECT_EQ(SComCreateObject(&object), S_OK);
        object->m_ObjectLocale = 1033;
        for (LONG v : values) EXPECT_EQ(object->Add(v), S_OK);
        EXPECT_EQ(object->QueryInterface(IID_ISLsids, reinterpret_cast<void**>(&list)), S_OK);
    }
    ~Lsids() { list->Release(); }
    ATL::CComObject<COMLsids>* object = nullptr;
    ISLsids* list = nullptr;
};
}  // namespace

TEST(Lsids, ItemByPositionIdKeyOrNothing) {
    Lsids l({1031, 1033, 1036, 1033});
    LONG value = 0;
    VARIANT missing;
    VariantInit(&missing);
    VARIANT null = MakeNull();
    VARIANT nullObject = MakeNullObject();
    VARIANT idKey = MakeText(u"#1036");
    VARIANT twiceAdded = MakeText(u"#1033");
    VARIANT digits = MakeText(u"2");
    VARIANT unknownKey = MakeText(u"#2052");
    const struct {
        const char* what;
        VARIANT index;
        LONG value;  // 0: selects nothing
        const char16_t* parameter;
    } cases[] = {
        {"position", MakeI4(2), 1033, nullptr},
        {"double", MakeR8(3.0), 1036, nullptr},
        {"missing", missing, 1031, nullptr},
        {"id key", idKey, 1036, nullptr},
        {"id key of a value added twice: the later", twiceAdded, 1033, nullptr},
        {"digits are no position", digits, 0, u"2"},
        {"unknown id key", unknownKey, 0, u"#2052"},
        {"zero", MakeI4(0), 0, u"0"},
        {"past the end", MakeI4(5), 0, u"5"},
        {"null", null, 0, nullptr},
        {"null object", nullObject, 0, nullptr},
        {"out of range double", MakeR8(1e12), 0, nullptr},
    };
    for (const auto& c : cases) {
        ReportRecorder recorder;
        value = 0;
        const HRESULT hr = l.list->get_Item(c.index, &value);
        if (c.value) {
            EXPECT_EQ(hr, S_OK) << c.what;
            EXPECT_EQ(value, c.value) << c.what;
            continue;
        }
        EXPECT_EQ(hr, kEnumIndexSelectsNothing) << c.what;
        ASSERT_EQ(recorder.reports.size(), 1u) << c.what;
        EXPECT_EQ(recorder.reports[0].messageId, 42208u);
        EXPECT_TRUE(IsEqualGUID(recorder.reports[0].clsid, CLSID_Lsids));
        EXPECT_TRUE(IsEqualGUID(recorder.reports[0].iid, IID_ISLsids));
        if (c.parameter) {
            ASSERT_EQ(recorder.reports[0].params.GetSize(), 1) << c.what;
            EXPECT_EQ(recorder.reports[0].params[0], c.parameter) << c.what;
        } else if (c.index.vt != VT_R8) {
            EXPECT_EQ(recorder.reports[0].params.GetSize(), 0) << c.what;
        }
    }
    for (VARIANT* v : {&idKey, &twiceAdded, &digits, &unknownKey}) VariantClear(v);
}

TEST(Lsids, EnumeratorCloneAndNewEnum) {
    Lsids l({1031, 1033, 1036});
    LONG values[4] = {};
    LONG fetched = 0;
    ASSERT_EQ(l.list->Next(2, values, &fetched), S_OK);
    EXPECT_EQ(values[0], 1031);
    EXPECT_EQ(values[1], 1033);

    ISLsids* clone = nullptr;
    ASSERT_EQ(l.list->Clone(&clone), S_OK);
    ASSERT_EQ(clone->Next(3, values, &fetched), S_FALSE);  // starts at the source's position
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(values[0], 1036);
    LONG count = 0;
    ASSERT_EQ(clone->get_Count(&count), S_OK);
    EXPECT_EQ(count, 3);
    VARIANT key = MakeText(u"#1033");
    LONG value = 0;
    ASSERT_EQ(clone->get_Item(key, &value), S_OK);
    EXPECT_EQ(value, 1033);
    VariantClear(&key);
    clone->Release();

    ASSERT_EQ(l.list->Next(1, values, nullptr), S_OK);  // the source moved on its own
    EXPECT_EQ(values[0], 1036);
    EXPECT_EQ(l.list->Skip(1), S_FALSE);
    EXPECT_EQ(l.list->Reset(), S_OK);
    EXPECT_EQ(l.list->Skip(3), S_OK);
    EXPECT_EQ(l.list->Next(2, values, nullptr), E_POINTER);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(l.list->_NewEnum(&unknown), S_OK);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    unknown->Release();
    VARIANT items[3];
    ULONG got = 0;
    ASSERT_EQ(e->Next(3, items, &got), S_OK);
    ASSERT_EQ(got, 3u);
    for (VARIANT& v : items) EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(items[0].lVal, 1031);
    e->Release();
}

TEST(Lsids, EmptyList) {
    Lsids l({});
    ReportRecorder recorder;
    VARIANT missing;
    VariantInit(&missing);
    LONG value = 0;
    EXPECT_EQ(l.list->get_Item(missing, &value), kEnumIndexSelectsNothing);
    ASSERT_EQ(recorder.reports.size(), 1u);
    ASSERT_EQ(recorder.reports[0].params.GetSize(), 1);
    EXPECT_EQ(recorder.reports[0].params[0], u"1");
    LONG fetched = 7;
    EXPECT_EQ(l.list->Next(1, &value, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0);
}
