/*
 * Checks SAFEARRAY behaviour through the SafeArray calls, and in places through the descriptor's
 * own fields. The tests follow an array through creation, element access, locking, resizing,
 * copying and destruction. Ownership is the thread that joins them: an array keeps its own copies
 * of strings and its own references to objects, and gives these up when elements are replaced, cut
 * off or destroyed. CountingUnknown makes that visible, as its count starts at 1 and should be
 * back at 1 once the arrays holding it are gone.
 */
#include "comrt/safearray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comrt/bstr.h"
#include "comrt/interfaces.h"
#include "comrt/variant.h"
#include "test_support/counting_unknown.h"

namespace {

using VmTest::CountingUnknown;

// The length comes from the BSTR itself, so embedded nulls would be kept. SysStringLen gives 0 for
// a null BSTR, which makes an element that was never set read as an empty string.
std::u16string Text(BSTR b) { return std::u16string(b, SysStringLen(b)); }

// SafeArrayGetElement hands out a new BSTR that the caller must free, so the text is copied first.
// EXPECT is used because ASSERT cannot be used in a function that returns a value.
std::u16string TextAt(SAFEARRAY* psa, LONG index) {
    BSTR element = nullptr;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &element), S_OK);
    std::u16string text = Text(element);
    SysFreeString(element);
    return text;
}

}  // namespace

TEST(SafeArray, ByteVectorIsABuffer) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 1u);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_UI1);
    EXPECT_NE(psa->fFeatures & FADF_HAVEVARTYPE, 0);
    // Started at -1 so that a lower bound of 0 proves the call wrote its result.
    LONG lower = -1, upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 3);

    BYTE* data = nullptr;
    // Access takes a lock as well as giving the pointer, hence the lock count of 1 below. Without
    // the matching unaccess, the later resize and destroy would be refused.
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(std::memcmp(data, "\0\0\0\0", 4), 0);  // zero-filled
    std::memcpy(data, "ABCD", 4);
    EXPECT_EQ(psa->cLocks, 1u);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);

    LONG index = 2;
    BYTE byte = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &byte), S_OK);
    EXPECT_EQ(byte, 'C');
    byte = 'z';
    EXPECT_EQ(SafeArrayPutElement(psa, &index, &byte), S_OK);
    void* cell = nullptr;
    // The pointer leads into the array's own storage and not to a copy, so it sees the 'z' just
    // put there.
    EXPECT_EQ(SafeArrayPtrOfIndex(psa, &index, &cell), S_OK);
    EXPECT_EQ(*static_cast<BYTE*>(cell), 'z');

    // Shrinking keeps the leading bytes.
    SAFEARRAYBOUND smaller{2, 0};
    // A bound is written as count, then lower bound: {2, 0} leaves indices 0 and 1, and the bytes
    // "AB".
    ASSERT_EQ(SafeArrayRedim(psa, &smaller), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &upper), S_OK);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(std::memcmp(psa->pvData, "AB", 2), 0);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

    // An empty byte array still has data to access.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(empty, nullptr);
    void* none = nullptr;
    ASSERT_EQ(SafeArrayAccessData(empty, &none), S_OK);
    EXPECT_NE(none, nullptr);
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &upper), S_OK);
    // The upper bound is lower + count - 1, so an empty array starting at 0 has 0 + 0 - 1 = -1.
    EXPECT_EQ(upper, -1);
    EXPECT_EQ(SafeArrayUnaccessData(empty), S_OK);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

TEST(SafeArray, BadArgumentsGiveTheirCodes) {
    // Three elements starting at 1, so the valid indices are 1 to 3. The loop below tries 0 and 4,
    // just outside either end, and a negative index.
    SAFEARRAYBOUND bound{3, 1};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_BYREF | VT_I4, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
    EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &value), E_INVALIDARG);
    EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
    // Starts as a non-null dummy pointer, so the null found afterwards must have been written by
    // the copy call. Copying a null array counts as success.
    SAFEARRAY* copy = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
    EXPECT_EQ(copy, nullptr);

    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 1, &bound);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, nullptr), E_INVALIDARG);
    // Dimensions are numbered from 1, so for this one-dimensional array both 0 and 2 are out of
    // range. That gives a bad index, while a null pointer gives an invalid argument.
    EXPECT_EQ(SafeArrayGetLBound(psa, 0, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &value), DISP_E_BADINDEX);
    for (LONG index : {0, 4, -1}) {
        EXPECT_EQ(SafeArrayGetElement(psa, &index, &value), DISP_E_BADINDEX) << index;
        EXPECT_EQ(SafeArrayPutElement(psa, &index, &value), DISP_E_BADINDEX) << index;
        void* cell = nullptr;
        EXPECT_EQ(SafeArrayPtrOfIndex(psa, &index, &cell), DISP_E_BADINDEX) << index;
    }
    LONG index = 1;
    EXPECT_EQ(SafeArrayGetElement(psa, nullptr, &value), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetElement(psa, &index, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayPutElement(psa, &index, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayAccessData(psa, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayRedim(psa, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayCopy(psa, nullptr), E_INVALIDARG);
    VARTYPE vt;
    EXPECT_EQ(SafeArrayGetVartype(psa, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetVartype(nullptr, &vt), E_INVALIDARG);
    // Unlocking with no lock held is an error and must not disturb the count: the destroy that
    // follows still succeeds.
    EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, ElementsAreCopiedInAndOutAndFreedWithTheArray) {
    CountingUnknown object;
    SAFEARRAY* unknowns = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_TRUE(unknowns && strings && variants);
    EXPECT_EQ(SafeArrayGetElemsize(variants), sizeof(VARIANT));
    LONG index = 0;

    // Interface pointers and BSTRs are passed to put as they are, whereas numbers and variants are
    // passed by address. Passing the address of a pointer here would store the wrong thing.
    ASSERT_EQ(SafeArrayPutElement(unknowns, &index, &object), S_OK);
    EXPECT_EQ(object.refs, 2u);
    // Putting the same object over itself adds one reference and drops the old one, so the count
    // stays at 2.
    ASSERT_EQ(SafeArrayPutElement(unknowns, &index, &object), S_OK);  // the old one is released
    EXPECT_EQ(object.refs, 2u);
    IUnknown* out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(unknowns, &index, &out), S_OK);
    EXPECT_EQ(out, &object);
    EXPECT_EQ(object.refs, 3u);
    out->Release();

    BSTR text = SysAllocString(u"element");
    ASSERT_EQ(SafeArrayPutElement(strings, &index, text), S_OK);
    // The stored string is a separate allocation, so the caller still owns text and frees it
    // without affecting the element.
    EXPECT_NE(static_cast<BSTR*>(strings->pvData)[0], text);
    SysFreeString(text);
    EXPECT_EQ(TextAt(strings, 0), u"element");
    EXPECT_EQ(TextAt(strings, 1), u"");  // never set: a null BSTR

    VARIANT holding;
    VariantInit(&holding);
    holding.vt = VT_UNKNOWN;
    // A borrowed pointer: no reference is added for this variant, so it is never cleared. Put adds
    // the array's own reference, taking the count from 2 to 3.
    holding.punkVal = &object;
    ASSERT_EQ(SafeArrayPutElement(variants, &index, &holding), S_OK);
    EXPECT_EQ(object.refs, 3u);
    // Left uninitialised, so the get call has to treat it purely as output. It receives its own
    // reference, the fourth, which VariantClear gives back.
    VARIANT fetched;
    ASSERT_EQ(SafeArrayGetElement(variants, &index, &fetched), S_OK);
    EXPECT_EQ(fetched.vt, VT_UNKNOWN);
    EXPECT_EQ(object.refs, 4u);
    EXPECT_EQ(VariantClear(&fetched), S_OK);

    EXPECT_EQ(SafeArrayDestroy(unknowns), S_OK);
    EXPECT_EQ(SafeArrayDestroy(strings), S_OK);
    EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
    // The unknown and variant arrays held one reference each, so 3 drops to the object's initial
    // 1.
    EXPECT_EQ(object.refs, 1u);
}

// Locks are counted: after two locks, one unlock is not enough to allow destruction. A refused
// destroy or resize must leave the array whole, which the unchanged lock count and the object's
// count of 2 confirm.
TEST(SafeArray, LockedArrayIsNeitherDestroyedNorResized) {
    CountingUnknown object;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UNKNOWN, 1, 1);
    LONG index = 1;
    ASSERT_EQ(SafeArrayPutElement(psa, &index, &object), S_OK);
    ASSERT_EQ(SafeArrayLock(psa), S_OK);
    ASSERT_EQ(SafeArrayLock(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    SAFEARRAYBOUND bigger{4, 1};
    EXPECT_EQ(SafeArrayRedim(psa, &bigger), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(psa->cLocks, 2u);
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(SafeArrayUnlock(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, RedimKeepsDataAndReleasesWhatFallsOff) {
    CountingUnknown object;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    VARIANT holding;
    VariantInit(&holding);
    holding.vt = VT_UNKNOWN;
    holding.punkVal = &object;
    for (LONG i = 0; i < 3; ++i) ASSERT_EQ(SafeArrayPutElement(psa, &i, &holding), S_OK);
    // The object's own reference plus one for each of the three elements. Cutting the array to one
    // element releases two of them, leaving 2.
    EXPECT_EQ(object.refs, 4u);

    SAFEARRAYBOUND one{1, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &one), S_OK);
    EXPECT_EQ(object.refs, 2u);
    // Elements keep their position in storage, not their index: what was at index 0 is now at 10,
    // and the upper bound is 10 + 5 - 1 = 14.
    SAFEARRAYBOUND more{5, 10};  // the lower bound may move too
    ASSERT_EQ(SafeArrayRedim(psa, &more), S_OK);
    LONG lower, upper;
    SafeArrayGetLBound(psa, 1, &lower);
    SafeArrayGetUBound(psa, 1, &upper);
    EXPECT_EQ(lower, 10);
    EXPECT_EQ(upper, 14);
    // Read after the last resize, since a resize may move the storage. The four added elements
    // must be valid empty variants, because destroying the array clears them too.
    const VARIANT* data = static_cast<const VARIANT*>(psa->pvData);
    EXPECT_EQ(data[0].vt, VT_UNKNOWN);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(data[i].vt, VT_EMPTY) << i;
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, CopyIsDeep) {
    CountingUnknown object;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 1, 2);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"deep");
    LONG index = 1;
    ASSERT_EQ(SafeArrayPutElement(psa, &index, &v), S_OK);
    // The array has its own copy of the string, so the variant can be cleared and used again. The
    // object pointer it gets next is borrowed and is not cleared.
    VariantClear(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = &object;
    index = 2;
    ASSERT_EQ(SafeArrayPutElement(psa, &index, &v), S_OK);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->pvData, psa->pvData);
    EXPECT_EQ(copy->cLocks, 0u);
    VARTYPE vt;
    EXPECT_EQ(SafeArrayGetVartype(copy, &vt), S_OK);
    EXPECT_EQ(vt, VT_VARIANT);
    LONG lower;
    SafeArrayGetLBound(copy, 1, &lower);
    EXPECT_EQ(lower, 1);
    const VARIANT* original = static_cast<const VARIANT*>(psa->pvData);
    const VARIANT* copied = static_cast<const VARIANT*>(copy->pvData);
    EXPECT_NE(copied[0].bstrVal, original[0].bstrVal);
    EXPECT_EQ(Text(copied[0].bstrVal), u"deep");
    // One reference for the object itself, one for the original array and one for the copy.
    EXPECT_EQ(object.refs, 3u);

    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    // Reading the copy after the original is destroyed shows that the two share no string storage.
    EXPECT_EQ(Text(copied[0].bstrVal), u"deep");
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, ManyDimensions) {
    // Two rows of three: bounds are given leftmost first, and an index vector
    // lists the rightmost dimension first.
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    LONG lower, upper;
    SafeArrayGetLBound(psa, 1, &lower);
    SafeArrayGetUBound(psa, 1, &upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 2);
    SafeArrayGetLBound(psa, 2, &lower);
    SafeArrayGetUBound(psa, 2, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);
    EXPECT_EQ(psa->rgsabound[1].cElements, 2u);  // the leftmost dimension is stored last
    EXPECT_EQ(SafeArrayGetUBound(psa, 3, &upper), DISP_E_BADINDEX);

    for (LONG row = 1; row <= 2; ++row)
        for (LONG column = 0; column <= 2; ++column) {
            // The column comes first because it is the rightmost dimension. The value encodes its
            // place: row 2, column 1 holds 21.
            LONG indices[2] = {column, row};
            LONG value = row * 10 + column;
            ASSERT_EQ(SafeArrayPutElement(psa, indices, &value), S_OK);
        }
    // Column 3 of row 1. Checking only the flat offset would let this through, as it would land on
    // row 2, column 0, so each dimension needs its own range check.
    LONG outside[2] = {3, 1};
    LONG value;
    EXPECT_EQ(SafeArrayGetElement(psa, outside, &value), DISP_E_BADINDEX);
    const LONG* data = static_cast<const LONG*>(psa->pvData);
    // The rightmost dimension varies fastest, so each row's three values lie together: 10, 11, 12,
    // then 20, 21, 22.
    EXPECT_EQ(data[0], 10);
    EXPECT_EQ(data[2], 12);
    EXPECT_EQ(data[3], 20);
    LONG last[2] = {2, 2};
    void* cell = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(psa, last, &cell), S_OK);
    // Row 2, column 2 is at (2 - 1) * 3 + 2 = 5, the last of the six elements.
    EXPECT_EQ(cell, data + 5);

    // Redim changes the leftmost dimension; the rows already there stay.
    SAFEARRAYBOUND rows{3, 1};
    // A new row goes after the existing ones in storage, so their offsets do not change. Dimension
    // 2 keeps its size, and the added row is zero-filled.
    ASSERT_EQ(SafeArrayRedim(psa, &rows), S_OK);
    SafeArrayGetUBound(psa, 1, &upper);
    EXPECT_EQ(upper, 3);
    SafeArrayGetUBound(psa, 2, &upper);
    EXPECT_EQ(upper, 2);
    LONG secondRow[2] = {1, 2};
    ASSERT_EQ(SafeArrayGetElement(psa, secondRow, &value), S_OK);
    EXPECT_EQ(value, 21);
    LONG newRow[2] = {2, 3};
    ASSERT_EQ(SafeArrayGetElement(psa, newRow, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}
