// ITypeLib and ITypeInfo over the generated data of the test library: order,
// kinds and flags, the two sides of a dual interface, FindName, documentation.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TypelibTestLib.h"
#include "comrt/typelib_data.h"

namespace {

// Gives each test its own reference to the test library and helpers that look up types and names
// in it.
class TypeLibInfo : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use lib without checking
    // it.
    void SetUp() override { ASSERT_EQ(ComRtCreateTypeLibFromData(&VmTestTypeLibResource, &lib), S_OK); }
    void TearDown() override {
        // TearDown runs even after SetUp has failed, when lib is still null.
        if (lib) lib->Release();
    }
    // The caller releases the result. A failed lookup is recorded as a test failure, but the test
    // goes on.
    ITypeInfo* Info(const GUID& guid) {
        ITypeInfo* ti = nullptr;
        EXPECT_EQ(lib->GetTypeInfoOfGuid(guid, &ti), S_OK);
        return ti;
    }
    // Without a member id it gives the name of the type itself. The text is copied before the BSTR
    // is freed, and a missing name becomes an empty string.
    static std::u16string Name(ITypeInfo* ti, MEMBERID id = MEMBERID_NIL) {
        BSTR name = nullptr;
        ti->GetDocumentation(id, &name, nullptr, nullptr, nullptr);
        std::u16string s = name ? name : u"";
        SysFreeString(name);
        return s;
    }
    ITypeLib* lib = nullptr;
};

TEST_F(TypeLibInfo, LibraryAttributesAndOrderOfFirstMention) {
    TLIBATTR* la = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
    EXPECT_TRUE(IsEqualGUID(la->guid, LIBID_TypelibTestLib));
    EXPECT_EQ(la->wMajorVerNum, 1);
    EXPECT_EQ(la->wMinorVerNum, 0);
    lib->ReleaseTLibAttr(la);
    BSTR name = nullptr, doc = nullptr;
    // Index -1 asks for the documentation of the library and not of one of its types.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"TypelibTestLib");
    EXPECT_EQ(std::u16string(doc), u"Typelib Test Library 1.0");
    SysFreeString(name);
    SysFreeString(doc);

    // forward reference, enumeration, class (bringing in ITestChild), then TestChild
    const std::pair<const char16_t*, TYPEKIND> expected[] = {{u"ITestCalculator", TKIND_DISPATCH},
                                                             {u"TestColour", TKIND_ENUM},
                                                             {u"TestCalculator", TKIND_COCLASS},
                                                             {u"ITestChild", TKIND_DISPATCH},
                                                             {u"TestChild", TKIND_COCLASS},
                                                             {u"ITestGrandChild", TKIND_DISPATCH}};
    // A fatal check, because the loop below reads the six expected entries by index.
    ASSERT_EQ(lib->GetTypeInfoCount(), 6u);
    for (UINT i = 0; i < 6; ++i) {
        ITypeInfo* ti = nullptr;
        ASSERT_EQ(lib->GetTypeInfo(i, &ti), S_OK);
        EXPECT_EQ(Name(ti), expected[i].first);
        TYPEKIND kind;
        // The kind can be read from the library by index and from the type's own attributes. Both
        // have to agree with the table.
        ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, expected[i].second);
        TYPEATTR* ta = nullptr;
        ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
        EXPECT_EQ(ta->typekind, expected[i].second);
        ti->ReleaseTypeAttr(ta);
        ti->Release();
    }
    ITypeInfo* ti = nullptr;
    // With six types the last index is 5, so 6 is the first one out of range.
    EXPECT_EQ(lib->GetTypeInfo(6, &ti), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(lib->GetTypeInfoOfGuid(IID_ITestPrivate, &ti), TYPE_E_ELEMENTNOTFOUND);  // outside the library
}

TEST_F(TypeLibInfo, FlagsOfClassesInterfacesAndEnumerations) {
    struct Case {
        const GUID* guid;
        WORD flags;
        WORD cImplTypes;
    } cases[] = {
        {&CLSID_TestCalculator, TYPEFLAG_FCANCREATE | TYPEFLAG_FAPPOBJECT | TYPEFLAG_FPREDECLID, 2},
        {&CLSID_TestChild, TYPEFLAG_FHIDDEN | TYPEFLAG_FRESTRICTED, 2},
        {&IID_ITestCalculator, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, 1},
        {&IID_ITestChild, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FHIDDEN, 1},
    };
    for (auto& c : cases) {
        ITypeInfo* ti = Info(*c.guid);
        ASSERT_NE(ti, nullptr);
        TYPEATTR* ta = nullptr;
        ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
        // Compared as a whole and not bit by bit, so a flag too many fails as well as one too few.
        EXPECT_EQ(ta->wTypeFlags, c.flags) << std::string(Name(ti).begin(), Name(ti).end());
        EXPECT_EQ(ta->cImplTypes, c.cImplTypes);
        ti->ReleaseTypeAttr(ta);
        ti->Release();
    }
    // the class's interfaces: the default one first
    ITypeInfo* cls = Info(CLSID_TestCalculator);
    INT flags = 0;
    // Index 0 is the class's default interface. The second one carries no flags at all.
    ASSERT_EQ(cls->GetImplTypeFlags(0, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    ASSERT_EQ(cls->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, 0);
    HREFTYPE href = 0;
    ASSERT_EQ(cls->GetRefTypeOfImplType(1, &href), S_OK);
    ITypeInfo* child = nullptr;
    // Resolved through cls, the ITypeInfo that issued the reference.
    ASSERT_EQ(cls->GetRefTypeInfo(href, &child), S_OK);
    EXPECT_EQ(Name(child), u"ITestChild");
    child->Release();
    cls->Release();
}

TEST_F(TypeLibInfo, DualInterfaceHasADispatchAndAnInterfaceSide) {
    ITypeInfo* disp = Info(IID_ITestCalculator);
    HREFTYPE href = 0;
    // The index -1 leads from the dispatch side to the interface side of the same dual interface.
    ASSERT_EQ(disp->GetRefTypeOfImplType(UINT(-1), &href), S_OK);
    ITypeInfo* vtbl = nullptr;
    ASSERT_EQ(disp->GetRefTypeInfo(href, &vtbl), S_OK);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(vtbl->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_INTERFACE);
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FDUAL);
    EXPECT_EQ(ta->cFuncs, 15);
    // The method table counts the seven slots of IUnknown and IDispatch before the interface's own
    // fifteen, so 22 pointers, or 176 bytes where a pointer has 8.
    EXPECT_EQ(ta->cbSizeVft, (7 + 15) * sizeof(void*));
    vtbl->ReleaseTypeAttr(ta);

    // the interface side shows the HRESULT and the [retval] parameter; the
    // dispatch side the retval's type
    FUNCDESC* fd = nullptr;
    // Index 0 is the first of the interface's own members, not one of IUnknown or IDispatch.
    ASSERT_EQ(vtbl->GetFuncDesc(0, &fd), S_OK);
    EXPECT_EQ(fd->memid, 1);
    EXPECT_EQ(fd->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(fd->cParams, 3);
    // Its slot follows the seven inherited ones, at byte 56 with pointers of 8 bytes.
    EXPECT_EQ(fd->oVft, SHORT(7 * sizeof(void*)));
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_HRESULT);
    EXPECT_EQ(fd->lprgelemdescParam[2].tdesc.vt, VT_PTR);
    EXPECT_EQ(fd->lprgelemdescParam[2].tdesc.lptdesc->vt, VT_I4);
    EXPECT_EQ(fd->lprgelemdescParam[2].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    vtbl->ReleaseFuncDesc(fd);
    ASSERT_EQ(disp->GetFuncDesc(0, &fd), S_OK);
    EXPECT_EQ(fd->funckind, FUNC_DISPATCH);
    // One parameter fewer than on the interface side, as the LONG behind the [retval] pointer has
    // become the return type.
    EXPECT_EQ(fd->cParams, 2);
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_I4);
    disp->ReleaseFuncDesc(fd);
    // a default value, and an interface parameter referring to its type
    ASSERT_EQ(disp->GetFuncDesc(4, &fd), S_OK);
    ASSERT_EQ(fd->cParams, 2);
    // A reference into the descriptor, so it must not be used once fd is released.
    const PARAMDESC& pd = fd->lprgelemdescParam[1].paramdesc;
    EXPECT_EQ(pd.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT);
    // The default value sits behind this pointer, so the test must stop here if it is null.
    ASSERT_NE(pd.pparamdescex, nullptr);
    EXPECT_EQ(pd.pparamdescex->varDefaultValue.vt, VT_I4);
    EXPECT_EQ(pd.pparamdescex->varDefaultValue.lVal, 10);
    disp->ReleaseFuncDesc(fd);
    ASSERT_EQ(disp->GetFuncDesc(9, &fd), S_OK);
    // This too points into the descriptor, which is why fd is released only after the type
    // reference has been resolved.
    const TYPEDESC& td = fd->lprgelemdescParam[0].tdesc;
    ASSERT_EQ(td.vt, VT_PTR);
    ASSERT_EQ(td.lptdesc->vt, VT_USERDEFINED);
    ITypeInfo* ref = nullptr;
    ASSERT_EQ(disp->GetRefTypeInfo(td.lptdesc->hreftype, &ref), S_OK);
    EXPECT_EQ(Name(ref), u"ITestChild");
    ref->Release();
    disp->ReleaseFuncDesc(fd);

    // the base: IDispatch
    ASSERT_EQ(disp->GetRefTypeOfImplType(0, &href), S_OK);
    ITypeInfo* base = nullptr;
    ASSERT_EQ(disp->GetRefTypeInfo(href, &base), S_OK);
    EXPECT_EQ(Name(base), u"IDispatch");
    base->Release();

    ITypeLib* containing = nullptr;
    // Set to a value that is not expected, so that the 0 checked below must have been written by
    // the call.
    UINT index = 99;
    ASSERT_EQ(vtbl->GetContainingTypeLib(&containing, &index), S_OK);
    // The interface side belongs to the same library object and reports index 0, the place of
    // ITestCalculator in the library's order.
    EXPECT_EQ(containing, lib);
    EXPECT_EQ(index, 0u);
    containing->Release();
    vtbl->Release();
    disp->Release();
}

TEST_F(TypeLibInfo, DerivedInterfaceReachesItsBasesMembers) {
    ITypeInfo* disp = Info(IID_ITestGrandChild);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"level")};
    MEMBERID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(names, 1, &id), S_OK);
    // Level is declared by ITestChild, and its id is the same when it is looked up through the
    // derived interface.
    EXPECT_EQ(id, 0x60020000);
    LPOLESTR younger[] = {const_cast<LPOLESTR>(u"Younger")};
    ASSERT_EQ(disp->GetIDsOfNames(younger, 1, &id), S_OK);
    EXPECT_EQ(id, 0x60030001);  // one level deeper than its base
    // the interface side: the base's slots come first, then its own
    HREFTYPE href = 0;
    ASSERT_EQ(disp->GetRefTypeOfImplType(UINT(-1), &href), S_OK);
    ITypeInfo* vtbl = nullptr;
    ASSERT_EQ(disp->GetRefTypeInfo(href, &vtbl), S_OK);
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(vtbl->GetFuncDesc(0, &fd), S_OK);
    EXPECT_EQ(fd->memid, 100);
    // The base's three members come between the seven slots of IDispatch and this one, so it is in
    // slot 10, at byte 80 with pointers of 8 bytes.
    EXPECT_EQ(fd->oVft, SHORT((7 + 3) * sizeof(void*)));
    vtbl->ReleaseFuncDesc(fd);
    // From the interface side the base is an interface side as well, as the kind checked below
    // shows.
    ASSERT_EQ(vtbl->GetRefTypeOfImplType(0, &href), S_OK);
    ITypeInfo* base = nullptr;
    ASSERT_EQ(vtbl->GetRefTypeInfo(href, &base), S_OK);
    EXPECT_EQ(Name(base), u"ITestChild");
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(base->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_INTERFACE);
    base->ReleaseTypeAttr(ta);
    base->Release();
    vtbl->Release();
    disp->Release();
}

TEST_F(TypeLibInfo, FindNameFindsTypesAndMembersWithoutRegardToCase) {
    struct Case {
        const char16_t* name;
        const char16_t* type;
        MEMBERID memid;
        const char16_t* spelling;
    } cases[] = {
        {u"itestcalculator", u"ITestCalculator", MEMBERID_NIL, u"ITestCalculator"},
        {u"ADD", u"ITestCalculator", 1, u"Add"},
        {u"level", u"ITestChild", 0x60020000, u"Level"},
        {u"tcgreen", u"TestColour", 0x40000001, u"tcGreen"},
        {u"TestChild", u"TestChild", MEMBERID_NIL, u"TestChild"},
    };
    for (auto& c : cases) {
        // A writable copy, because FindName writes the library's own spelling back into the
        // buffer: "ADD" comes back as "Add".
        std::u16string buf = c.name;
        ITypeInfo* found[2] = {};
        MEMBERID ids[2] = {};
        // On input the room in the arrays, on output the number of matches. With room for two, a
        // count of 1 shows that there is a single match.
        USHORT count = 2;
        ASSERT_EQ(lib->FindName(buf.data(), 0, found, ids, &count), S_OK);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(Name(found[0]), c.type);
        EXPECT_EQ(ids[0], c.memid);
        EXPECT_EQ(buf, c.spelling);
        found[0]->Release();
    }
    std::u16string unknown = u"Secret";  // a member of the private interface
    ITypeInfo* found = nullptr;
    MEMBERID id = 0;
    USHORT count = 1;
    // Finding nothing is not an error: the call succeeds and sets the count to 0.
    ASSERT_EQ(lib->FindName(unknown.data(), 0, &found, &id, &count), S_OK);
    EXPECT_EQ(count, 0);
    BOOL isName = TRUE;
    ASSERT_EQ(lib->IsName(unknown.data(), 0, &isName), S_OK);
    EXPECT_FALSE(isName);
}

TEST_F(TypeLibInfo, EnumerationMembersAndDocumentation) {
    ITypeInfo* ti = nullptr;
    // Index 1 is TestColour, by the order of the library checked in the first test.
    ASSERT_EQ(lib->GetTypeInfo(1, &ti), S_OK);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
    ASSERT_EQ(ta->cVars, 4);
    ti->ReleaseTypeAttr(ta);
    // The last value has its top bit set, so it is negative as a LONG and must come through VT_I4
    // unchanged.
    const LONG values[] = {1, 16, 17, LONG(0x80040A01)};
    for (UINT i = 0; i < 4; ++i) {
        VARDESC* vd = nullptr;
        ASSERT_EQ(ti->GetVarDesc(i, &vd), S_OK);
        EXPECT_EQ(vd->varkind, VAR_CONST);
        // The ids run on from 0x40000000 in declaration order, so the third member has 0x40000002.
        EXPECT_EQ(vd->memid, MEMBERID(0x40000000 + i));
        ASSERT_EQ(vd->lpvarValue->vt, VT_I4);
        EXPECT_EQ(vd->lpvarValue->lVal, values[i]);
        ti->ReleaseVarDesc(vd);
    }
    BSTR doc = nullptr;
    ASSERT_EQ(ti->GetDocumentation(0x40000001, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(doc), u"Green as grass");
    SysFreeString(doc);
    BSTR names[2] = {};
    UINT n = 0;
    ASSERT_EQ(ti->GetNames(0x40000002, names, 2, &n), S_OK);
    // There is room for two names but a constant has no parameters, so its own name is the only
    // one.
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(std::u16string(names[0]), u"tcBlue");
    SysFreeString(names[0]);
    ti->Release();
}

TEST(TypeLibLifetime, ConcurrentCreationAndReleaseOfOneLibrary) {
    // the library object is created and destroyed again and again while other
    // threads look it up: every lookup gets a live object
    std::vector<std::thread> threads;
    // Eight threads with 2000 rounds each make 16000 lookups of the same library data.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                ITypeLib* lib = nullptr;
                ASSERT_EQ(ComRtCreateTypeLibFromData(&VmTestTypeLibResource, &lib), S_OK);
                ITypeInfo* ti = nullptr;
                ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_ITestChild, &ti), S_OK);
                // Released before the type is used, so the type description alone must keep its
                // data valid. When no other thread holds the library at this moment, that is put
                // to the test.
                lib->Release();
                TYPEATTR* ta = nullptr;
                ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
                EXPECT_EQ(ta->cFuncs, 3);
                ti->ReleaseTypeAttr(ta);
                ti->Release();
            }
        });
    }
    // All threads must be joined before the vector is destroyed, since destroying a joinable
    // thread ends the program.
    for (auto& t : threads) t.join();
}

TEST_F(TypeLibInfo, SameDataSameLibraryAndBadDataRefused) {
    ITypeLib* again = nullptr;
    ASSERT_EQ(ComRtCreateTypeLibFromData(&VmTestTypeLibResource, &again), S_OK);
    // The same data gives the same object while it is alive, not an equal second one.
    EXPECT_EQ(again, lib);
    again->Release();
    // A copy, so the damage does not reach the resource that the fixture and the other tests use.
    ComRtTlbLibrary bad = VmTestTypeLibResource;
    bad.magic = 0;
    EXPECT_EQ(ComRtCreateTypeLibFromData(&bad, &again), E_INVALIDARG);
    // Restored first, so that the type count is the only thing wrong in the second attempt.
    bad = VmTestTypeLibResource;
    bad.typeCount = 0x8000;
    EXPECT_EQ(ComRtCreateTypeLibFromData(&bad, &again), E_INVALIDARG);
}

}  // namespace
