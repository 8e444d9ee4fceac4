// The Strings collection.
#include "string_enum.h"

#include <atomic>
#include <thread>

#include "session_test_support.h"

using Kestrel400::SWCharString;

namespace {
ISStringEnum* Make(const std::vector<SWCharString>& names) {
    ISStringEnum* e = nullptr;
    EXPECT_EQ(CreateStringEnum(&e, names, 1033), S_OK);
    return e;
}
std::u16string ItemText(ISStringEnum* e, VARIANT index) {
    BSTR text = nullptr;
    if (FAILED(e->get_Item(index, &text))) return u"<failed>";
    std::u16string s = text ? std::u16string(text) : u"";
    SysFreeString(text);
    return s;
}
// Every name the enumerator yields, in order.
std::vector<std::u16string> Walk(IUnknown* unknown) {
    IEnumVARIANT* e = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    std::vector<std::u16string> names;
    VARIANT v;
    VariantInit(&v);
    while (e->Next(1, &v, nullptr) == S_OK) {
        EXPECT_EQ(v.vt, VT_BSTR);
        names.push_back(v.bstrVal ? v.bstrVal : u"");
        VariantClear(&v);
    }
    e->Release();
    return names;
}
}  // namespace

TEST(StringEnum, ItemByPositionOnly) {
    ISStringEnum* e = Make({u"one", u"two", u"three"});
    ReportRecorder recorder;
    VARIANT two = MakeText(u"2");
    VARIANT name = MakeText(u"two");
    VARIANT null = MakeNull();
    VARIANT nullObject = MakeNullObject();
    EXPECT_EQ(ItemText(e, MakeI4(1)), u"one");
    EXPECT_EQ(ItemText(e, MakeI4(3)), u"three");
    EXPECT_EQ(ItemText(e, MakeR8(2.0)), u"two");
    EXPECT_EQ(ItemText(e, two), u"two");
    EXPECT_TRUE(recorder.reports.empty());

    const struct {
        VARIANT index;
        const char16_t* parameter;
    } failures[] = {{MakeI4(0), u"0"}, {MakeI4(4), u"4"}, {MakeI4(-1), u"-1"},
                    {name, u"two"},    {null, nullptr},   {nullObject, nullptr}};
    for (const auto& f : failures) {
        recorder.reports.clear();
        BSTR text = nullptr;
        EXPECT_EQ(e->get_Item(f.index, &text), kEnumIndexSelectsNothing);
        ASSERT_EQ(recorder.reports.size(), 1u);
        EXPECT_EQ(recorder.reports[0].messageId, 42208u);
        EXPECT_TRUE(IsEqualGUID(recorder.reports[0].clsid, CLSID_Strings));
        if (f.parameter) {
            ASSERT_EQ(recorder.reports[0].params.GetSize(), 1);
            EXPECT_EQ(recorder.reports[0].params[0], f.parameter);
        } else {
            EXPECT_EQ(recorder.reports[0].params.GetSize(), 0);
        }
    }
    VariantClear(&two);
    VariantClear(&name);
    EXPECT_EQ(e->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(e->get_Item(MakeI4(1), nullptr), E_POINTER);
    EXPECT_EQ(e->_NewEnum(nullptr), E_POINTER);
    e->Release();
}

TEST(StringEnum, AddAndEnumeratorsThatOutliveTheCollection) {
    ISStringEnum* e = Make({});
    LONG count = -1;
    ASSERT_EQ(e->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    IUnknown* empty = nullptr;
    ASSERT_EQ(e->_NewEnum(&empty), S_OK);
    EXPECT_TRUE(Walk(empty).empty());
    empty->Release();

    BSTR b = SysAllocString(u"alpha");
    ASSERT_EQ(e->Add(b), S_OK);
    SysFreeString(b);
    ASSERT_EQ(e->Add(nullptr), S_OK);  // the empty string
    ASSERT_EQ(e->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ItemText(e, MakeI4(2)), u"");

    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(e->_NewEnum(&first), S_OK);
    ASSERT_EQ(e->_NewEnum(&second), S_OK);
    e->Release();  // the enumerators keep what they walk
    EXPECT_EQ(Walk(first), (std::vector<std::u16string>{u"alpha", u""}));
    EXPECT_EQ(Walk(second), (std::vector<std::u16string>{u"alpha", u""}));
    first->Release();
    second->Release();
}

TEST(StringEnum, ConcurrentAddAndEnumeration) {
    ISStringEnum* e = Make({u"seed"});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            BSTR b = SysAllocString(u"name");
            e->Add(b);
            SysFreeString(b);
        }
        done = true;
    });
    // Each enumerator walks a consistent snapshot: the seed, then names only,
    // never fewer than it held when it was made.
    size_t last = 0;
    while (!done) {
        IUnknown* unknown = nullptr;
        ASSERT_EQ(e->_NewEnum(&unknown), S_OK);
        const std::vector<std::u16string> names = Walk(unknown);
        unknown->Release();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0], u"seed");
        for (size_t i = 1; i < names.size(); ++i) ASSERT_EQ(names[i], u"name");
        EXPECT_GE(names.size(), last);
        last = names.size();
        LONG count = 0;
        e->get_Count(&count);
        EXPECT_GE(static_cast<size_t>(count), last);
    }
    writer.join();
    LONG count = 0;
    ASSERT_EQ(e->get_Count(&count), S_OK);
    EXPECT_EQ(count, 20001);
    e->Release();
}

namespace {
HRESULT FailingMarshaler(IUnknown*, IUnknown** out) {
    *out = nullptr;
    return E_OUTOFMEMORY;
}
}  // namespace

TEST(StringEnum, FailedCreationIsReported) {
    ReportRecorder recorder;
    const SComMarshalerFactory previous = SComSetMarshalerFactory(&FailingMarshaler);
    ISStringEnum* e = reinterpret_cast<ISStringEnum*>(0x1);  // left untouched
    EXPECT_EQ(CreateStringEnum(&e, {u"a"}, 1033), E_OUTOFMEMORY);
    SComSetMarshalerFactory(previous);
    EXPECT_EQ(e, reinterpret_cast<ISStringEnum*>(0x1));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].messageId, 50032u);
    EXPECT_EQ(recorder.reports[0].params.GetSize(), 0);
    EXPECT_TRUE(IsEqualGUID(recorder.reports[0].clsid, CLSID_Strings));
}
