// The collection template over element objects: index resolution, the
// enumerator methods, Clone and _NewEnum.
#include <cstdint>

#include "enum_test_collection.h"
#include "test_object.h"

namespace {

// The builders below return a VARIANT by value; the caller owns whatever it holds. For a plain
// number there is nothing to free, so these can be passed straight into a call.
VARIANT I4(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}
VARIANT R8(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}
// The variant owns a freshly allocated BSTR, so each result needs one VariantClear, or the string
// leaks.
VARIANT Text(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}
// Adds a reference for the variant to own, which VariantClear later gives back; the caller's own
// reference stays with the caller. Writing punkVal also serves VT_DISPATCH, because both pointers
// share the union's storage and an IDispatch pointer is usable as an IUnknown pointer. A null p
// keeps the type tag with a null pointer, which is how the null object rows are made.
VARIANT Object(IUnknown* p, VARTYPE vt = VT_DISPATCH) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.punkVal = p;
    if (p) p->AddRef();
    return v;
}

// Compares the module lock count before and after each test. TearDown runs once the test body's
// locals are destroyed, so a TestCollection has already given up its reference by then, and a
// differing count points to an object that outlived its test. CTestNamed does not touch this
// count; its references are checked through Refs() instead.
class EnumImpl : public ::testing::Test {
  protected:
    void SetUp() override { m_locks = g_TestModule.GetLockCount(); }
    void TearDown() override { EXPECT_EQ(g_TestModule.GetLockCount(), m_locks); }
    LONG m_locks = 0;
};

}  // namespace

// Runs one table of index forms through get_Item. A row either selects an element of c by name, or
// selects nothing and must then produce exactly one report. The id keys come from TestCollection:
// 17, 18 and 19 for Alpha, Beta and Gamma, so "#18" is Beta and "#99" is unknown.
TEST_F(EnumImpl, ItemResolution) {
    TestCollection c({u"Alpha", u"Beta", u"Gamma"});
    c.object->AddNameKey(0, u"3");  // a name key made of digits goes before the position

    ITestElem* beta = nullptr;
    ASSERT_EQ(c.coll->get_Item(I4(2), &beta), S_OK);
    // A second collection supplies elements that c does not hold. Its Beta has the same name as
    // one in c but is another object, and the table expects it to select nothing: an element
    // passed as an index counts by identity, not by name.
    TestCollection other({u"Delta", u"Beta"});
    ITestElem* foreignDelta = nullptr;
    ITestElem* foreignBeta = nullptr;
    ASSERT_EQ(other.coll->get_Item(I4(1), &foreignDelta), S_OK);
    ASSERT_EQ(other.coll->get_Item(I4(2), &foreignBeta), S_OK);
    CTestNamed* plain = new CTestNamed(u"gamma", false);  // no element: found through its default value

    // The two by-reference variants point at locals, which have to outlive the loop. They do not
    // own their targets, so clearing them frees nothing and gamma needs a VariantClear of its own.
    LONG two = 2;
    VARIANT byRefI4;
    VariantInit(&byRefI4);
    byRefI4.vt = VT_BYREF | VT_I4;
    byRefI4.plVal = &two;
    VARIANT gamma = Text(u"gamma");
    VARIANT byRefVariant;
    VariantInit(&byRefVariant);
    byRefVariant.vt = VT_BYREF | VT_VARIANT;
    byRefVariant.pvarVal = &gamma;
    VARIANT missing;
    VariantInit(&missing);
    // This pair is how Automation passes an optional argument that was left out. The table expects
    // it to act like an empty variant and select the first element.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    VARIANT empty;
    VariantInit(&empty);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;

    // The rows own the strings and object references in their index until the clearing loop after
    // the checks. For a row that selects nothing, a null parameter means that the report carries
    // no parameter at all, as with null objects and VT_NULL.
    const struct {
        const char* what;
        VARIANT index;
        const char* element;        // null: selects nothing
        const char16_t* parameter;  // the message's parameter; null: none
    } cases[] = {
        {"first position", I4(1), "Alpha", nullptr},
        {"last position", I4(3), "Gamma", nullptr},
        {"double", R8(2.0), "Beta", nullptr},
        {"digits without a key", Text(u"2"), "Beta", nullptr},
        {"digits that are a key", Text(u"3"), "Alpha", nullptr},
        {"name", Text(u"Beta"), "Beta", nullptr},
        {"name in capitals", Text(u"GAMMA"), "Gamma", nullptr},
        {"name in small letters", Text(u"alpha"), "Alpha", nullptr},
        {"id key", Text(u"#18"), "Beta", nullptr},
        {"by reference", byRefI4, "Beta", nullptr},
        {"by reference to a variant", byRefVariant, "Gamma", nullptr},
        {"missing", missing, "Alpha", nullptr},
        {"empty", empty, "Alpha", nullptr},
        {"own element", Object(beta), "Beta", nullptr},
        {"own element as IUnknown", Object(beta, VT_UNKNOWN), "Beta", nullptr},
        {"object with a default value", Object(static_cast<ITestElem*>(plain)), "Gamma", nullptr},
        {"foreign element", Object(foreignDelta), nullptr, u"Delta"},
        {"foreign element of an equal name", Object(foreignBeta), nullptr, u"Beta"},
        {"null object", Object(nullptr), nullptr, nullptr},
        {"null unknown", Object(nullptr, VT_UNKNOWN), nullptr, nullptr},
        {"zero", I4(0), nullptr, u"0"},
        {"minus one", I4(-1), nullptr, u"-1"},
        {"count plus one", I4(4), nullptr, u"4"},
        {"unknown id key", Text(u"#99"), nullptr, u"#99"},
        {"text", Text(u"Omega"), nullptr, u"Omega"},
        {"digits out of range", Text(u"0"), nullptr, u"0"},
        {"double out of range", R8(1e20), nullptr, u"1E+20"},
        {"null", null, nullptr, nullptr},
    };
    for (const auto& tc : cases) {
        // A new recorder for each row makes the count of one report apply to this call alone.
        ReportRecorder recorder;
        VARIANT before;
        VariantInit(&before);
        // The copy has its own string or reference, so it still shows the original value if
        // get_Item were to convert the index in place.
        VariantCopy(&before, &tc.index);
        ITestElem* element = nullptr;
        const HRESULT hr = c.coll->get_Item(tc.index, &element);
        if (tc.element) {
            EXPECT_EQ(hr, S_OK) << tc.what;
            EXPECT_EQ(NameOf(element), tc.element) << tc.what;
            EXPECT_TRUE(recorder.reports.empty()) << tc.what;
        } else {
            // A failed lookup must return this code and leave the out-pointer null; the message
            // names the collection's class and interface.
            EXPECT_EQ(hr, kEnumIndexSelectsNothing) << tc.what;
            EXPECT_EQ(element, nullptr) << tc.what;
            ASSERT_EQ(recorder.reports.size(), 1u) << tc.what;
            const SEnumErrorReport& r = recorder.reports[0];
            EXPECT_EQ(r.messageId, 42208u) << tc.what;
            EXPECT_TRUE(IsEqualGUID(r.clsid, CLSID_TestColl) && IsEqualGUID(r.iid, IID_ITestColl)) << tc.what;
            if (tc.parameter) {
                ASSERT_EQ(r.params.GetSize(), 1) << tc.what;
                // The exact spelling of a converted double is not pinned down here. 1e20 lies far
                // beyond the LONG range, and its report only has to carry some text; the other
                // rows compare the parameter exactly.
                if (std::u16string(tc.parameter) == u"1E+20")
                    EXPECT_FALSE(r.params[0].isEmpty()) << tc.what;
                else
                    EXPECT_EQ(r.params[0], tc.parameter) << tc.what;
            } else {
                EXPECT_EQ(r.params.GetSize(), 0) << tc.what;
            }
        }
        // The caller's index is left as it was.
        EXPECT_EQ(tc.index.vt, before.vt) << tc.what;
        // The text is compared rather than the pointers, since VariantCopy allocated a second
        // BSTR.
        if (tc.index.vt == VT_BSTR) {
            EXPECT_EQ(std::u16string(tc.index.bstrVal), std::u16string(before.bstrVal));
        }
        if (element) element->Release();
        VariantClear(&before);
    }
    // Gives back what Text and Object put into the rows. The cast is needed because the table is
    // const while VariantClear writes to its argument.
    for (const auto& tc : cases) VariantClear(const_cast<VARIANT*>(&tc.index));
    VariantClear(&gamma);
    // Neither the lookup nor the clearing may have written through the by-reference index.
    EXPECT_EQ(two, 2);
    beta->Release();
    foreignDelta->Release();
    foreignBeta->Release();
    plain->Release();
}

// Covers a collection without elements, then a name key that is added twice.
TEST_F(EnumImpl, EmptyCollectionAndRegisteringAKeyAgain) {
    TestCollection empty({});
    ReportRecorder recorder;
    // Starting from -1 shows that the calls really write their results, since 0 is the expected
    // answer for both count and fetched.
    LONG count = -1;
    ASSERT_EQ(empty.coll->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    ITestElem* element = nullptr;
    LONG fetched = -1;
    EXPECT_EQ(empty.coll->Next(1, &element, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0);
    VARIANT missing;
    VariantInit(&missing);
    // An index left empty stands for position 1, which does not exist here, so the report names
    // "1" although the caller passed no number.
    EXPECT_EQ(empty.coll->get_Item(missing, &element), kEnumIndexSelectsNothing);
    ASSERT_EQ(recorder.reports.size(), 1u);
    ASSERT_EQ(recorder.reports[0].params.GetSize(), 1);
    EXPECT_EQ(recorder.reports[0].params[0], u"1");

    TestCollection c({u"One", u"Two"});
    c.object->AddNameKey(0, u"Key");
    c.object->AddNameKey(1, u"KEY");  // every spelling now selects the second
    for (const char16_t* spelling : {u"key", u"Key", u"KEY"}) {
        VARIANT v = Text(spelling);
        ASSERT_EQ(c.coll->get_Item(v, &element), S_OK);
        EXPECT_EQ(NameOf(element), "Two");
        element->Release();
        VariantClear(&v);
    }
    // FindKey answers a zero-based index, unlike the one-based positions of get_Item: id 17
    // belongs to the first element and gives 0. An unknown key gives -1.
    EXPECT_EQ(c.object->FindKey(u"#17"), 0);
    EXPECT_EQ(c.object->FindKey(u"nothing"), -1);
}

// Walks a collection of three with different counts, then checks the null arguments. Each element
// handed out carries a reference that the test has to release.
TEST_F(EnumImpl, NextHandsOutWhatRemains) {
    TestCollection c({u"A", u"B", u"C"});
    ITestElem* out[4] = {};
    LONG fetched = -1;
    ASSERT_EQ(c.coll->Next(1, out, nullptr), S_OK);  // count 1 needs no fetched pointer
    EXPECT_EQ(NameOf(out[0]), "A");
    out[0]->Release();
    // One element is already taken, so a request for three gets B and C: S_FALSE, two fetched, and
    // the third slot stays null.
    ASSERT_EQ(c.coll->Next(3, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2);
    EXPECT_EQ(NameOf(out[0]) + NameOf(out[1]), "BC");
    EXPECT_EQ(out[2], nullptr);
    out[0]->Release();
    out[1]->Release();
    // The released pointers are dropped so that no later step can use them by mistake.
    out[0] = out[1] = nullptr;
    ASSERT_EQ(c.coll->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0);
    // Asking for nothing succeeds even at the end, because the zero elements requested were all
    // delivered.
    ASSERT_EQ(c.coll->Next(0, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 0);

    // The recorder starts only here, so the counts below cover just the calls with bad arguments.
    ReportRecorder recorder;
    // With a count above 1 the caller could not tell how many slots were filled, so a null fetched
    // is refused, and this refusal is reported with a message.
    EXPECT_EQ(c.coll->Next(2, out, nullptr), E_POINTER);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].messageId, 42505u);
    EXPECT_EQ(c.coll->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(c.coll->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(c.coll->get_Item(I4(1), nullptr), E_POINTER);
    EXPECT_EQ(c.coll->Clone(nullptr), E_POINTER);
    EXPECT_EQ(c.coll->_NewEnum(nullptr), E_POINTER);
    EXPECT_EQ(recorder.reports.size(), 1u);  // the null out-pointers report nothing
    // One assertion for each of the five calls with a null out-pointer.
    EXPECT_EQ(recorder.asserts.size(), 5u);
}

// Each row moves to a start position, skips, and reads the next element to see where the cursor
// ended. From 1, skipping 2 of the remaining 2 lands exactly on the end and is S_OK; skipping 3
// also stops there but gives S_FALSE. Negative counts, down to the smallest LONG, give S_FALSE and
// leave the cursor at the end rather than moving it back.
TEST_F(EnumImpl, SkipStopsAtTheEnd) {
    TestCollection c({u"A", u"B", u"C"});
    const struct {
        LONG from, count;
        HRESULT hr;
        const char* next;  // what Next hands out afterwards
    } cases[] = {
        {0, 0, S_OK, "A"},         {0, 2, S_OK, "C"},          {1, 2, S_OK, "<null>"},
        {1, 3, S_FALSE, "<null>"}, {0, -1, S_FALSE, "<null>"}, {0, INT32_MIN, S_FALSE, "<null>"},
        {3, 1, S_FALSE, "<null>"},
    };
    for (const auto& tc : cases) {
        // The rows share one collection, so each has to start from the first element again.
        c.coll->Reset();
        if (tc.from) {
            ASSERT_EQ(c.coll->Skip(tc.from), S_OK);
        }
        EXPECT_EQ(c.coll->Skip(tc.count), tc.hr) << tc.from << " " << tc.count;
        ITestElem* next = nullptr;
        LONG fetched = 0;
        // The result is not checked: at the end next stays null, and NameOf turns that into the
        // "<null>" of the table.
        c.coll->Next(1, &next, &fetched);
        EXPECT_EQ(NameOf(next), tc.next) << tc.from << " " << tc.count;
        if (next) next->Release();
    }
}

TEST_F(EnumImpl, CloneHasItsOwnCursorAndTheSameKeys) {
    TestCollection c({u"A", u"B", u"C", u"D"});
    // Differs from the 1033 that TestCollection sets, so finding it in the clone proves that it
    // was copied.
    c.object->m_ObjectLocale = 1036;
    ITestElem* out[2] = {};
    LONG fetched = 0;
    // Moves the cursor past A and B, so that C is next for the source and for the clone.
    ASSERT_EQ(c.coll->Next(2, out, &fetched), S_OK);
    out[0]->Release();
    out[1]->Release();

    ITestColl* clone = nullptr;
    ASSERT_EQ(c.coll->Clone(&clone), S_OK);
    ITestElem* next = nullptr;
    ASSERT_EQ(clone->Next(1, &next, &fetched), S_OK);
    EXPECT_EQ(NameOf(next), "C");  // the clone starts where its source stood
    next->Release();
    ASSERT_EQ(clone->Next(1, &next, &fetched), S_OK);
    EXPECT_EQ(NameOf(next), "D");
    next->Release();
    ASSERT_EQ(c.coll->Next(1, &next, &fetched), S_OK);
    EXPECT_EQ(NameOf(next), "C");  // the source did not move
    next->Release();

    VARIANT key = Text(u"#18");
    ASSERT_EQ(clone->get_Item(key, &next), S_OK);
    EXPECT_EQ(NameOf(next), "B");
    ITestElem* same = nullptr;
    ASSERT_EQ(c.coll->get_Item(key, &same), S_OK);
    EXPECT_EQ(same, next);  // both share the element objects
    same->Release();
    next->Release();
    VariantClear(&key);
    // The cast relies on Clone creating an object of the collection's own class.
    EXPECT_EQ(static_cast<CTestColl*>(clone)->m_ObjectLocale, 1036u);
    clone->Release();
}

// The enumerator is declared outside the block so that it outlives the collection and can be read
// afterwards.
TEST_F(EnumImpl, NewEnumIsIndependentOfTheCollection) {
    IEnumVARIANT* enumerator = nullptr;
    {
        TestCollection c({u"A", u"B", u"C"});
        ITestElem* out[2] = {};
        LONG fetched = 0;
        ASSERT_EQ(c.coll->Next(2, out, &fetched), S_OK);
        out[0]->Release();
        out[1]->Release();
        IUnknown* unknown = nullptr;
        ASSERT_EQ(c.coll->_NewEnum(&unknown), S_OK);
        ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator)), S_OK);
        unknown->Release();
        // Making and releasing a second enumerator must not disturb the first, which is still
        // held.
        IUnknown* second = nullptr;
        ASSERT_EQ(c.coll->_NewEnum(&second), S_OK);
        second->Release();
    }  // the collection is gone; the enumerator holds its own copies
    VARIANT items[4];
    for (VARIANT& v : items) VariantInit(&v);
    ULONG fetched = 0;
    // Four are requested and three exist, so the call gives S_FALSE with three fetched. The fourth
    // slot keeps its VT_EMPTY state.
    ASSERT_EQ(enumerator->Next(4, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    std::string names;
    for (ULONG i = 0; i < fetched; ++i) {
        ASSERT_EQ(items[i].vt, VT_DISPATCH);
        ITestElem* element = nullptr;
        ASSERT_EQ(items[i].pdispVal->QueryInterface(IID_ITestElem, reinterpret_cast<void**>(&element)), S_OK);
        names += NameOf(element);
        element->Release();
        // Releases the reference the enumerator placed in the slot; the pointer from
        // QueryInterface was a separate one, released above.
        VariantClear(&items[i]);
    }
    EXPECT_EQ(names, "ABC");  // from the first, whatever the collection's cursor
    enumerator->Release();
}

namespace {
// A collection whose hook turns a foreign element into its name, as the
// system-information collection does.
class CNamedColl : public IEnumImpl<CNamedColl, ITestColl, ITestElem, &CLSID_TestColl, &IID_ITestColl,
                                    &LIBID_TestEnumLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CNamedColl)
    COM_INTERFACE_ENTRY(ITestColl)
    COM_INTERFACE_ENTRY2(IDispatch, ITestColl)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    HRESULT GetIndexFromElementObject(ITestElem*& element, VARIANT& varIndex) override {
        // The name is read before varIndex is touched, so a failure leaves it as it came. Clearing
        // it first releases the old content, and afterwards it owns the BSTR without a further
        // copy.
        BSTR name = nullptr;
        const HRESULT hr = element->get_Name(&name);
        if (FAILED(hr)) return hr;
        VariantClear(&varIndex);
        varIndex.vt = VT_BSTR;
        varIndex.bstrVal = name;
        return S_OK;
    }
};
}  // namespace

// Here a foreign element can select something, because the hook replaces it with its name and the
// lookup goes on with that text.
TEST_F(EnumImpl, HookTurnsAForeignElementIntoAKey) {
    ATL::CComObject<CNamedColl>* p = nullptr;
    ASSERT_EQ(SComCreateObject(&p), S_OK);
    p->m_ObjectLocale = 1033;
    for (const char16_t* name : {u"Alpha", u"Beta"}) {
        CTestNamed* element = new CTestNamed(name, true);
        p->AddNameKey(p->AddElement(element), name);
        // Drops the creator's reference; the collection keeps the element alive with its own.
        element->Release();
    }
    ITestColl* coll = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_ITestColl, reinterpret_cast<void**>(&coll)), S_OK);

    // The capitals matter: the key is "Beta", so a match also shows that the hook's name is
    // compared without regard to case. Omega has no key and must end in a report that carries the
    // name.
    CTestNamed* foreignBeta = new CTestNamed(u"BETA", true);
    CTestNamed* foreignOther = new CTestNamed(u"Omega", true);
    VARIANT beta = Object(static_cast<ITestElem*>(foreignBeta));
    VARIANT other = Object(static_cast<ITestElem*>(foreignOther));
    ITestElem* element = nullptr;
    ASSERT_EQ(coll->get_Item(beta, &element), S_OK);
    EXPECT_EQ(NameOf(element), "Beta");  // found by the name the hook gave
    element->Release();
    ReportRecorder recorder;
    EXPECT_EQ(coll->get_Item(other, &element), kEnumIndexSelectsNothing);
    ASSERT_EQ(recorder.reports.size(), 1u);
    ASSERT_EQ(recorder.reports[0].params.GetSize(), 1);
    EXPECT_EQ(recorder.reports[0].params[0], u"Omega");
    EXPECT_TRUE(recorder.asserts.empty());
    EXPECT_EQ(beta.vt, VT_DISPATCH);  // the caller's index is unchanged
    coll->Release();
    VariantClear(&beta);
    VariantClear(&other);
    // After the variant is cleared only the creator's reference may be left.
    EXPECT_EQ(foreignBeta->Refs(), 1u);  // the resolution kept no reference
    foreignBeta->Release();
    foreignOther->Release();
}

namespace {
// Makes the creation of the marshaler fail, so that a new collection object cannot be completed.
HRESULT FailingMarshaler(IUnknown*, IUnknown** out) {
    *out = nullptr;
    return E_OUTOFMEMORY;
}
}  // namespace

TEST_F(EnumImpl, CloneThatCannotBeCreatedIsReported) {
    TestCollection c({u"A"});
    ReportRecorder recorder;
    // Installed only after c was built, so that the clone alone meets the failure.
    const SComMarshalerFactory previous = SComSetMarshalerFactory(&FailingMarshaler);
    // A start value other than null shows that Clone resets the out-pointer even when it fails.
    ITestColl* clone = reinterpret_cast<ITestColl*>(0x1);
    EXPECT_EQ(c.coll->Clone(&clone), kEnumCloneFailed);
    // Put back before the checks, since a failing ASSERT leaves the test at once and later tests
    // would inherit the failing factory.
    SComSetMarshalerFactory(previous);
    EXPECT_EQ(clone, nullptr);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].messageId, 42200u);
    EXPECT_EQ(recorder.reports[0].params.GetSize(), 0);
}
