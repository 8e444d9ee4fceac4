/*
 * Checks the conversion call by feeding it source VARIANTs and comparing the status, the resulting
 * type tag and the value. Small builders make the inputs and the expected results, and one large
 * table runs through them with a fresh destination for each row. The remaining tests cover what a
 * table can't show: a destination kept on failure, source and destination being the same VARIANT,
 * by-reference sources, and objects that supply a default value. VARIANTs here have no destructor,
 * so each test must clear those that own a string or a reference and must not clear those that
 * merely borrow a pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "comrt/bstr.h"
#include "comrt/interfaces.h"
#include "comrt/variant.h"
#include "test_support/counting_unknown.h"

namespace {

// ---- Values ------------------------------------------------------------------

VARIANT Of(VARTYPE vt) {
    // All eight bytes of llVal are zeroed before a narrower field is written, so the rest of the
    // union has a known content. Describe relies on this when it prints llVal for a 16-bit or
    // 32-bit source.
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.llVal = 0;
    return v;
}
// The member pointer picks the union field, and the cast brings the argument to that field's own
// type. The caller has to pair vt with the matching field, since nothing here checks that they
// agree.
template <class T, class U>
VARIANT Make(VARTYPE vt, T VARIANT::*field, U value) {
    VARIANT v = Of(vt);
    v.*field = static_cast<T>(value);
    return v;
}
VARIANT I1(CHAR x) { return Make(VT_I1, &VARIANT::cVal, x); }
VARIANT UI1(BYTE x) { return Make(VT_UI1, &VARIANT::bVal, x); }
VARIANT I2(SHORT x) { return Make(VT_I2, &VARIANT::iVal, x); }
VARIANT UI2(USHORT x) { return Make(VT_UI2, &VARIANT::uiVal, x); }
VARIANT I4(LONG x) { return Make(VT_I4, &VARIANT::lVal, x); }
VARIANT UI4(ULONG x) { return Make(VT_UI4, &VARIANT::ulVal, x); }
VARIANT Int(INT x) { return Make(VT_INT, &VARIANT::intVal, x); }
VARIANT UInt(UINT x) { return Make(VT_UINT, &VARIANT::uintVal, x); }
VARIANT I8(LONGLONG x) { return Make(VT_I8, &VARIANT::llVal, x); }
VARIANT UI8(ULONGLONG x) { return Make(VT_UI8, &VARIANT::ullVal, x); }
VARIANT R4(FLOAT x) { return Make(VT_R4, &VARIANT::fltVal, x); }
VARIANT R8(DOUBLE x) { return Make(VT_R8, &VARIANT::dblVal, x); }
VARIANT Date(DATE x) { return Make(VT_DATE, &VARIANT::date, x); }
// VARIANT_TRUE is -1 in a 16-bit field, not 1, which is why the table expects true to become -1 as
// an I4 and 255 as a UI1.
VARIANT Bool(bool x) { return Make(VT_BOOL, &VARIANT::boolVal, x ? VARIANT_TRUE : VARIANT_FALSE); }
VARIANT Error(SCODE x) { return Make(VT_ERROR, &VARIANT::scode, x); }
// Takes the raw currency integer, which counts ten-thousandths: 15000 stands for 1.5 and 1 for
// 0.0001.
VARIANT Cy(LONGLONG scaled) {
    VARIANT v = Of(VT_CY);
    v.cyVal.int64 = scaled;
    return v;
}
// Allocates a new BSTR that belongs to the returned VARIANT, so whoever receives it must pass it
// to VariantClear.
VARIANT Str(std::u16string_view text) {
    VARIANT v = Of(VT_BSTR);
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}
// A DECIMAL overlays the VARIANT from its first byte, with wReserved in the place of vt. The
// memcpy therefore overwrites the tag set by Of, and wReserved must hold VT_DECIMAL or the type
// would be lost. The magnitude is limited to 96 bits: the low 64 go to Lo64 and the next 32 to
// Hi32. The value is magnitude / 10^scale, so Dec(true, 5, 3) is -0.005.
VARIANT Dec(bool negative, unsigned __int128 magnitude, BYTE scale) {
    DECIMAL d{};
    d.wReserved = VT_DECIMAL;
    d.scale = scale;
    d.sign = negative ? 0x80 : 0;
    d.Hi32 = static_cast<ULONG>(magnitude >> 64);
    d.Lo64 = static_cast<ULONGLONG>(magnitude);
    VARIANT v = Of(VT_DECIMAL);
    std::memcpy(static_cast<void*>(&v), &d, sizeof d);
    return v;
}
VARIANT Empty() { return Of(VT_EMPTY); }
VARIANT Null() { return Of(VT_NULL); }

// Uses the stored length rather than a terminator, so embedded null characters take part in
// comparisons.
std::u16string Text(BSTR b) { return std::u16string(b, SysStringLen(b)); }

// Serves failure messages only. Characters are narrowed to char, and types without a case print
// the whole of llVal, so a source built as I4(-1) shows up as 4294967295.
std::string Describe(const VARIANT& v) {
    std::string text = "vt=" + std::to_string(v.vt) + " ";
    switch (v.vt) {
        case VT_BSTR: {
            for (char16_t c : Text(v.bstrVal)) text += static_cast<char>(c);
            return text;
        }
        case VT_R4:
            return text + std::to_string(v.fltVal);
        case VT_R8:
            return text + std::to_string(v.dblVal);
        case VT_DATE:
            return text + std::to_string(v.date);
        default:
            return text + std::to_string(v.llVal);
    }
}

// The tags must match before any field is read. After that only the bytes belonging to the type
// are compared, through an unsigned field of the same width where the sign doesn't matter, because
// the rest of the union may differ between equal values.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_BSTR:
            return Text(a.bstrVal) == Text(b.bstrVal);
        case VT_R4:
            return a.fltVal == b.fltVal;
        case VT_R8:
            return a.dblVal == b.dblVal;
        case VT_DATE:
            // Dates are fractions of a day, so this tolerance is roughly 86 microseconds; it
            // absorbs rounding from the hour, minute and second arithmetic.
            return std::fabs(a.date - b.date) < 1e-9;
        case VT_DECIMAL:
            // Compares the representation, not the number: 15 at scale 1 and 150 at scale 2 are
            // both 1.5 but count as different. The table thus also fixes which scale a conversion
            // picks.
            return std::memcmp(&a, &b, sizeof(DECIMAL)) == 0;
        case VT_I1:
        case VT_UI1:
            return a.bVal == b.bVal;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return a.uiVal == b.uiVal;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            return a.ulVal == b.ulVal;
        default:
            return a.ullVal == b.ullVal;
    }
}

// ---- A default value behind IDispatch ------------------------------------------

class FakeDispatch : public IDispatch {
  public:
    // The object owns the content of value. A test that assigns a new one has to clear the old one
    // first, as the destructor frees only what is there at the end.
    FakeDispatch() { VariantInit(&value); }
    ~FakeDispatch() { VariantClear(&value); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // Both identifiers yield the same pointer, so a caller asking for either one gets an
        // address that can be compared with the object's own. A refusal nulls the output and takes
        // no reference.
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, because the object lives on the test's stack. The count
    // starts at 1 for the test itself, so a final 1 means that calls to AddRef and Release were
    // balanced.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                   EXCEPINFO*, UINT*) override {
        // Counted before the arguments are checked, so refused calls show up in invokes as well.
        ++invokes;
        if (member != DISPID_VALUE || flags != DISPATCH_PROPERTYGET || parameters == nullptr ||
            parameters->cArgs != 0 || result == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        if (FAILED(failure)) return failure;
        // Hands out a copy, which the caller must clear; value itself stays usable for the next
        // call.
        return VariantCopy(result, &value);
    }
    VARIANT value;
    HRESULT failure = S_OK;
    ULONG refs = 1;
    int invokes = 0;
};

// One row of the table. The source and expected values may own strings, which the loop frees. A
// failing row carries Empty() as its expected value, and flags is named only where a row needs
// something other than 0.
struct Case {
    VARIANT source;
    VARTYPE target;
    HRESULT hr;
    VARIANT expected;
    USHORT flags = 0;
};

}  // namespace

// Rounding comes before the range check. 2147483647.5 goes to the even neighbour 2147483648 and
// overflows an I4, while -2147483648.5 goes to -2147483648 and fits; -0.4 becomes 0 and is
// accepted as a UI1. Currency follows the same rule: 25000 is 2.5 and gives 2, but 15001 lies just
// past the half and gives 2 as well. For text to currency, 0.00005 is half a unit and gives 0, and
// 0.00015 is one and a half units and gives 2.
TEST(VariantChangeType, CoercesAsTheTableSays) {
    // Has no finite decimal form, so its text shows the limit of 15 significant digits. The R4 row
    // for 0.1f needs a shorter limit, since 15 digits of that float would read 0.100000001490116.
    const double third = 1.0 / 3.0;
    // Decimals give up fraction digits until the magnitude fits in 96 bits.
    // 7922816251426433759354395033.56 rounded to one place needs 79228162514264337593543950336,
    // one more than the largest magnitude, so it ends at scale 0 with 034 as its last digits.
    // Negative dates keep their fraction counting forward: -1.25 is one day before 1899-12-30, at
    // 06:00. The last groups separate two errors: a real type with no conversion, such as an
    // array, gives a type mismatch, whereas a tag that can't be a target gives DISP_E_BADVARTYPE.
    std::vector<Case> cases = {
        // Integers: range checks.
        {I4(5), VT_I2, S_OK, I2(5)},
        {I4(40000), VT_I2, DISP_E_OVERFLOW, Empty()},
        {I4(-129), VT_I1, DISP_E_OVERFLOW, Empty()},
        {I4(-128), VT_I1, S_OK, I1(-128)},
        {I4(255), VT_UI1, S_OK, UI1(255)},
        {I4(256), VT_UI1, DISP_E_OVERFLOW, Empty()},
        {I4(-1), VT_UI4, DISP_E_OVERFLOW, Empty()},
        {UI4(0xFFFFFFFFu), VT_I4, DISP_E_OVERFLOW, Empty()},
        {UI4(0xFFFFFFFFu), VT_UINT, S_OK, UInt(0xFFFFFFFFu)},
        {Int(-7), VT_I8, S_OK, I8(-7)},
        {UI2(65535), VT_I2, DISP_E_OVERFLOW, Empty()},
        {I2(-2), VT_UI2, DISP_E_OVERFLOW, Empty()},
        {UI8(UINT64_MAX), VT_I8, DISP_E_OVERFLOW, Empty()},
        {I8(-1), VT_UI8, DISP_E_OVERFLOW, Empty()},
        {I8(INT64_MIN), VT_R8, S_OK, R8(-9223372036854775808.0)},
        // Floating point to integers: half to even.
        {R8(2.5), VT_I4, S_OK, I4(2)},
        {R8(3.5), VT_I4, S_OK, I4(4)},
        {R8(-2.5), VT_I4, S_OK, I4(-2)},
        {R8(-3.5), VT_I4, S_OK, I4(-4)},
        {R8(0.5), VT_UI1, S_OK, UI1(0)},
        {R8(2.5000001), VT_I4, S_OK, I4(3)},
        {R8(-0.4), VT_UI1, S_OK, UI1(0)},
        {R4(1.5f), VT_I2, S_OK, I2(2)},
        {R8(2147483647.4), VT_I4, S_OK, I4(2147483647)},
        {R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, Empty()},
        {R8(-2147483648.5), VT_I4, S_OK, I4(INT32_MIN)},
        {R8(1e300), VT_I8, DISP_E_OVERFLOW, Empty()},
        {R8(1e39), VT_R4, DISP_E_OVERFLOW, Empty()},
        {R8(0.25), VT_R4, S_OK, R4(0.25f)},
        // Currency.
        {Cy(25000), VT_I4, S_OK, I4(2)},
        {Cy(35000), VT_I4, S_OK, I4(4)},
        {Cy(-25000), VT_I4, S_OK, I4(-2)},
        {Cy(15001), VT_I2, S_OK, I2(2)},
        {Cy(12345), VT_R8, S_OK, R8(1.2345)},
        {I4(5), VT_CY, S_OK, Cy(50000)},
        {R8(0.5), VT_CY, S_OK, Cy(5000)},
        {I8(INT64_MAX), VT_CY, DISP_E_OVERFLOW, Empty()},
        // Booleans: true is -1.
        {Bool(true), VT_I4, S_OK, I4(-1)},
        {Bool(true), VT_UI1, S_OK, UI1(255)},
        {Bool(false), VT_R8, S_OK, R8(0)},
        {Bool(true), VT_CY, S_OK, Cy(-10000)},
        {I4(2), VT_BOOL, S_OK, Bool(true)},
        {R8(0.0), VT_BOOL, S_OK, Bool(false)},
        {Cy(1), VT_BOOL, S_OK, Bool(true)},
        // Text to numbers, exactly.
        {Str(u"123"), VT_I4, S_OK, I4(123)},
        {Str(u" -42 "), VT_I2, S_OK, I2(-42)},
        {Str(u"+7"), VT_UI1, S_OK, UI1(7)},
        {Str(u"1.5"), VT_I4, S_OK, I4(2)},
        {Str(u"2.5"), VT_I4, S_OK, I4(2)},
        {Str(u"-0.5"), VT_I4, S_OK, I4(0)},
        {Str(u"0.51"), VT_I4, S_OK, I4(1)},
        {Str(u"1e3"), VT_I4, S_OK, I4(1000)},
        {Str(u"256"), VT_UI1, DISP_E_OVERFLOW, Empty()},
        {Str(u"-1"), VT_UI4, DISP_E_OVERFLOW, Empty()},
        {Str(u"9223372036854775807"), VT_I8, S_OK, I8(INT64_MAX)},
        {Str(u"9223372036854775808"), VT_I8, DISP_E_OVERFLOW, Empty()},
        {Str(u"18446744073709551615"), VT_UI8, S_OK, UI8(UINT64_MAX)},
        {Str(u"1e400"), VT_I4, DISP_E_OVERFLOW, Empty()},
        {Str(u"1.23456"), VT_CY, S_OK, Cy(12346)},
        {Str(u"0.00005"), VT_CY, S_OK, Cy(0)},
        {Str(u"0.00015"), VT_CY, S_OK, Cy(2)},
        {Str(u"0.1"), VT_R8, S_OK, R8(0.1)},
        {Str(u"-1.5e-3"), VT_R8, S_OK, R8(-0.0015)},
        {Str(u"1e400"), VT_R8, DISP_E_OVERFLOW, Empty()},
        {Str(u"1e-400"), VT_R8, S_OK, R8(0)},
        {Str(u"true"), VT_BOOL, S_OK, Bool(true)},
        {Str(u"False"), VT_BOOL, S_OK, Bool(false)},
        {Str(u"0"), VT_BOOL, S_OK, Bool(false)},
        {Str(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, Empty()},
        {Str(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, Empty()},
        {Str(u""), VT_I4, DISP_E_TYPEMISMATCH, Empty()},
        {Str(u"."), VT_R8, DISP_E_TYPEMISMATCH, Empty()},
        {Str(u"1e"), VT_R8, DISP_E_TYPEMISMATCH, Empty()},
        // Numbers to text, locale-neutral.
        {I4(-17), VT_BSTR, S_OK, Str(u"-17")},
        {UI8(UINT64_MAX), VT_BSTR, S_OK, Str(u"18446744073709551615")},
        {I1(-5), VT_BSTR, S_OK, Str(u"-5")},
        {R8(0.1), VT_BSTR, S_OK, Str(u"0.1")},
        {R8(1.5), VT_BSTR, S_OK, Str(u"1.5")},
        {R8(third), VT_BSTR, S_OK, Str(u"0.333333333333333")},
        {R8(1e20), VT_BSTR, S_OK, Str(u"1E+20")},
        {R8(-0.0), VT_BSTR, S_OK, Str(u"0")},
        {R4(0.1f), VT_BSTR, S_OK, Str(u"0.1")},
        {Cy(15000), VT_BSTR, S_OK, Str(u"1.5")},
        {Cy(-1), VT_BSTR, S_OK, Str(u"-0.0001")},
        {Cy(70000), VT_BSTR, S_OK, Str(u"7")},
        {Bool(true), VT_BSTR, S_OK, Str(u"-1")},
        {Bool(false), VT_BSTR, S_OK, Str(u"0")},
        {Bool(true), VT_BSTR, S_OK, Str(u"True"), VARIANT_ALPHABOOL},
        // Dates.
        {Date(36526.5), VT_BSTR, S_OK, Str(u"2000-01-01 12:00:00")},
        {Date(36526), VT_BSTR, S_OK, Str(u"2000-01-01")},
        {Date(0.75), VT_BSTR, S_OK, Str(u"18:00:00")},
        {Date(-1.25), VT_BSTR, S_OK, Str(u"1899-12-29 06:00:00")},
        {Str(u"2000-01-01 12:00:00"), VT_DATE, S_OK, Date(36526.5)},
        {Str(u"1899-12-29 06:00"), VT_DATE, S_OK, Date(-1.25)},
        {Str(u"2001-02-30"), VT_DATE, DISP_E_TYPEMISMATCH, Empty()},
        {I4(1), VT_DATE, S_OK, Date(1)},
        {R8(1e7), VT_DATE, DISP_E_OVERFLOW, Empty()},
        {Date(36526.5), VT_I4, S_OK, I4(36526)},
        // Decimals.
        {Dec(false, 12345, 2), VT_BSTR, S_OK, Str(u"123.45")},
        {Dec(true, 5, 3), VT_BSTR, S_OK, Str(u"-0.005")},
        {Dec(false, 25, 1), VT_I4, S_OK, I4(2)},
        {Dec(false, 35, 1), VT_I4, S_OK, I4(4)},
        {Dec(false, 15, 1), VT_R8, S_OK, R8(1.5)},
        {Dec(false, 1, 0), VT_BOOL, S_OK, Bool(true)},
        {Dec(false, 1, 29), VT_I4, E_INVALIDARG, Empty()},
        {I4(-7), VT_DECIMAL, S_OK, Dec(true, 7, 0)},
        {Cy(15000), VT_DECIMAL, S_OK, Dec(false, 15000, 4)},
        {R8(0.1), VT_DECIMAL, S_OK, Dec(false, 1, 1)},
        {Str(u"1.5"), VT_DECIMAL, S_OK, Dec(false, 15, 1)},
        {Str(u"0.1234567890123456789012345678901"), VT_DECIMAL, S_OK,
         Dec(false, static_cast<unsigned __int128>(1234567890123456789ull) * 1000000000ull + 12345679ull,
             28)},
        {Str(u"79228162514264337593543950335"), VT_DECIMAL, S_OK,
         Dec(false, (static_cast<unsigned __int128>(1) << 96) - 1, 0)},
        {Str(u"79228162514264337593543950336"), VT_DECIMAL, DISP_E_OVERFLOW, Empty()},
        {Str(u"7922816251426433759354395033.56"), VT_DECIMAL, S_OK,
         Dec(false, static_cast<unsigned __int128>(7922816251426433759ull) * 1000000000ull + 354395034ull,
             0)},
        // EMPTY, NULL and ERROR.
        {Empty(), VT_I4, S_OK, I4(0)},
        {Empty(), VT_BSTR, S_OK, Str(u"")},
        {Empty(), VT_BOOL, S_OK, Bool(false)},
        {Empty(), VT_NULL, S_OK, Null()},
        {I4(3), VT_EMPTY, S_OK, Empty()},
        {Null(), VT_I4, DISP_E_TYPEMISMATCH, Empty()},
        {Null(), VT_BSTR, DISP_E_TYPEMISMATCH, Empty()},
        {Null(), VT_EMPTY, S_OK, Empty()},
        {I4(0), VT_NULL, DISP_E_TYPEMISMATCH, Empty()},
        {Error(DISP_E_PARAMNOTFOUND), VT_ERROR, S_OK, Error(DISP_E_PARAMNOTFOUND)},
        {Error(DISP_E_PARAMNOTFOUND), VT_I4, DISP_E_TYPEMISMATCH, Empty()},
        {Error(DISP_E_PARAMNOTFOUND), VT_BSTR, DISP_E_TYPEMISMATCH, Empty()},
        {I4(1), VT_ERROR, DISP_E_TYPEMISMATCH, Empty()},
        {I4(1), VT_UNKNOWN, DISP_E_TYPEMISMATCH, Empty()},
        {I4(1), VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, Empty()},
        // Types that cannot be targets or held at all.
        {I4(1), VT_BYREF | VT_I4, DISP_E_BADVARTYPE, Empty()},
        {I4(1), VT_VARIANT, DISP_E_BADVARTYPE, Empty()},
        {I4(1), 0x7F, DISP_E_BADVARTYPE, Empty()},
        {Of(0x7F), VT_I4, DISP_E_BADVARTYPE, Empty()},
    };
    // The reference is not const because the row's own VARIANTs are cleared at the end of the
    // pass. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (Case& c : cases) {
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = VariantChangeType(&result, &c.source, c.flags, c.target);
        EXPECT_EQ(hr, c.hr) << Describe(c.source) << " -> " << c.target;
        // Branches on the status actually returned, so an unexpected success is also compared with
        // the row's Empty() and reported with the value it gave.
        if (SUCCEEDED(hr)) {
            EXPECT_TRUE(SameValue(result, c.expected))
                << Describe(c.source) << " -> " << c.target << " gave " << Describe(result);
        } else {
            // result started out as VT_EMPTY, so this shows that a failed conversion wrote no type
            // tag to it.
            EXPECT_EQ(result.vt, VT_EMPTY);
        }
        // Clearing waits until the messages above have read the strings of all three VARIANTs.
        VariantClear(&result);
        VariantClear(&c.source);
        VariantClear(&c.expected);
    }
}

TEST(VariantChangeType, FailureLeavesTheDestinationAlone) {
    VARIANT dest = Str(u"before");
    const BSTR before = dest.bstrVal;
    VARIANT source = Str(u"not a number");
    EXPECT_EQ(VariantChangeType(&dest, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(dest.vt, VT_BSTR);
    // Compares addresses instead of text: the very same allocation must still be there, not an
    // equal string made anew.
    EXPECT_EQ(dest.bstrVal, before);
    // On success the old value is replaced.
    VARIANT number = I4(12);
    // The string that before points to goes away with the old value here, so before must not be
    // read from this point on.
    EXPECT_EQ(VariantChangeType(&dest, &number, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(dest.bstrVal), u"12");
    EXPECT_EQ(VariantChangeType(nullptr, &number, 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&dest, nullptr, 0, VT_I4), E_INVALIDARG);
    VariantClear(&dest);
    VariantClear(&source);
}

TEST(VariantChangeType, WorksInPlace) {
    VARIANT v = Str(u"  41 ");
    // With one VARIANT as both source and destination, the text must be read before the old value
    // is released. ASSERT stops the test on failure, because the lines below read the field that
    // the new tag selects.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 41);
    ASSERT_EQ(VariantChangeTypeEx(&v, &v, LOCALE_INVARIANT, 0, VT_BSTR), S_OK);
    // The blanks around 41 are gone because the text was rebuilt from the number.
    EXPECT_EQ(Text(v.bstrVal), u"41");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);  // same type: nothing to do
    // A failed conversion in place must not consume its source; the next line still reads the
    // string.
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Text(v.bstrVal), u"41");
    VariantClear(&v);
}

TEST(VariantChangeType, FollowsReferences) {
    SHORT small = -3;
    // Holds only the address of small, so it owns nothing and small has to outlive its use.
    VARIANT ref = Of(VT_BYREF | VT_I2);
    ref.piVal = &small;
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(VariantChangeType(&result, &ref, 0, VT_I4), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, -3);

    // To the type referred to, in place: the value is copied out.
    BSTR text = SysAllocString(u"17");
    VARIANT textRef = Of(VT_BYREF | VT_BSTR);
    textRef.pbstrVal = &text;
    ASSERT_EQ(VariantChangeType(&textRef, &textRef, 0, VT_BSTR), S_OK);
    EXPECT_EQ(textRef.vt, VT_BSTR);
    // The two must be separate allocations, since textRef is cleared and text is freed at the end;
    // a shared one would be freed twice.
    EXPECT_NE(textRef.bstrVal, text);
    EXPECT_EQ(Text(textRef.bstrVal), u"17");

    // VT_BYREF|VT_VARIANT converts what the inner VARIANT holds; the inner one
    // is left as it was.
    VARIANT inner = Str(u"2.5");
    VARIANT variantRef = Of(VT_BYREF | VT_VARIANT);
    variantRef.pvarVal = &inner;
    ASSERT_EQ(VariantChangeType(&result, &variantRef, 0, VT_I4), S_OK);
    // The text 2.5 rounds to the even neighbour 2, just as it does without the reference.
    EXPECT_EQ(result.lVal, 2);
    // The target type is read through pvarVal while the arguments are evaluated, before the call
    // replaces the reference with a string.
    ASSERT_EQ(VariantChangeType(&variantRef, &variantRef, 0, variantRef.pvarVal->vt), S_OK);
    EXPECT_EQ(variantRef.vt, VT_BSTR);
    EXPECT_EQ(Text(variantRef.bstrVal), u"2.5");
    EXPECT_EQ(inner.vt, VT_BSTR);
    EXPECT_EQ(Text(inner.bstrVal), u"2.5");

    VARIANT dangling = Of(VT_BYREF | VT_I4);
    dangling.plVal = nullptr;
    EXPECT_EQ(VariantChangeType(&result, &dangling, 0, VT_I4), E_INVALIDARG);

    // After the conversions in place, textRef and variantRef own strings of their own and belong
    // in this list. ref and dangling still hold plain addresses and need no clearing.
    for (VARIANT* v : {&result, &textRef, &variantRef, &inner}) VariantClear(v);
    SysFreeString(text);
}

TEST(VariantChangeType, ObjectsGiveTheirDefaultValue) {
    FakeDispatch object;
    object.value = Str(u"12");
    VARIANT dispatch = Of(VT_DISPATCH);
    // The pointer is borrowed without AddRef, so dispatch must not be cleared, or the count
    // checked at the end would drop by one too many. The same goes for the other object VARIANTs
    // set up by hand below.
    dispatch.pdispVal = &object;
    VARIANT result;
    VariantInit(&result);

    ASSERT_EQ(VariantChangeType(&result, &dispatch, 0, VT_I4), S_OK);
    EXPECT_EQ(result.lVal, 12);
    ASSERT_EQ(VariantChangeType(&result, &dispatch, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(result.bstrVal), u"12");
    // One property read for each of the two conversions; the default value is fetched anew and not
    // kept.
    EXPECT_EQ(object.invokes, 2);

    // VT_UNKNOWN is asked for IDispatch first.
    VARIANT unknown = Of(VT_UNKNOWN);
    unknown.punkVal = &object;
    ASSERT_EQ(VariantChangeType(&result, &unknown, 0, VT_R8), S_OK);
    EXPECT_EQ(result.dblVal, 12.0);

    EXPECT_EQ(VariantChangeType(&result, &dispatch, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    // The VT_UNKNOWN conversion made the third call. The one with VARIANT_NOVALUEPROP made none,
    // so the flag has to be looked at before the object is asked.
    EXPECT_EQ(object.invokes, 3);
    object.failure = DISP_E_MEMBERNOTFOUND;
    // The object's own error is not passed on; the caller sees a type mismatch instead.
    EXPECT_EQ(VariantChangeType(&result, &dispatch, 0, VT_I4), DISP_E_TYPEMISMATCH);
    object.failure = S_OK;
    // Frees the string "12" before the assignment below overwrites the only pointer to it.
    VariantClear(&object.value);
    object.value = Str(u"no number");
    EXPECT_EQ(VariantChangeType(&result, &dispatch, 0, VT_I4), DISP_E_TYPEMISMATCH);

    VmTest::CountingUnknown plain;
    VARIANT plainUnknown = Of(VT_UNKNOWN);
    plainUnknown.punkVal = &plain;
    EXPECT_EQ(VariantChangeType(&result, &plainUnknown, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VARIANT nothing = Of(VT_DISPATCH);
    nothing.pdispVal = nullptr;
    EXPECT_EQ(VariantChangeType(&result, &nothing, 0, VT_I4), DISP_E_TYPEMISMATCH);

    // Between object types through QueryInterface.
    ASSERT_EQ(VariantChangeType(&result, &unknown, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(&object));
    // result still holds the reference from the conversion before; it has to be released as the
    // new one is stored, or the final count would be too high.
    ASSERT_EQ(VariantChangeType(&result, &dispatch, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(result.punkVal, static_cast<IUnknown*>(&object));
    // Between object types the QueryInterface error comes through unchanged, unlike the type
    // mismatch that the same object gives for a number.
    EXPECT_EQ(VariantChangeType(&result, &plainUnknown, 0, VT_DISPATCH), E_NOINTERFACE);
    VARIANT empty = Empty();
    ASSERT_EQ(VariantChangeType(&result, &empty, 0, VT_DISPATCH), S_OK);
    // An empty source becomes a null object pointer, not an error. The success also replaces the
    // reference that result kept through the failed call above.
    EXPECT_EQ(result.pdispVal, nullptr);

    EXPECT_EQ(VariantClear(&result), S_OK);
    EXPECT_EQ(object.refs, 1u);  // every reference taken was given back
    EXPECT_EQ(plain.refs, 1u);
}
