// The call lines of the element collection template, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../trace_capture.h"
#include "enum_test_collection.h"

namespace {

// One call: what it does (answering the address of what it handed out, if
// anything) and the parameters of its entry and exit lines, in which "@"
// stands for that address.
struct Row {
    const char* method;
    // Runs the call, checks its result, and releases what it received. The address comes back as
    // text, so it can still be compared after the object is gone.
    std::function<std::string(ITestColl*)> call;
    std::string in;
    // Both strings hold only what follows the method name and the collection's address. An entry
    // line has "-" where the exit line has the result: get_Item with index 2 goes in as "[-] [2]"
    // and comes out as "[0] [2] [@]", apart from the tabs.
    std::string out;
};

// Sets the type only; the caller has to fill in the matching value before the variant is used.
VARIANT Variant(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

// The address is taken before the release. On a failed lookup element is null, and that row's exit
// text contains no "@" to replace.
std::string ItemWith(ITestColl* coll, VARIANT index, HRESULT expected) {
    ITestElem* element = nullptr;
    EXPECT_EQ(coll->get_Item(index, &element), expected);
    const std::string address = TraceCapture::Address(element);
    if (element) element->Release();
    return address;
}

}  // namespace

TEST(EnumImplTrace, CallLinesByteForByte) {
    // Receives the report of the row that looks up position 7, which would otherwise go to
    // whatever observer was set before.
    ReportRecorder quiet;
    TestCollection c({u"alpha", u"beta", u"gamma"});
    ITestElem* first = nullptr;
    {
        // Fetched before the capture starts, so this call leaves no lines for the first row to
        // trip over.
        VARIANT one = Variant(VT_I4);
        one.lVal = 1;
        ASSERT_EQ(c.coll->get_Item(one, &first), S_OK);
    }
    const Row rows[] = {
        {"Reset",
         [](ITestColl* coll) {
             EXPECT_EQ(coll->Reset(), S_OK);
             return std::string();
         },
         "[-]\t", "[0]\t"},
        {"Clone",
         [](ITestColl* coll) {
             ITestColl* clone = nullptr;
             EXPECT_EQ(coll->Clone(&clone), S_OK);
             // The template logs its own this pointer, which may differ from the interface pointer
             // in a class with several bases. The clone is therefore cast down to the class and up
             // again to the template base.
             const std::string address =
                 TraceCapture::Address(static_cast<CTestColl::IEnumImpl*>(static_cast<CTestColl*>(clone)));
             clone->Release();
             return address;
         },
         "[-]\t", "[0]\t[@]"},
        {"_NewEnum",
         [](ITestColl* coll) {
             IUnknown* enumerator = nullptr;
             EXPECT_EQ(coll->_NewEnum(&enumerator), S_OK);
             const std::string address = TraceCapture::Address(enumerator);
             enumerator->Release();
             return address;
         },
         "[-]\t", "[0]\t[@]"},
        {"get_Item",
         [](ITestColl* coll) {
             VARIANT index = Variant(VT_I4);
             index.lVal = 2;
             return ItemWith(coll, index, S_OK);
         },
         "[-]\t[2]", "[0]\t[2] [@]"},
        {"get_Item",
         [](ITestColl* coll) {
             ATL::CComBSTR name(u"gamma");
             VARIANT index = Variant(VT_BSTR);
             index.bstrVal = name;
             return ItemWith(coll, index, S_OK);
         },
         "[-]\t[gamma]", "[0]\t[gamma] [@]"},
        {"get_Item",
         [](ITestColl* coll) {
             // The double still selects position 2, but the trace shows empty brackets: among
             // these rows only the long and the string appear with their value.
             VARIANT index = Variant(VT_R8);
             index.dblVal = 2.0;
             return ItemWith(coll, index, S_OK);
         },
         "[-]\t[]", "[0]\t[] [@]"},
        {"get_Item",
         [first](ITestColl* coll) {
             VARIANT index = Variant(VT_DISPATCH);
             // The variant borrows the pointer without a reference and is never cleared, so the
             // reference count compared at the end is not affected.
             index.pdispVal = first;
             return ItemWith(coll, index, S_OK);
         },
         "[-]\t[]", "[0]\t[] [@]"},
        {"get_Item",
         [first](ITestColl* coll) {
             // The same element one level further away; held has to live until the call returns.
             IDispatch* held = first;
             VARIANT index = Variant(VT_BYREF | VT_DISPATCH);
             index.ppdispVal = &held;
             return ItemWith(coll, index, S_OK);
         },
         "[-]\t[]", "[0]\t[] [@]"},
        {"get_Item",
         [](ITestColl* coll) {
             VARIANT index = Variant(VT_I4);
             index.lVal = 7;
             return ItemWith(coll, index, kEnumIndexSelectsNothing);
         },
         "[-]\t[7]", "[" + TraceCapture::Number(kEnumIndexSelectsNothing) + "]\t[7]"},
        {"Skip",
         [](ITestColl* coll) {
             // Five is more than the three elements, so the result is S_FALSE, which the exit line
             // shows as 1.
             EXPECT_EQ(coll->Skip(5), S_FALSE);
             return std::string();
         },
         "[-]\t[5]", "[1]\t[5]"},
    };

    // Starts after the collection and the first element exist, so that only the calls of the rows
    // are captured.
    TraceCapture trace("enum_impl.h=3");
    const std::string self = TraceCapture::Address(static_cast<CTestColl::IEnumImpl*>(c.object));
    const ULONG firstRefs = static_cast<CTestNamed*>(first)->Refs();
    for (const Row& row : rows) {
        // Each row must produce exactly one entry and one exit line, so the releases inside the
        // call may not add any.
        const std::string address = row.call(c.coll);
        const std::string name = std::string("[IEnumImpl::") + row.method + "]\t[" + self + "]\t";
        EXPECT_EQ(trace.Take(),
                  (std::vector<std::string>{"IN:\t" + name + TraceCapture::Fill(row.in, address),
                                            "OUT:\t" + name + TraceCapture::Fill(row.out, address)}))
            << row.method << " " << row.in;
    }
    // Tracing an object index neither converts nor keeps the object.
    EXPECT_EQ(static_cast<CTestNamed*>(first)->Refs(), firstRefs);
    // Gives back the reference taken before the capture; the collection still holds its own.
    first->Release();
}
