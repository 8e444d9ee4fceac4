// Dispatch over hand-written type-library data (the format of
// comrt/typelib_data.h): what the runtime does on its own, whatever wrote the
// data.
#include <gtest/gtest.h>

#include <stdexcept>

#include "comrt/comrt.h"
#include "comrt/typelib_data.h"
#include "test_support/temporary_registry.h"

namespace {

const GUID kLibid = {0x5A1D3C7E, 0x2B4F, 0x4C6A, {0x8E, 0x0B, 0x2D, 0x4F, 0x6A, 0x8C, 0x0E, 0x11}};
const IID kIid = {0x5A1D3C7E, 0x2B4F, 0x4C6A, {0x8E, 0x0B, 0x2D, 0x4F, 0x6A, 0x8C, 0x0E, 0x12}};

// The arguments arrive in declaration order, a[0] for x and a[1] for the locale, while the [out,
// retval] value goes through r instead of a third element of a.
HRESULT LocaleThunk(IUnknown*, VARIANT* a, VARIANT* r) {  // ([in] LONG x, [lcid] LCID l, [out, retval] LONG* y)
    r->vt = VT_I4;
    r->lVal = a[0].lVal + LONG(a[1].ulVal);
    return S_OK;
}
// Gives the runtime a C++ exception to stop at the Invoke boundary and turn into an HRESULT.
HRESULT ThrowingThunk(IUnknown*, VARIANT*, VARIANT*) { throw std::runtime_error("escaped"); }

// Describes the parameters of LocaleThunk in order. PARAMFLAG_FLCID marks the one the runtime
// fills in, and PARAMFLAG_FRETVAL the one that becomes the call's result, so a caller passes x
// alone. The element type of y is a pointer to VT_I4, and its variant type says the same with
// VT_BYREF.
const ComRtTlbElem kLocaleParams[] = {
    {u"x", {VT_I4, 0, 0, 0}, COMRT_TLB_REF_NONE, VT_I4, PARAMFLAG_FIN, nullptr, nullptr},
    {u"l", {VT_UI4, 0, 0, 0}, COMRT_TLB_REF_NONE, VT_UI4, PARAMFLAG_FIN | PARAMFLAG_FLCID, nullptr, nullptr},
    {u"y", {VT_PTR, VT_I4, 0, 0}, COMRT_TLB_REF_NONE, VARTYPE(VT_BYREF | VT_I4), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL,
     nullptr, nullptr},
};
const ComRtTlbElem kHresult = {nullptr, {VT_HRESULT, 0, 0, 0}, COMRT_TLB_REF_NONE, VT_HRESULT, 0, nullptr, nullptr};
// The tests call these members by their ids 1, 2 and 3. The parameter count of Locale has to match
// the length of kLocaleParams, and the null at the end of NoThunk leaves it described but not
// callable.
const ComRtTlbFunc kFuncs[] = {
    {u"Locale", 1, INVOKE_FUNC, 0, 0, 3, kLocaleParams, kHresult, FALSE, nullptr, 0, &LocaleThunk},
    {u"Throws", 2, INVOKE_FUNC, 0, 1, 0, nullptr, kHresult, FALSE, nullptr, 0, &ThrowingThunk},
    {u"NoThunk", 3, INVOKE_FUNC, 0, 2, 0, nullptr, kHresult, FALSE, nullptr, 0, nullptr},
};
// The base is named by a special reference to IDispatch instead of an index into this table. The
// function count 3 has to match kFuncs.
const ComRtTlbType kTypes[] = {
    {TKIND_DISPATCH, u"IHand", &kIid, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE, 0, 0, nullptr, 0,
     COMRT_TLB_REF_IDISPATCH, 3, kFuncs, 0, nullptr, 0, nullptr},
};
// The locale 0x409 given here is the value LocaleThunk receives for its second argument.
const ComRtTlbLibrary kLibrary = {COMRT_TLB_MAGIC, COMRT_TLB_FORMAT, u"HandLib", &kLibid, 1, 0, 0x409, 0,
                                  nullptr, nullptr, 0, 1, kTypes, 0, nullptr};

// A library that imports two types: one described by a library linked into
// the process (version 2.1, asked for as 2.0), one by a library nobody has.
const GUID kOtherLibid = {0x5A1D3C7E, 0x2B4F, 0x4C6A, {0x8E, 0x0B, 0x2D, 0x4F, 0x6A, 0x8C, 0x0E, 0x21}};
// Both entries of kImports use this IID, so the library id alone decides which of them can be
// resolved.
const IID kOtherIid = {0x5A1D3C7E, 0x2B4F, 0x4C6A, {0x8E, 0x0B, 0x2D, 0x4F, 0x6A, 0x8C, 0x0E, 0x22}};
// No library data in these tests carries this id, which is what makes the import of IGone fail.
const GUID kMissingLibid = {0x5A1D3C7E, 0x2B4F, 0x4C6A, {0x8E, 0x0B, 0x2D, 0x4F, 0x6A, 0x8C, 0x0E, 0x23}};
const IID kImportingIid = {0x5A1D3C7E, 0x2B4F, 0x4C6A, {0x8E, 0x0B, 0x2D, 0x4F, 0x6A, 0x8C, 0x0E, 0x24}};
const ComRtTlbType kOtherTypes[] = {
    {TKIND_DISPATCH, u"IOther", &kOtherIid, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE, 0, 0, nullptr, 0,
     COMRT_TLB_REF_IDISPATCH, 0, nullptr, 0, nullptr, 0, nullptr},
};
const ComRtTlbLibrary kOther = {COMRT_TLB_MAGIC, COMRT_TLB_FORMAT, u"OtherLib", &kOtherLibid, 2, 1, 0x409, 0,
                                nullptr, nullptr, 0, 1, kOtherTypes, 0, nullptr};
// The order matters: COMRT_TLB_REF_IMPORTED(0) and (1) in kImportParams are positions in this
// table.
const ComRtTlbImport kImports[] = {
    {u"IOther", &kOtherIid, &kOtherLibid, 2, 0},
    {u"IGone", &kOtherIid, &kMissingLibid, 1, 0},
};
// Each parameter is a pointer to a user-defined type, so a reader follows VT_PTR to VT_USERDEFINED
// and takes the reference from there. In a VARIANT the same parameter travels as VT_DISPATCH.
const ComRtTlbElem kImportParams[] = {
    {u"found", {VT_PTR, VT_USERDEFINED, 0, 0}, COMRT_TLB_REF_IMPORTED(0), VT_DISPATCH, PARAMFLAG_FIN, nullptr, nullptr},
    {u"gone", {VT_PTR, VT_USERDEFINED, 0, 0}, COMRT_TLB_REF_IMPORTED(1), VT_DISPATCH, PARAMFLAG_FIN, nullptr, nullptr},
};
// Take has no thunk because the tests read its description and do not call it.
const ComRtTlbFunc kImportFuncs[] = {
    {u"Take", 1, INVOKE_FUNC, 0, 0, 2, kImportParams, kHresult, FALSE, nullptr, 0, nullptr},
};
const ComRtTlbType kImportingTypes[] = {
    {TKIND_DISPATCH, u"IImporting", &kImportingIid, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE, 0, 0, nullptr, 0,
     COMRT_TLB_REF_IDISPATCH, 1, kImportFuncs, 0, nullptr, 0, nullptr},
};
// Shares its library id with kLibrary but has version 3.0 instead of 1.0. The import count 2 must
// cover the highest index that kImportParams uses, which is 1.
const ComRtTlbLibrary kImporting = {COMRT_TLB_MAGIC, COMRT_TLB_FORMAT, u"ImportingLib", &kLibid, 3, 0, 0x409, 0,
                                    nullptr, nullptr, 0, 1, kImportingTypes, 2, kImports};

// Builds a type library from kLibrary for each test and keeps the ITypeInfo of IHand, through
// which the tests look up names and invoke members.
class DispatchData : public ::testing::Test {
protected:
    void SetUp() override {
        ITypeLib* lib = nullptr;
        ASSERT_EQ(ComRtCreateTypeLibFromData(&kLibrary, &lib), S_OK);
        ASSERT_EQ(lib->GetTypeInfoOfGuid(kIid, &info), S_OK);
        // The library reference is dropped at once, so the type info has to keep what it needs
        // alive by itself.
        lib->Release();
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT ends SetUp early, and info is still null then.
        if (info) info->Release();
    }
    ITypeInfo* info = nullptr;
    IUnknown* self = reinterpret_cast<IUnknown*>(this);  // never called through: the thunks ignore it
};

TEST_F(DispatchData, LocaleParameterTakesTheLibrarysLocale) {
    // The data spells the name "Locale"; the lower-case lookup shows that case does not matter.
    LPOLESTR name[] = {const_cast<LPOLESTR>(u"locale")};
    DISPID id = 0;
    ASSERT_EQ(DispGetIDsOfNames(info, name, 1, &id), S_OK);
    EXPECT_EQ(id, 1);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 1;
    // One argument serves a function described with three parameters: the locale comes from the
    // library and the return value goes to result.
    DISPPARAMS dp{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(DispInvoke(self, info, 1, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK);
    // The thunk adds x and the locale: 1 + 0x409 = 0x40A.
    EXPECT_EQ(result.lVal, 0x409 + 1);
}

TEST_F(DispatchData, FailuresOfTheCallItself) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO ei{};
    // an exception thrown by a member does not cross the call
    EXPECT_EQ(info->Invoke(self, 2, DISPATCH_METHOD, &none, nullptr, &ei, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, E_UNEXPECTED);
    // Without an EXCEPINFO to carry the details, the error code itself is returned instead of
    // DISP_E_EXCEPTION.
    EXPECT_EQ(info->Invoke(self, 2, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_UNEXPECTED);
    // a member without a thunk cannot be called
    EXPECT_EQ(info->Invoke(self, 3, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // malformed parameters
    DISPID named = 0;
    // Claims one named argument but zero arguments in total, which contradicts itself, since named
    // arguments are part of the total.
    DISPPARAMS bad{nullptr, &named, 0, 1};
    EXPECT_EQ(info->Invoke(self, 1, DISPATCH_METHOD, &bad, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(info->Invoke(self, 1, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(info->Invoke(nullptr, 1, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
}

// Each case damages one thing in a copy of valid data, so the refusal can be traced to that
// change. lib.types points at the local type, so later assignments to type change what lib
// describes.
TEST(DispatchDataChecks, DataThatPointsOutsideItselfIsRefused) {
    ComRtTlbType type = kTypes[0];
    type.baseType = 5;  // no such type
    ComRtTlbLibrary lib = kLibrary;
    lib.types = &type;
    // Starts as a non-null value that is not dereferenced, so the null check below proves that a
    // failed creation clears the pointer.
    ITypeLib* out = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(ComRtCreateTypeLibFromData(&lib, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    ComRtTlbFunc func = kFuncs[0];
    func.params = nullptr;  // three parameters, none given
    // Undoes the bad base type, leaving the absent parameter table as the only damage.
    type = kTypes[0];
    type.funcCount = 1;
    type.funcs = &func;
    EXPECT_EQ(ComRtCreateTypeLibFromData(&lib, &out), E_INVALIDARG);
    lib.format = COMRT_TLB_FORMAT + 1;
    // Restores the valid type so that the format number is the only thing wrong.
    type = kTypes[0];
    EXPECT_EQ(ComRtCreateTypeLibFromData(&lib, &out), E_INVALIDARG);
    EXPECT_EQ(ComRtCreateTypeLibFromData(nullptr, &out), E_INVALIDARG);
}

// The type a parameter refers to, through the parameter's type description.
HRESULT ReferencedType(ITypeInfo* info, SHORT param, ITypeInfo** out) {
    // Looks at function 0 only, so info must have one with more than param parameters. On success
    // the caller owns the reference in out.
    FUNCDESC* fd = nullptr;
    HRESULT hr = info->GetFuncDesc(0, &fd);
    if (FAILED(hr)) return hr;
    const TYPEDESC& td = fd->lprgelemdescParam[param].tdesc;
    EXPECT_EQ(td.vt, VT_PTR);
    EXPECT_EQ(td.lptdesc->vt, VT_USERDEFINED);
    // The type description belongs to fd, so the reference has to be used before ReleaseFuncDesc.
    hr = info->GetRefTypeInfo(td.lptdesc->hreftype, out);
    info->ReleaseFuncDesc(fd);
    return hr;
}

TEST(DispatchDataImports, AnImportedTypeIsTheDescriptionOfItsOwnLibraryWhileThatIsThere) {
    VmTest::TemporaryRegistry registry{"dispatch-data-imports"};  // registers nothing: imports are not found there
    ITypeLib* lib = nullptr;
    ASSERT_EQ(ComRtCreateTypeLibFromData(&kImporting, &lib), S_OK);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kImportingIid, &info), S_OK);
    lib->Release();

    // info already exists at this point, so creating the importing library did not need the other
    // one; the import is looked up when it is asked for.
    ComRtAnnounceTypeLibData(&kOther);
    ITypeInfo* other = nullptr;
    ASSERT_EQ(ReferencedType(info, 0, &other), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(other->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, kOtherIid));
    other->ReleaseTypeAttr(attr);
    ITypeLib* owner = nullptr;
    ASSERT_EQ(other->GetContainingTypeLib(&owner, nullptr), S_OK);
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(owner->GetLibAttr(&libAttr), S_OK);
    EXPECT_TRUE(IsEqualGUID(libAttr->guid, kOtherLibid));
    // The import asks for 2.0 and the linked library is 2.1, so a higher minor version satisfies
    // the request.
    EXPECT_EQ(libAttr->wMinorVerNum, 1);
    owner->ReleaseTLibAttr(libAttr);
    owner->Release();
    other->Release();

    // a library that is neither linked nor registered: the registry's answer
    other = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(ReferencedType(info, 1, &other), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(other, nullptr);
    ComRtRevokeTypeLibData(&kOther);
    // The same reference resolved before the revocation, so an earlier success must not be
    // remembered once the data is withdrawn.
    EXPECT_EQ(ReferencedType(info, 0, &other), TYPE_E_LIBNOTREGISTERED);
    // a reference to an import the library does not have
    EXPECT_EQ(info->GetRefTypeInfo(0x40000000u | 7, &other), TYPE_E_ELEMENTNOTFOUND);
    info->Release();
}

TEST(DispatchDataImports, ImportsThatPointOutsideTheDataAreRefused) {
    ComRtTlbLibrary lib = kImporting;
    ITypeLib* out = nullptr;
    // With a count of 1 the only valid index is 0, while the parameter "gone" still refers to
    // index 1.
    lib.importCount = 1;  // the second parameter's import is gone
    EXPECT_EQ(ComRtCreateTypeLibFromData(&lib, &out), E_INVALIDARG);
    lib = kImporting;
    lib.imports = nullptr;
    EXPECT_EQ(ComRtCreateTypeLibFromData(&lib, &out), E_INVALIDARG);
    // A local copy is needed because kImports is const; only the second entry's library id is then
    // removed.
    ComRtTlbImport imports[] = {kImports[0], kImports[1]};
    imports[1].libid = nullptr;
    lib = kImporting;
    lib.imports = imports;
    EXPECT_EQ(ComRtCreateTypeLibFromData(&lib, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
