/*
 * Checks who owns what when VARIANTs are cleared, copied, or copied through a reference. Ownership
 * is made visible by an object whose reference count starts at 1 and by comparing string and array
 * addresses, so a count traced step by step shows each reference taken or given back. Failed calls
 * are followed by a look at the destination or the tag, which must be as before. The helpers build
 * the inputs, and each test clears the owning VARIANTs before it reads the final count.
 */
#include "comrt/variant.h"

#include <gtest/gtest.h>

#include <string>

#include "comrt/bstr.h"
#include "comrt/interfaces.h"
#include "comrt/safearray.h"
#include "test_support/counting_unknown.h"

namespace {

using VmTest::CountingUnknown;

std::u16string Text(BSTR b) { return std::u16string(b, SysStringLen(b)); }

// Sets the tag only; the caller has to fill in the matching field before anything reads it.
VARIANT Holding(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

VARIANT HoldingText(std::u16string_view text) {
    VARIANT v = Holding(VT_BSTR);
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

// Takes a reference for the VARIANT, which VariantClear later gives back. A fresh object thus goes
// from 1 to 2 here.
VARIANT HoldingUnknown(CountingUnknown& object) {
    VARIANT v = Holding(VT_UNKNOWN);
    object.AddRef();
    v.punkVal = &object;
    return v;
}

}  // namespace

TEST(Variant, ClearReleasesWhatItOwnsAndOnlyThat) {
    CountingUnknown object;
    VARIANT v = HoldingUnknown(object);
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(object.refs, 1u);

    IUnknown* pointer = &object;
    // Refers to the variable pointer and has no reference of its own, so clearing it must leave
    // the count at 1.
    VARIANT byRef = Holding(VT_BYREF | VT_UNKNOWN);
    byRef.ppunkVal = &pointer;
    EXPECT_EQ(VariantClear(&byRef), S_OK);
    EXPECT_EQ(object.refs, 1u);

    VARIANT text = HoldingText(u"freed");
    EXPECT_EQ(VariantClear(&text), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);
}

TEST(Variant, BadArgumentsAreRefused) {
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(VariantCopy(nullptr, &v), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(&v, nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopyInd(nullptr, &v), E_INVALIDARG);
    // The casts give the list a single element type, as combining constants with | yields a wider
    // integer.
    for (VARTYPE bad :
         {VARTYPE(VT_VARIANT), VARTYPE(VT_VECTOR | VT_I4), VARTYPE(0x7F), VARTYPE(VT_BYREF | VT_EMPTY)}) {
        VARIANT b = Holding(bad);
        EXPECT_EQ(VariantClear(&b), DISP_E_BADVARTYPE) << bad;
        // A refused clear keeps the tag and doesn't reset it to VT_EMPTY.
        EXPECT_EQ(b.vt, bad);
        EXPECT_EQ(VariantCopy(&v, &b), DISP_E_BADVARTYPE) << bad;
    }
}

TEST(Variant, ClearDestroysAnArrayUnlessItIsLocked) {
    CountingUnknown object;
    VARIANT v = Holding(VT_ARRAY | VT_UNKNOWN);
    v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    LONG index = 1;
    // The array takes its own reference, which brings the count to 2. Index 1 is the last of two
    // elements, as the lower bound is 0.
    ASSERT_EQ(SafeArrayPutElement(v.parray, &index, &object), S_OK);
    EXPECT_EQ(object.refs, 2u);

    ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    // The refused clear leaves the array alive and still attached, which the unlock below depends
    // on.
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UNKNOWN);
    ASSERT_EQ(SafeArrayUnlock(v.parray), S_OK);

    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(Variant, CopyIsDeep) {
    // The null in the middle catches a copy that stops at a terminator: all three characters must
    // arrive.
    const char16_t raw[] = {u'a', u'\0', u'b'};
    VARIANT text = HoldingText(std::u16string_view(raw, 3));
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(Text(copy.bstrVal), Text(text.bstrVal));

    // The destination's old value is released; an interface is AddRef'd.
    CountingUnknown object;
    VARIANT unknown = HoldingUnknown(object);
    ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK);
    EXPECT_EQ(copy.punkVal, &object);
    // One reference each for the test, unknown and copy.
    EXPECT_EQ(object.refs, 3u);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    EXPECT_EQ(object.refs, 2u);

    // Copying onto itself changes nothing.
    ASSERT_EQ(VariantCopy(&unknown, &unknown), S_OK);
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(unknown.punkVal, &object);

    // An array is copied with its elements.
    VARIANT array = Holding(VT_ARRAY | VT_BSTR);
    array.parray = SafeArrayCreateVector(VT_BSTR, 1, 1);
    LONG index = 1;
    // The array stores its own copy of the string, so text keeps its BSTR and is cleared
    // separately at the end.
    ASSERT_EQ(SafeArrayPutElement(array.parray, &index, text.bstrVal), S_OK);
    ASSERT_EQ(VariantCopy(&copy, &array), S_OK);
    ASSERT_EQ(copy.vt, VT_ARRAY | VT_BSTR);
    EXPECT_NE(copy.parray, array.parray);
    BSTR element = nullptr;
    ASSERT_EQ(SafeArrayGetElement(copy.parray, &index, &element), S_OK);
    EXPECT_EQ(Text(element), Text(text.bstrVal));
    // SafeArrayGetElement returns a copy that the caller has to free.
    SysFreeString(element);

    // A reference stays a reference.
    LONG number = 7;
    VARIANT byRef = Holding(VT_BYREF | VT_I4);
    byRef.plVal = &number;
    // Replacing the copied array destroys it along with its string; from here on copy owns
    // nothing.
    ASSERT_EQ(VariantCopy(&copy, &byRef), S_OK);
    EXPECT_EQ(copy.vt, VT_BYREF | VT_I4);
    EXPECT_EQ(copy.plVal, &number);

    for (VARIANT* v : {&text, &copy, &unknown, &array}) EXPECT_EQ(VariantClear(v), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(Variant, CopyIndFollowsTheReference) {
    LONG number = 42;
    VARIANT byRef = Holding(VT_BYREF | VT_I4);
    byRef.plVal = &number;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopyInd(&copy, &byRef), S_OK);
    EXPECT_EQ(copy.vt, VT_I4);
    EXPECT_EQ(copy.lVal, 42);

    BSTR text = SysAllocString(u"referred");
    VARIANT textRef = Holding(VT_BYREF | VT_BSTR);
    textRef.pbstrVal = &text;
    ASSERT_EQ(VariantCopyInd(&copy, &textRef), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    // A copied string must not share the allocation, since text is freed separately below.
    EXPECT_NE(copy.bstrVal, text);
    EXPECT_EQ(Text(copy.bstrVal), u"referred");

    // VT_BYREF|VT_VARIANT gives a copy of the VARIANT referred to.
    CountingUnknown object;
    VARIANT inner = HoldingUnknown(object);
    VARIANT variantRef = Holding(VT_BYREF | VT_VARIANT);
    variantRef.pvarVal = &inner;
    ASSERT_EQ(VariantCopyInd(&copy, &variantRef), S_OK);
    EXPECT_EQ(copy.vt, VT_UNKNOWN);
    // One reference each for the test, inner and copy; variantRef holds none.
    EXPECT_EQ(object.refs, 3u);

    // In place: the reference is replaced by the value.
    ASSERT_EQ(VariantCopyInd(&byRef, &byRef), S_OK);
    EXPECT_EQ(byRef.vt, VT_I4);
    EXPECT_EQ(byRef.lVal, 42);

    // A reference to a reference to a VARIANT, and a null reference, are refused.
    VARIANT outer = Holding(VT_BYREF | VT_VARIANT);
    // variantRef is itself a reference, so this makes two levels, and only one is followed.
    outer.pvarVal = &variantRef;
    EXPECT_EQ(VariantCopyInd(&copy, &outer), E_INVALIDARG);
    VARIANT dangling = Holding(VT_BYREF | VT_I4);
    dangling.plVal = nullptr;
    EXPECT_EQ(VariantCopyInd(&copy, &dangling), E_INVALIDARG);
    EXPECT_EQ(copy.vt, VT_UNKNOWN);  // untouched by the failures

    // byRef, textRef, variantRef and outer own nothing and are left out of the clearing.
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(VariantClear(&inner), S_OK);
    EXPECT_EQ(object.refs, 1u);
    SysFreeString(text);
}
