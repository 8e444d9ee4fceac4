// IDispatch::Invoke on the test object through the type information: argument
// order, coercion, optional and default arguments, results, and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "argument_values.h"
#include "test_calculator.h"

using typelib_test::Long;
using typelib_test::NullRef;
using typelib_test::Str;
using typelib_test::TestCalculator;

namespace {

// The Automation convention for an omitted optional argument: an error VARIANT holding
// DISP_E_PARAMNOTFOUND.
VARIANT Missing() {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_ERROR;
    r.scode = DISP_E_PARAMNOTFOUND;
    return r;
}
// Returns readable text instead of failing, so a result of the wrong type shows up in the
// comparison message.
std::u16string Text(const VARIANT& v) { return v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : u"<not a string>"; }

// Owns the object under test and the VARIANTs passed through Call. The calculator starts with one
// reference, which belongs to the fixture.
class DispatchInvoke : public ::testing::Test {
protected:
    void SetUp() override { calc = new TestCalculator(); }
    void TearDown() override {
        for (auto& v : keep) VariantClear(&v);
        VariantClear(&result);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        // Comes after the arguments and the result are cleared, because they may hold references
        // to calc. Anything but 0 means that a reference leaked during the test.
        EXPECT_EQ(calc->Release(), 0u);
    }
    // args in declaration order; the last is the put value when put is set
    HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, bool put = false, EXCEPINFO* ei = nullptr) {
        // DISPPARAMS lists arguments last to first: {40, 2} is passed as rgvarg[0] = 2 and
        // rgvarg[1] = 40. A put value, last in the declaration, thereby lands in rgvarg[0], where
        // named arguments belong.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        // Copies the VARIANT structures, not their strings or objects. From here TearDown clears
        // them, so a test must not clear an argument it has passed in.
        keep.insert(keep.end(), args.begin(), args.end());
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), put ? &named : nullptr, UINT(reversed.size()),
                      put ? 1u : 0u};
        // Frees the result of the previous call before Invoke writes over it. A test that wants to
        // keep an interface from result must reset it first.
        VariantClear(&result);
        // A marker that no argument index here reaches, to show whether Invoke set the index.
        argErr = 0xFFFF;
        return calc->Invoke(id, IID_NULL, 0, flags, &dp, &result, ei, &argErr);
    }
    TestCalculator* calc = nullptr;
    std::vector<VARIANT> keep;
    VARIANT result{};
    EXCEPINFO excep{};
    UINT argErr = 0;
};

TEST_F(DispatchInvoke, MethodWithRetvalAndArgumentsInDeclarationOrder) {
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {Long(40), Long(2)}), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);
    // the order matters for Split: (value, [out] high, [out] low)
    LONG high = 0, low = 0;
    VARIANT h, l;
    VariantInit(&h);
    VariantInit(&l);
    // Clearing a VT_BYREF VARIANT frees nothing, so the locals behind these pointers stay the
    // test's own.
    h.vt = l.vt = VT_BYREF | VT_I4;
    h.plVal = &high;
    l.plVal = &low;
    ASSERT_EQ(Call(6, DISPATCH_METHOD, {Long(0x00030004), h, l}), S_OK);
    EXPECT_EQ(high, 3);
    EXPECT_EQ(low, 4);
    // Split has out parameters but no return value, so the result stays empty.
    EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST_F(DispatchInvoke, PropertyGetAndPutWithTheNamedPutArgument) {
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Str(u"abacus")}, true), S_OK);
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYGET, {}), S_OK);
    EXPECT_EQ(Text(result), u"abacus");
    // scripts call with METHOD | PROPERTYGET
    ASSERT_EQ(Call(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}), S_OK);
    EXPECT_EQ(Text(result), u"abacus");
    // a put without the named argument is refused
    EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Str(u"x")}), DISP_E_PARAMNOTFOUND);
    // and a property get also reaches a method
    ASSERT_EQ(Call(1, DISPATCH_PROPERTYGET, {Long(1), Long(2)}), S_OK);
    EXPECT_EQ(result.lVal, 3);
    // DISPID_VALUE
    ASSERT_EQ(Call(DISPID_VALUE, DISPATCH_PROPERTYGET, {}), S_OK);
    EXPECT_EQ(Text(result), u"abacus");
}

// Leaving an argument out and passing the missing marker must come to the same thing. An optional
// VARIANT without a default reaches the member as that marker, while a declared default is filled
// in before the call.
TEST_F(DispatchInvoke, OptionalAndDefaultArguments) {
    ASSERT_EQ(Call(3, DISPATCH_METHOD, {Str(u"a")}), S_OK);
    EXPECT_EQ(Text(result), u"a<missing>");
    ASSERT_EQ(Call(3, DISPATCH_METHOD, {Str(u"a"), Missing()}), S_OK);
    EXPECT_EQ(Text(result), u"a<missing>");
    ASSERT_EQ(Call(3, DISPATCH_METHOD, {Str(u"a"), Str(u"b")}), S_OK);
    EXPECT_EQ(Text(result), u"ab");
    // defaultvalue(10)
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_R8;
    d.dblVal = 1.5;
    // Factor is left out and defaults to 10: 1.5 * 10 = 15.
    ASSERT_EQ(Call(4, DISPATCH_METHOD, {d}), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_DOUBLE_EQ(result.dblVal, 15.0);
    ASSERT_EQ(Call(4, DISPATCH_METHOD, {d, Missing()}), S_OK);
    EXPECT_DOUBLE_EQ(result.dblVal, 15.0);
    ASSERT_EQ(Call(4, DISPATCH_METHOD, {d, Long(2)}), S_OK);
    EXPECT_DOUBLE_EQ(result.dblVal, 3.0);
    // defaultvalue(-1) VARIANT_BOOL and defaultvalue("x") BSTR
    ASSERT_EQ(Call(10, DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(Text(result), u"on:x");
}

TEST_F(DispatchInvoke, ArgumentsAreCoercedToTheDeclaredTypes) {
    // The string "42" is converted to a LONG before Add runs: 42 + 1 = 43.
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {Str(u"42"), Long(1)}), S_OK);
    EXPECT_EQ(result.lVal, 43);
    // an enumeration travels as VT_I4
    ASSERT_EQ(Call(7, DISPATCH_METHOD, {Long(tcBlue)}), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    // Paint returns the colour it replaces, and a new calculator starts with tcRed.
    EXPECT_EQ(result.lVal, tcRed);
    // a VT_BYREF VARIANT holding the value is read through
    VARIANT inner = Long(5), ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &inner;
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {ref, Long(1)}), S_OK);
    EXPECT_EQ(result.lVal, 6);
}

TEST_F(DispatchInvoke, ArgumentErrors) {
    struct Case {
        const char* what;
        DISPID id;
        std::vector<VARIANT> args;
        HRESULT expected;
        // The expected index is a position in the reversed array: with two arguments the first
        // declared one is 1 and the second is 0. A wrong number of arguments concerns no single
        // one, so the marker stays.
        UINT argErr;  // 0xFFFF: not set
    } cases[] = {
        {"too few", 1, {Long(1)}, DISP_E_BADPARAMCOUNT, 0xFFFF},
        {"too many", 1, {Long(1), Long(2), Long(3)}, DISP_E_BADPARAMCOUNT, 0xFFFF},
        {"none for a required one", 5, {}, DISP_E_BADPARAMCOUNT, 0xFFFF},
        {"first not a number", 1, {Str(u"forty"), Long(2)}, DISP_E_TYPEMISMATCH, 1},
        {"second not a number", 1, {Long(2), Str(u"two")}, DISP_E_TYPEMISMATCH, 0},
        {"out not by reference", 6, {Long(1), Long(2), Long(3)}, DISP_E_TYPEMISMATCH, 1},
        {"in/out by a reference to nothing", 12, {NullRef(VT_I4)}, DISP_E_TYPEMISMATCH, 0},
        {"out by a VARIANT reference to nothing", 6, {Long(1), NullRef(VT_VARIANT), NullRef(VT_I4)},
         DISP_E_TYPEMISMATCH, 1},
        {"in by a reference to nothing", 1, {NullRef(VT_I4), Long(2)}, DISP_E_TYPEMISMATCH, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Call(c.id, DISPATCH_METHOD, c.args), c.expected);
        EXPECT_EQ(argErr, c.argErr);
    }
    EXPECT_EQ(Call(999, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    // The id exists, but as a method; asking for a put must not reach it.
    EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, {Long(1), Long(2)}, true), DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchInvoke, MemberFailureComesWithTheErrorObject) {
    // With an EXCEPINFO supplied, the call reports DISP_E_EXCEPTION and the member's own code
    // moves to scode, with source and description taken from the error object that Fail sets.
    ASSERT_EQ(Call(5, DISPATCH_METHOD, {Long(LONG(0x80040A01))}, false, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, HRESULT(0x80040A01));
    ASSERT_NE(excep.bstrSource, nullptr);
    EXPECT_EQ(std::u16string(excep.bstrSource), u"TestCalculator");
    ASSERT_NE(excep.bstrDescription, nullptr);
    EXPECT_EQ(std::u16string(excep.bstrDescription), u"failed on purpose");
    // without room for the exception, the member's own HRESULT
    EXPECT_EQ(Call(5, DISPATCH_METHOD, {Long(E_ACCESSDENIED)}), E_ACCESSDENIED);
    IErrorInfo* left = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it there, so it can't turn up
    // in a later test.
    GetErrorInfo(0, &left);  // the error object of the second call
    if (left) left->Release();
}

TEST_F(DispatchInvoke, OutParametersThroughVariantReferencesAndInterfaces) {
    // a VT_BYREF VARIANT takes an out value of any declared type
    VARIANT hi, lo;
    VariantInit(&hi);
    VariantInit(&lo);
    VARIANT rh, rl;
    VariantInit(&rh);
    VariantInit(&rl);
    rh.vt = rl.vt = VT_BYREF | VT_VARIANT;
    rh.pvarVal = &hi;
    rl.pvarVal = &lo;
    // 0x00070008 splits into 7 and 8. The VARIANTs behind the references start empty and take the
    // declared type of the out parameter, VT_I4.
    ASSERT_EQ(Call(6, DISPATCH_METHOD, {Long(0x00070008), rh, rl}), S_OK);
    EXPECT_EQ(hi.vt, VT_I4);
    EXPECT_EQ(hi.lVal, 7);
    EXPECT_EQ(lo.lVal, 8);
    // an interface result, passed back in: queried for the declared interface
    ASSERT_EQ(Call(8, DISPATCH_PROPERTYGET, {}), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    VARIANT child = result;
    // Moves ownership to child. Without the reset, Call would clear result and release the object
    // that is about to be passed in.
    VariantInit(&result);
    ASSERT_EQ(Call(9, DISPATCH_METHOD, {child}), S_OK);
    // A new child has level 1, which Adopt adds to a total of 0.
    EXPECT_EQ(result.lVal, 1);
    // an object that is not a child is refused
    VARIANT other;
    VariantInit(&other);
    other.vt = VT_DISPATCH;
    other.pdispVal = static_cast<IDispatch*>(calc);
    // The argument needs a reference of its own, since TearDown clears it and thereby calls
    // Release.
    calc->AddRef();
    EXPECT_EQ(Call(9, DISPATCH_METHOD, {other}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(calc->Refs(), 2u);  // the test's and the argument's; nothing leaked
}

TEST_F(DispatchInvoke, InOutParameters) {
    LONG value = 21;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &value;
    // Twice reads and writes the same LONG: 21 becomes 42.
    ASSERT_EQ(Call(12, DISPATCH_METHOD, {ref}), S_OK);
    EXPECT_EQ(value, 42);
    // through a VARIANT reference: coerced on the way in, written back as declared
    VARIANT held = Str(u"21");
    VARIANT vref;
    VariantInit(&vref);
    vref.vt = VT_BYREF | VT_VARIANT;
    vref.pvarVal = &held;
    ASSERT_EQ(Call(12, DISPATCH_METHOD, {vref}), S_OK);
    // The caller's VARIANT changes type: the string "21" goes in and a VT_I4 comes back.
    EXPECT_EQ(held.vt, VT_I4);
    EXPECT_EQ(held.lVal, 42);
    VARIANT text = Str(u"many");
    vref.pvarVal = &text;
    EXPECT_EQ(Call(12, DISPATCH_METHOD, {vref}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(text.vt, VT_BSTR);  // left as it was
    // TearDown clears vref, but that does not free what a reference points to, so the string is
    // freed here.
    VariantClear(&text);
}

TEST_F(DispatchInvoke, NamedArguments) {
    // Describe(prefix, [optional] suffix): suffix by name (its index), prefix by position
    VARIANT args[2] = {Str(u"-named"), Str(u"p")};
    keep.assign(args, args + 2);
    DISPID named[] = {1};
    DISPPARAMS dp{args, named, 2, 1};
    ASSERT_EQ(calc->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, &argErr), S_OK);
    EXPECT_EQ(Text(result), u"p-named");
    // Describe has no parameter with index 7. The error index 0 is the place of that named
    // argument in rgvarg.
    named[0] = 7;
    EXPECT_EQ(calc->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, &argErr), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argErr, 0u);
}

TEST_F(DispatchInvoke, InheritedMembersThroughADerivedInterface) {
    ASSERT_EQ(Call(8, DISPATCH_PROPERTYGET, {}), S_OK);
    IDispatch* child = result.pdispVal;
    // The child pointer now belongs to the test, which releases it at the end; TearDown must not
    // release it again.
    VariantInit(&result);
    VARIANT arg = Long(4);
    DISPPARAMS dp{&arg, nullptr, 1, 0};
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(child->Invoke(100, IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, nullptr), S_OK);
    // Member 100 is Older: the starting level 1 plus 4 years.
    EXPECT_EQ(r.lVal, 5);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS pp{&arg, &put, 1, 1};
    // Level has no id of its own either, so it is reached by an id made from its position, here 0.
    // The put stores 4 over the 5 from before.
    ASSERT_EQ(child->Invoke(0x60020000, IID_NULL, 0, DISPATCH_PROPERTYPUT, &pp, nullptr, nullptr, nullptr), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(child->Invoke(0x60020000, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(r.lVal, 4);
    child->Release();
}

// Loose arguments are packed into one SAFEARRAY for Sum, which converts the elements itself: 1 +
// "2" + 39 = 42. With no arguments the total is 0.
TEST_F(DispatchInvoke, VarargCollectsTheRemainingArguments) {
    ASSERT_EQ(Call(11, DISPATCH_METHOD, {Long(1), Str(u"2"), Long(39)}), S_OK);
    EXPECT_EQ(result.lVal, 42);
    ASSERT_EQ(Call(11, DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(result.lVal, 0);
}

TEST_F(DispatchInvoke, NamesToIdsThroughTheObject) {
    // The first name is the member and the rest are its parameters, matched without regard to
    // case. A parameter's id is its index, so "FACTOR" gives 1.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"scale"), const_cast<LPOLESTR>(u"FACTOR"),
                        const_cast<LPOLESTR>(u"nosuch")};
    DISPID ids[3];
    EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    // An unknown name makes the whole call fail, yet its slot is still filled in.
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    LPOLESTR counted[] = {const_cast<LPOLESTR>(u"Counted")};
    EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, counted, 1, 0, ids), S_OK);
    // 0x0D is 13: thirteen interface methods come before Counted in TestCalculator, with a
    // property's get and put counted separately.
    EXPECT_EQ(ids[0], 0x6002000D);  // no id: the position in the interface
    // The first parameter is reserved and must be IID_NULL, even when the interface named is the
    // right one.
    EXPECT_EQ(calc->GetIDsOfNames(IID_ITestCalculator, counted, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

}  // namespace
