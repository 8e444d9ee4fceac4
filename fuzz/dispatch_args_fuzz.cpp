// Fuzzes dispatch as a script drives it: member names looked up through the
// type information, and DispInvoke with the invoke flags, argument VARIANTs
// (by value and by reference, objects and arrays included) and named
// arguments the input describes, on the dispatch tests' calculator. Every
// reference the call took must be given back: the objects end with the
// counts they started with.
#include <cstdint>
#include <string>
#include <vector>

#include "comrt/comrt.h"
#include "test_calculator.h"

using typelib_test::TestCalculator;
using typelib_test::TestChild;

namespace {

// Reads the fuzz input from front to back; past its end Byte gives 0, so Word, Text and the
// decoding below come to an end on input of any length.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return w;
    }
    // One length byte gives 0 to 23 code units, each made from a single byte, so they stay below
    // 0x100 and may be zero in the middle of the text.
    std::u16string Text() {
        std::u16string text;
        for (uint8_t n = Byte() % 24; n > 0; --n) text.push_back(static_cast<char16_t>(Byte()));
        return text;
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// What by-reference arguments point at, owned by the test case.
struct Targets {
    LONG numbers[8] = {};
    BSTR texts[8] = {};
    VARIANT variants[8];
    IDispatch* objects[8] = {};
    // The by-reference kinds share this one counter, so a slot index serves a single argument and
    // eight such arguments fit in all.
    size_t used = 0;
    Targets() {
        for (VARIANT& v : variants) VariantInit(&v);
    }
    // Clearing a VT_BYREF VARIANT leaves what it points at alone, so strings, variants and objects
    // put here, or written here by the call, are freed by this destructor. SysFreeString accepts
    // the null of an unused slot.
    ~Targets() {
        for (BSTR& b : texts) SysFreeString(b);
        for (VARIANT& v : variants) VariantClear(&v);
        for (IDispatch*& d : objects)
            if (d) d->Release();
    }
};

// The caller takes over one reference, which VariantClear or Targets later gives back; null is a
// choice too. A choice of 4 gives calc.
IDispatch* ObjectOf(uint8_t choice, TestCalculator* calc, TestChild* child) {
    switch (choice % 3) {
        case 0:
            return nullptr;
        case 1:
            calc->AddRef();
            return calc;
        default:
            child->AddRef();
            return child;
    }
}

// One argument; by-reference ones each take a target of their own.
void MakeArgument(Input& in, VARIANT& v, Targets& t, TestCalculator* calc, TestChild* child) {
    // Set first because case 0 and a failed array creation leave v as it is here, empty.
    VariantInit(&v);
    uint8_t kind = in.Byte() % 18;
    // Nested by-reference variants can use more targets than there are arguments. With all eight
    // taken the kind falls back to 0, which keeps slot inside the arrays and also ends the
    // recursion of case 15.
    if (kind >= 13 && kind <= 16 && t.used == 8) kind = 0;  // no target left to refer to
    const size_t slot = kind >= 13 && kind <= 16 ? t.used++ : 0;
    switch (kind) {
        case 0:
            break;  // VT_EMPTY
        case 1:
            v.vt = VT_NULL;
            break;
        case 2:
            v.vt = VT_I2;
            v.iVal = static_cast<SHORT>(in.Word());
            break;
        case 3:
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(in.Word());
            break;
        case 4: {
            v.vt = VT_R8;
            const uint64_t bits = static_cast<uint64_t>(in.Word()) | static_cast<uint64_t>(in.Word()) << 32;
            __builtin_memcpy(&v.dblVal, &bits, sizeof bits);
            break;
        }
        case 5: {
            const std::u16string text = in.Text();
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            break;
        }
        case 6:
            v.vt = VT_BOOL;
            v.boolVal = (in.Byte() & 1) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case 7:
            v.vt = VT_ERROR;
            v.scode = (in.Byte() & 1) ? DISP_E_PARAMNOTFOUND : static_cast<SCODE>(in.Word());
            break;
        case 8:
            v.vt = VT_DISPATCH;
            v.pdispVal = ObjectOf(in.Byte(), calc, child);
            break;
        case 9:
            v.vt = VT_UNKNOWN;
            v.punkVal = ObjectOf(in.Byte(), calc, child);
            break;
        case 10:
            v.vt = VT_DATE;
            v.date = static_cast<double>(static_cast<int32_t>(in.Word())) / 7.0;
            break;
        case 11:
            v.vt = VT_CY;
            v.cyVal.int64 = static_cast<int32_t>(in.Word());
            break;
        case 12:
            v.vt = VT_UI1;
            v.bVal = in.Byte();
            break;
        case 13:
            t.numbers[slot] = static_cast<LONG>(in.Word());
            v.vt = VT_BYREF | VT_I4;
            // The pointer is null when the low three bits are all zero, which used-up input gives
            // too; the slot stays taken either way.
            v.plVal = (in.Byte() & 7) ? &t.numbers[slot] : nullptr;
            break;
        case 14: {
            const std::u16string text = in.Text();
            SysFreeString(t.texts[slot]);
            t.texts[slot] = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            v.vt = VT_BYREF | VT_BSTR;
            v.pbstrVal = &t.texts[slot];
            break;
        }
        case 15: {
            VariantClear(&t.variants[slot]);
            // The slot was taken before this call, so an inner by-reference argument gets another
            // one. Kind bytes 15, 15, 0 make v point at variants[0], which points at variants[1],
            // which is empty.
            MakeArgument(in, t.variants[slot], t, calc, child);
            v.vt = VT_BYREF | VT_VARIANT;
            v.pvarVal = &t.variants[slot];
            break;
        }
        case 16: {
            if (t.objects[slot]) t.objects[slot]->Release();
            t.objects[slot] = ObjectOf(in.Byte(), calc, child);
            v.vt = VT_BYREF | VT_DISPATCH;
            v.ppdispVal = &t.objects[slot];
            break;
        }
        default: {
            const ULONG count = in.Byte() % 5;
            SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
            if (!array) break;
            for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
                VARIANT item;
                VariantInit(&item);
                item.vt = VT_I4;
                item.lVal = static_cast<LONG>(in.Byte());
                SafeArrayPutElement(array, &i, &item);
            }
            v.vt = VT_ARRAY | VT_VARIANT;
            v.parray = array;
            break;
        }
    }
}

// One DispInvoke with the arguments the input describes; everything the call
// handed back and every argument is cleared before it returns.
void Invoke(Input& in, ITypeInfo* info, DISPID member, WORD flags, TestCalculator* calc, TestChild* child) {
    // By-reference arguments point into targets, so it has to outlive the call and the clearing of
    // args below.
    Targets targets;
    const UINT argCount = in.Byte() % 7;
    std::vector<VARIANT> args(argCount ? argCount : 1);
    for (UINT i = 0; i < argCount; ++i) MakeArgument(in, args[i], targets, calc, child);
    // Never more names than arguments, as DISPPARAMS pairs the named ids with the first arguments
    // of the array. With 3 arguments a byte of 6 gives 2 names.
    const UINT namedCount = argCount ? in.Byte() % (argCount + 1) : 0;
    std::vector<DISPID> named(namedCount ? namedCount : 1);
    for (UINT i = 0; i < namedCount; ++i) {
        const uint8_t n = in.Byte();
        named[i] = (n & 0x80) ? DISPID_PROPERTYPUT : static_cast<DISPID>(n % 8);
    }
    DISPPARAMS params{argCount ? args.data() : nullptr, namedCount ? named.data() : nullptr, argCount,
                      namedCount};

    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    // Starts beyond any argument index, so a type mismatch reported without setting it fails the
    // test below.
    UINT argErr = 0xFFFFFFFFu;
    const bool wantResult = in.Byte() & 1;
    // DispInvoke takes the instance as a void pointer, so the cast has to choose the interface
    // that goes with the type information.
    const HRESULT hr = DispInvoke(static_cast<ITestCalculator*>(calc), info, member, flags, &params,
                                  wantResult ? &result : nullptr, &excep, &argErr);
    if (hr == DISP_E_TYPEMISMATCH && argErr >= argCount) __builtin_trap();  // names no argument
    VariantClear(&result);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    for (UINT i = 0; i < argCount; ++i) VariantClear(&args[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    TestCalculator* calc = new TestCalculator;
    TestChild* child = new TestChild;
    ITypeInfo* info = nullptr;
    if (FAILED(calc->GetTypeInfo(0, 0, &info))) __builtin_trap();

    // A member by name (with named arguments' names), or by dispatch id.
    DISPID member = 0;
    const uint8_t how = in.Byte();
    if (how & 1) {
        std::vector<std::u16string> names(1 + in.Byte() % 3);
        for (std::u16string& name : names) name = in.Text();
        // The pointers lead into the strings in names, so names must not change until the lookup
        // is done. The first is the member, the others are its arguments.
        std::vector<LPOLESTR> pointers;
        for (std::u16string& name : names) pointers.push_back(name.data());
        std::vector<DISPID> ids(names.size(), 0);
        const HRESULT hr =
            DispGetIDsOfNames(info, pointers.data(), static_cast<UINT>(pointers.size()), ids.data());
        if (SUCCEEDED(hr) && ids[0] == DISPID_UNKNOWN) __builtin_trap();
        // A failed lookup goes on to the invoke as well, with whatever ids[0] holds; it began as
        // 0.
        member = ids[0];
    } else {
        static const DISPID kMembers[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,         9,
                                          10, 11, 12, 13, 14, -4, -3, -1, 0x60020000};
        // The low bit chose this branch, so the index comes from the bits above it: 0x1E gives 15,
        // the entry -4.
        member = kMembers[(how >> 1) % (sizeof kMembers / sizeof kMembers[0])];
    }
    const WORD flags = static_cast<WORD>(in.Byte() & 0x0F);
    Invoke(in, info, member, flags, calc, child);
    // Error information belongs to the thread and would otherwise carry over into the next input.
    SetErrorInfo(0, nullptr);
    info->Release();
    // Read before the two releases below, since those may destroy the objects. Arguments and
    // targets were given back when Invoke returned, so the reference from new should be the one
    // left.
    if (calc->Refs() != 1 || child->Refs() != 1) __builtin_trap();  // a reference kept or lost
    calc->Release();
    child->Release();
    return 0;
}
