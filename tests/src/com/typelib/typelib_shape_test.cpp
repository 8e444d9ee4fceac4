// The shape of the VantixMeridorLib type library as callers see it through
// ITypeLib/ITypeInfo: its identity, the 82 descriptions in their order of
// declaration, the classes' flags and interfaces, the interfaces' identifiers
// and members, dispatch identifiers, enumeration values and name lookup.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"
#include "comrt/typelib_data.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

std::u16string U16(const char* s) {
    // The cast through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not
    // 0xFFE9. ASCII names, which the tables here use, keep their values.
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

// Turns library text into a std::string for comparison with the literals in the tables. Null gives
// an empty string, matching the convention that a null BSTR is an empty one. A unit of 0x80 or
// above becomes '?', so the result stays plain ASCII in failure messages.
std::string Narrow(const OLECHAR* s) {
    std::string out;
    if (!s) return out;
    for (; *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// Owns one BSTR.
struct Bstr {
    BSTR p = nullptr;
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // SysFreeString accepts null, so a Bstr that was never filled needs no check.
    ~Bstr() { SysFreeString(p); }
    // Gives an out parameter direct access to the raw pointer. It does not free what is already
    // held, so pass a given Bstr to one filling call; the loops below declare theirs inside the
    // body for this reason.
    BSTR* operator&() { return &p; }
    std::string str() const { return Narrow(p); }
};

// Owns one interface reference.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    // Moving empties the source, so the reference is released once. TypeAt and TypeNamed hand
    // their results out by value and rely on this.
    Ref(Ref&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~Ref() {
        if (p) p->Release();
    }
    // Meant for an empty Ref that receives a new reference. A reference already held would be
    // overwritten without a Release, as the operator does not look at p.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The text form is 38 characters, braces and hyphens included, plus a terminator, so 40 units are
// enough. StringFromGUID2 writes upper-case hexadecimal digits, which is why the expected
// identifiers in the tables are upper case with braces.
std::string GuidText(const GUID& g) {
    OLECHAR buf[40] = {};
    if (StringFromGUID2(g, buf, 40) == 0) return "?";
    return Narrow(buf);
}

// Type attributes of one description, released with it.
struct Attr {
    // Borrowed, not counted: the type information must outlive this object, because the destructor
    // calls ReleaseTypeAttr on it. The tests declare the owning Ref first, so it is destroyed
    // last.
    ITypeInfo* ti;
    TYPEATTR* a = nullptr;
    // A constructor cannot use ASSERT, so a failure is recorded and a stays null. OwnMembers and
    // EnumMembers test a before they use it.
    explicit Attr(ITypeInfo* t) : ti(t) { EXPECT_EQ(S_OK, ti->GetTypeAttr(&a)); }
    Attr(const Attr&) = delete;
    Attr& operator=(const Attr&) = delete;
    ~Attr() {
        if (a) ti->ReleaseTypeAttr(a);
    }
    TYPEATTR* operator->() const { return a; }
};

// MEMBERID_NIL asks for the documentation of the type itself instead of one of its members. The
// parts not wanted are passed as null.
std::string TypeName(ITypeInfo* ti) {
    Bstr name;
    EXPECT_EQ(S_OK, ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    return name.str();
}

std::string TypeHelp(ITypeInfo* ti) {
    Bstr help;
    EXPECT_EQ(S_OK, ti->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr));
    return help.str();
}

// One member of an interface as the type information describes it.
struct Member {
    std::string name;
    // Not unique within an interface: a property's get and put share it. Telling them apart takes
    // invkind as well.
    MEMBERID memid;
    INVOKEKIND invkind;
    // Byte offset of the member's slot in the virtual table, not its index. OwnMembers sorts by
    // it.
    SHORT oVft;
    std::vector<USHORT> paramFlags;
    VARTYPE result;  // outermost type of the result
    std::string help;
};

// The function list of a dual interface's dispatch view includes the three IUnknown and four
// IDispatch functions. They are recognized by name, so an interface's own member with one of these
// seven names would be left out as well.
bool IsInheritedDispatchMember(const std::string& name) {
    for (const char* n : {"QueryInterface", "AddRef", "Release", "GetTypeInfoCount", "GetTypeInfo",
                          "GetIDsOfNames", "Invoke"}) {
        if (name == n) return true;
    }
    return false;
}

// The interface's own members (those after IDispatch's), in virtual-table order.
std::vector<Member> OwnMembers(ITypeInfo* ti) {
    std::vector<Member> out;
    Attr attr(ti);
    // The failure is already recorded by Attr; the empty result then fails the caller's size or
    // count check.
    if (!attr.a) return out;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* fd = nullptr;
        if (ti->GetFuncDesc(i, &fd) != S_OK) {
            ADD_FAILURE() << "GetFuncDesc " << i;
            // Without a descriptor there is nothing to read or release, so the loop goes on with
            // the next function.
            continue;
        }
        Member m;
        Bstr name, help;
        // The lookup goes by member id, so the get and the put of one property receive the same
        // name and the same help string.
        EXPECT_EQ(S_OK, ti->GetDocumentation(fd->memid, &name, &help, nullptr, nullptr));
        m.name = name.str();
        m.help = help.str();
        m.memid = fd->memid;
        m.invkind = fd->invkind;
        m.oVft = fd->oVft;
        for (SHORT p = 0; p < fd->cParams; ++p)
            m.paramFlags.push_back(fd->lprgelemdescParam[p].paramdesc.wParamFlags);
        m.result = fd->elemdescFunc.tdesc.vt;
        // The name, the flags and the result type have been copied by now. The descriptor and its
        // parameter array are not valid after this call.
        ti->ReleaseFuncDesc(fd);
        if (!IsInheritedDispatchMember(m.name)) out.push_back(m);
    }
    // Callers index the result by slot, so the order must come from the table offsets and not from
    // the order of enumeration. Members with equal offsets would keep their enumeration order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Member& a, const Member& b) { return a.oVft < b.oVft; });
    return out;
}

// The library under test, over the data the module exports.
class TypeLibShape : public ::testing::Test {
  protected:
    // Runs once for the whole suite, so the tests share one library object. They only read from
    // it, which keeps them independent of the order in which they run.
    static void SetUpTestSuite() {
        ASSERT_EQ(S_OK, ComRtCreateTypeLibFromData(&VmTypeLibResource, &lib_));
        ASSERT_NE(nullptr, lib_);
    }
    static void TearDownTestSuite() {
        if (lib_) lib_->Release();
        // Cleared so that the static pointer does not outlive the reference it stood for.
        lib_ = nullptr;
    }

    // On failure the Ref comes back empty and the failure is recorded; callers stop with
    // ASSERT_TRUE on the Ref before using it.
    static Ref<ITypeInfo> TypeAt(UINT index) {
        Ref<ITypeInfo> ti;
        EXPECT_EQ(S_OK, lib_->GetTypeInfo(index, &ti));
        return ti;
    }

    // The description of that name, found by its position among the 82.
    static Ref<ITypeInfo> TypeNamed(const std::string& name) {
        // Searches by index and compares the spelling exactly. FindName is not used here because
        // it ignores case and also matches members: "Logon" would lead to ISSessionMgr.
        UINT n = lib_->GetTypeInfoCount();
        for (UINT i = 0; i < n; ++i) {
            Bstr b;
            if (lib_->GetDocumentation(static_cast<INT>(i), &b, nullptr, nullptr, nullptr) == S_OK &&
                b.str() == name)
                return TypeAt(i);
        }
        ADD_FAILURE() << "no description named " << name;
        return Ref<ITypeInfo>();
    }

    // Static because the suite-level setup and the static helpers have no test object to work
    // with. It holds the one reference that TearDownTestSuite releases.
    static ITypeLib* lib_;
};
ITypeLib* TypeLibShape::lib_ = nullptr;

enum Kind { Class, Interface, Enum };

// These give the flags the WORD type of the table columns. An expression such as kHidden |
// kRestricted has type int, but as a constant that fits a WORD it may still stand inside a braced
// initializer.
constexpr WORD kAppobject = TYPEFLAG_FAPPOBJECT;
constexpr WORD kCancreate = TYPEFLAG_FCANCREATE;
constexpr WORD kPredeclid = TYPEFLAG_FPREDECLID;
constexpr WORD kHidden = TYPEFLAG_FHIDDEN;
constexpr WORD kRestricted = TYPEFLAG_FRESTRICTED;

// ---------------------------------------------------------------------------
// Identity and order
// ---------------------------------------------------------------------------

TEST_F(TypeLibShape, LibraryIdentity) {
    TLIBATTR* la = nullptr;
    ASSERT_EQ(S_OK, lib_->GetLibAttr(&la));
    EXPECT_EQ("{7F1958A2-0425-45F0-9A51-A13DDEF9C5CF}", GuidText(la->guid));
    // The identifier is compared with the text above and with the header's constant, so the header
    // and the library data cannot drift apart unnoticed.
    EXPECT_EQ(LIBID_VantixMeridorLib, la->guid);
    EXPECT_EQ(1, la->wMajorVerNum);
    EXPECT_EQ(0, la->wMinorVerNum);
    EXPECT_EQ(LCID(0x409), la->lcid);
    EXPECT_EQ(0, la->wLibFlags);
    // The attributes belong to the library and go back to it; nothing may read la after this
    // point.
    lib_->ReleaseTLibAttr(la);

    Bstr name, help;
    // Index -1 stands for the library itself; indexes from 0 on stand for its descriptions.
    ASSERT_EQ(S_OK, lib_->GetDocumentation(-1, &name, &help, nullptr, nullptr));
    EXPECT_EQ("VantixMeridorLib", name.str());
    EXPECT_EQ("Vantix Meridor Framework Library 12.0", help.str());
}

// One expected description. Its place in kDeclared is part of the expectation, since the test uses
// the array index as the library index.
struct Declared {
    const char* name;
    Kind kind;
};

// The order matters here: entry i is compared with description i. Inserting or removing a
// description shifts the later ones, and the count of 82 in the test has to change with it.
const Declared kDeclared[] = {
    {"Strings", Class},
    {"ISStringEnum", Interface},
    {"ErrorStrings", Class},
    {"ISErrorStringsEnum", Interface},
    {"ScriptingHelper", Class},
    {"ISScriptingHelper", Interface},
    {"UserInfo", Class},
    {"ISUserInfo", Interface},
    {"VmLocale", Enum},
    {"VmTimeZone", Enum},
    {"LogonTokenMgr", Class},
    {"ISLogonTokenMgr", Interface},
    {"MeridorSession", Class},
    {"ISMeridorSession", Interface},
    {"ISSystemInfoProperties", Interface},
    {"ISSystemInfoProperty", Interface},
    {"VmServiceType", Enum},
    {"ISServiceAdmin", Interface},
    {"ISAdministratable", Interface},
    {"ISRights", Interface},
    {"VmSecStatus", Enum},
    {"ISRightsAdmin", Interface},
    {"ISBatch", Interface},
    {"VmRightAggregation", Enum},
    {"ISPrincipals", Interface},
    {"ISPrincipal", Interface},
    {"ISCacheController", Interface},
    {"ISCacheControllerAdmin", Interface},
    {"ISRightsAdmin2", Interface},
    {"ISPrincipals2", Interface},
    {"ISPrincipal2", Interface},
    {"ISSecurityItems", Interface},
    {"ISSecurityItem", Interface},
    {"ISRoleInfos", Interface},
    {"ISRoleInfo", Interface},
    {"VmAPSVersion", Enum},
    {"VmMeridorVersion", Enum},
    {"ISFileRepository", Interface},
    {"ISFileRepositoryObject", Interface},
    {"ISStreamingSupport", Interface},
    {"ISStreamingUploadSupport", Interface},
    {"ISFileEntries", Interface},
    {"ISFileEntry", Interface},
    {"TrustedPrincipal", Class},
    {"ISTrustedPrincipal", Interface},
    {"MeridorLogonInformation", Class},
    {"ISMeridorLogonInformation", Interface},
    {"SessionMgr", Class},
    {"ISSessionMgr", Interface},
    {"ISLanguageMgr", Interface},
    {"ISLsids", Interface},
    {"SystemInfoProperty", Class},
    {"SystemInfoProperties", Class},
    {"ServiceAdmin", Class},
    {"Rights", Class},
    {"CacheController", Class},
    {"RoleInfo", Class},
    {"RoleInfos", Class},
    {"SecurityItem", Class},
    {"SecurityItems", Class},
    {"Principal2", Class},
    {"Principals2", Class},
    {"Rights2", Class},
    {"Principals", Class},
    {"Principal", Class},
    {"ExtendedErrorInfo", Class},
    {"ISExtendedErrorInfo", Interface},
    {"VmSupplErrDiscr", Enum},
    {"BatchErrorInfo", Class},
    {"ISExtBatchErrInfo", Interface},
    {"ExtendedErrorHelper", Class},
    {"ISExtendedErrorHelper", Interface},
    {"FileRepository", Class},
    {"FileRepositoryObject", Class},
    {"FileEntry", Class},
    {"FileEntries", Class},
    {"StreamingSupport", Class},
    {"StreamingUploadSupport", Class},
    {"Lsids", Class},
    {"LanguageMgr", Class},
    {"VmErrorFramework", Enum},
    {"VmErrorSession", Enum},
};

TEST_F(TypeLibShape, DescriptionsInOrderOfDeclaration) {
    // Both counts are checked first because the loop below indexes the array and the library with
    // the same i.
    ASSERT_EQ(82u, std::size(kDeclared));
    ASSERT_EQ(82u, lib_->GetTypeInfoCount());
    for (UINT i = 0; i < 82; ++i) {
        const Declared& d = kDeclared[i];
        SCOPED_TRACE(d.name);
        // A dual interface is reported as TKIND_DISPATCH, not TKIND_INTERFACE, so that is the kind
        // expected for the table's interfaces.
        const TYPEKIND want = d.kind == Class       ? TKIND_COCLASS
                              : d.kind == Interface ? TKIND_DISPATCH
                                                    : TKIND_ENUM;
        Bstr name;
        ASSERT_EQ(S_OK, lib_->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr));
        // One side is a std::string, so the comparison is by content and not by address.
        EXPECT_EQ(d.name, name.str()) << "at index " << i;
        TYPEKIND kind = TKIND_MAX;
        ASSERT_EQ(S_OK, lib_->GetTypeInfoType(i, &kind));
        EXPECT_EQ(want, kind);

        // Goes from the index to the type information and back: the object must name itself the
        // same way and report the same kind, and its container must be this very library object
        // with the index it was fetched by.
        Ref<ITypeInfo> ti = TypeAt(i);
        ASSERT_TRUE(ti);
        EXPECT_EQ(d.name, TypeName(ti.p));
        Attr attr(ti.p);
        EXPECT_EQ(want, attr->typekind);
        Ref<ITypeLib> container;
        UINT index = 0;
        ASSERT_EQ(S_OK, ti->GetContainingTypeLib(&container, &index));
        EXPECT_EQ(lib_, container.p);
        EXPECT_EQ(i, index);
    }
    Ref<ITypeInfo> beyond;
    // Valid indexes run from 0 to 81, so 82 is the first one past the end.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, lib_->GetTypeInfo(82, &beyond));
}

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

struct ClassRow {
    // Expected shape of one class. The interface names are listed in implementation order, because
    // the test walks them together with the index k.
    const char* name;
    const char* clsid;
    WORD flags;
    // Does not own its strings, but the array behind it lives as long as kClasses, whose rows are
    // initialized in place. A copied row would refer to the same array.
    std::initializer_list<const char*> interfaces;  // default first
};

// Rows are looked up by name, so their order here has no effect on the test.
const ClassRow kClasses[] = {
    {"Strings", "{20F09F99-A131-4E1D-B883-0ED91E53379D}", 0, {"ISStringEnum"}},
    {"ErrorStrings", "{D709455B-7AFF-4016-9B50-B4E57346D06D}", 0, {"ISErrorStringsEnum"}},
    {"ScriptingHelper",
     "{A89BC7D6-B4A8-4D48-911D-34D318D3EE65}",
     kAppobject | kCancreate | kPredeclid | kHidden,
     {"ISScriptingHelper"}},
    {"UserInfo", "{5B9066B5-7221-41D7-B260-BF85795C6A5E}", 0, {"ISUserInfo"}},
    {"LogonTokenMgr", "{0DD42D79-A12C-4C0E-A30D-60DA46FC0726}", 0, {"ISLogonTokenMgr"}},
    {"MeridorSession", "{842C01C2-646E-4CAC-A978-E3AF0ED21E58}", 0, {"ISMeridorSession"}},
    {"TrustedPrincipal", "{5F81E9E8-D249-4505-BBC5-AEEF0634AD9C}", 0, {"ISTrustedPrincipal"}},
    {"MeridorLogonInformation", "{491C9530-5D72-47F7-BAD4-EF89C5328278}", 0, {"ISMeridorLogonInformation"}},
    {"SessionMgr", "{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}", kCancreate, {"ISSessionMgr"}},
    {"SystemInfoProperty", "{58F02C3E-2857-4108-AEAC-05C4EECADBD2}", 0, {"ISSystemInfoProperty"}},
    {"SystemInfoProperties", "{DFFF52C8-CA7F-4509-B1CA-1D5C8C00707C}", 0, {"ISSystemInfoProperties"}},
    {"ServiceAdmin", "{9D0495D6-D110-4BA8-B395-7B3D94EBBD9C}", kHidden | kRestricted, {"ISServiceAdmin"}},
    {"Rights",
     "{81287634-F023-43A3-8D26-667E4F8F2C3D}",
     kHidden | kRestricted,
     {"ISRights", "ISRightsAdmin", "ISBatch"}},
    {"CacheController",
     "{85C0ACF4-FA96-4F37-B122-FF34989FE216}",
     kHidden | kRestricted,
     {"ISCacheController", "ISCacheControllerAdmin", "ISBatch"}},
    {"RoleInfo", "{38E59E78-C1B4-4532-9353-334D92EF5BB3}", kHidden | kRestricted, {"ISRoleInfo"}},
    {"RoleInfos", "{975AF83A-2DD6-4308-B712-9E38B0D25AD3}", kHidden | kRestricted, {"ISRoleInfos"}},
    {"SecurityItem", "{B0A99794-F1A1-414C-AC59-AE231A858994}", kHidden | kRestricted, {"ISSecurityItem"}},
    {"SecurityItems", "{39082BA1-4A1D-4677-99D8-085DECA99EAC}", kHidden | kRestricted, {"ISSecurityItems"}},
    {"Principal2", "{F72CF818-78FF-4DCA-B6BE-18C5B465D3CF}", kHidden | kRestricted, {"ISPrincipal2"}},
    {"Principals2", "{1C0F0496-AD6E-49C2-9210-8D780F9D1B61}", kHidden | kRestricted, {"ISPrincipals2"}},
    {"Rights2",
     "{1471239A-4114-4457-8C65-B4C16B6051EB}",
     kHidden | kRestricted,
     {"ISRightsAdmin2", "ISBatch"}},
    {"Principals", "{50D93DA6-0421-4F88-B5BE-E6696FF81FD5}", kHidden | kRestricted, {"ISPrincipals"}},
    {"Principal", "{4BFB29DD-3CEA-4E53-8629-AEA39CCDAB3A}", kHidden | kRestricted, {"ISPrincipal"}},
    {"ExtendedErrorInfo", "{FBA74C31-C3C2-11D3-9C02-00902719148B}", kCancreate, {"ISExtendedErrorInfo"}},
    {"BatchErrorInfo", "{F5141831-7896-11D4-AD1C-009027A77082}", kCancreate, {"ISExtBatchErrInfo"}},
    {"ExtendedErrorHelper",
     "{0D1D15C2-C958-11D3-9C02-00902719148B}",
     kAppobject | kCancreate | kPredeclid,
     {"ISExtendedErrorHelper"}},
    {"FileRepository", "{06AFF7AD-AD14-41CD-841B-E67A464581F6}", kHidden | kRestricted, {"ISFileRepository"}},
    {"FileRepositoryObject",
     "{63C4A2F0-C8D6-40D0-9895-552A461A0B65}",
     kHidden | kRestricted,
     {"ISFileRepositoryObject"}},
    {"FileEntry", "{340DCD03-D8E4-47F0-93EB-D1C55D1A952A}", kHidden | kRestricted, {"ISFileEntry"}},
    {"FileEntries", "{81E649EE-AA04-4AC6-8061-6E143DE6ECD2}", kHidden | kRestricted, {"ISFileEntries"}},
    {"StreamingSupport",
     "{C67F5E42-27A3-4C47-A3F1-E6DD2783687B}",
     kHidden | kRestricted,
     {"ISStreamingSupport"}},
    {"StreamingUploadSupport",
     "{A2FD0751-4C2F-4056-BCD3-12A7A3B09C47}",
     kHidden | kRestricted,
     {"ISStreamingUploadSupport"}},
    {"Lsids", "{BA0AB77E-4A7D-43B0-B441-FFA4F6950A28}", 0, {"ISLsids"}},
    {"LanguageMgr", "{5D1BFFC6-E761-423F-B5E6-FF7BBF831ADE}", 0, {"ISLanguageMgr"}},
};

TEST_F(TypeLibShape, ClassesCarryTheirIdentifiersFlagsAndInterfaces) {
    // The table covers the library's classes completely: 34 classes, 38 interfaces and 10
    // enumerations make up the 82 descriptions.
    ASSERT_EQ(34u, std::size(kClasses));
    // Limits the comparison to these seven flags, so other bits may be set without failing the
    // test. No row expects the licensed or control flag; they are in the mask so that a class
    // carrying either one is noticed.
    const WORD mask =
        kAppobject | kCancreate | kPredeclid | kHidden | kRestricted | TYPEFLAG_FLICENSED | TYPEFLAG_FCONTROL;
    for (const ClassRow& c : kClasses) {
        SCOPED_TRACE(c.name);
        Ref<ITypeInfo> ti = TypeNamed(c.name);
        ASSERT_TRUE(ti);
        Attr attr(ti.p);
        EXPECT_EQ(TKIND_COCLASS, attr->typekind);
        EXPECT_EQ(c.clsid, GuidText(attr->guid));
        EXPECT_EQ(c.flags, attr->wTypeFlags & mask);
        // Has to stop the test on a mismatch, because the loop below asks for implementation
        // entries up to the length of the expected list.
        ASSERT_EQ(c.interfaces.size(), static_cast<size_t>(attr->cImplTypes));
        UINT k = 0;
        for (const char* itf : c.interfaces) {
            // Starts at -1, with all bits set, so a call that leaves it untouched cannot pass as
            // "no flags".
            INT implFlags = -1;
            ASSERT_EQ(S_OK, ti->GetImplTypeFlags(k, &implFlags));
            // The first interface must be the default one and the others must not be; none may be
            // an event source. For Rights, ISRights at k = 0 gives IMPLTYPEFLAG_FDEFAULT, while
            // ISRightsAdmin and ISBatch give 0.
            EXPECT_EQ(k == 0 ? IMPLTYPEFLAG_FDEFAULT : 0,
                      implFlags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE));
            HREFTYPE ref = 0;
            // Takes two steps: the implementation index yields a reference handle, and the handle
            // yields the interface's type information. The handle has meaning only for the type
            // information that issued it.
            ASSERT_EQ(S_OK, ti->GetRefTypeOfImplType(k, &ref));
            Ref<ITypeInfo> impl;
            ASSERT_EQ(S_OK, ti->GetRefTypeInfo(ref, &impl));
            EXPECT_EQ(itf, TypeName(impl.p));
            ++k;
        }
    }
}

TEST_F(TypeLibShape, ClassHelpStringsAndHeaderIdentifiers) {
    struct Row {
        const char* name;
        const char* help;
    };
    // A sample of the classes. The texts must match letter for letter, since clients see them as
    // they are.
    const Row rows[] = {
        {"SessionMgr", "Root object of Vantix Meridor SDK. Manages user sessions"},
        {"ErrorStrings", "Error string collection. Use For..Each to iterate"},
        {"ExtendedErrorHelper", "Helper class to get ExtendedErrorInfo object from error queue"},
        {"StreamingSupport", "StreamSupport Class"},
        {"MeridorSession", "User session in Vantix Meridor APS"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Ref<ITypeInfo> ti = TypeNamed(r.name);
        ASSERT_TRUE(ti);
        EXPECT_EQ(r.help, TypeHelp(ti.p));
    }
    // Ties the C++ header to the type library: the same literals stand in kClasses, where they are
    // compared with the library's own identifiers.
    EXPECT_EQ("{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}", GuidText(CLSID_SessionMgr));
    EXPECT_EQ("{A89BC7D6-B4A8-4D48-911D-34D318D3EE65}", GuidText(CLSID_ScriptingHelper));
    EXPECT_EQ("{0D1D15C2-C958-11D3-9C02-00902719148B}", GuidText(CLSID_ExtendedErrorHelper));
}

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------

struct InterfaceRow {
    // Expected shape of one interface. A property that can be read and written counts twice in
    // members: ISMeridorLogonInformation has four such properties and therefore 8 members.
    const char* name;
    const char* iid;
    WORD flags;
    UINT members;  // virtual-table entries after IDispatch's
};

// Looked up by name like the classes, so the order of the rows is free. A flags value of 0 means
// neither hidden nor restricted; the dual and automation flags are checked separately for the
// whole table.
const InterfaceRow kInterfaces[] = {
    {"ISStringEnum", "{52C443F1-EF8F-11D2-B332-00A0C9B04E87}", 0, 4},
    {"ISErrorStringsEnum", "{64456A91-0FD5-11D4-9C40-00902775D9FE}", 0, 2},
    {"ISScriptingHelper", "{5634E4B7-F15E-4D9B-A10C-53570B5A4127}", kHidden, 1},
    {"ISUserInfo", "{190C0A12-0C9E-11D3-B335-00A0C9B04E87}", 0, 21},
    {"ISLogonTokenMgr", "{190C0A11-0C9E-11D3-B335-00A0C9B04E87}", 0, 6},
    {"ISMeridorSession", "{6A8F19D3-01C2-11D3-B333-00A0C9B04E87}", 0, 31},
    {"ISSystemInfoProperties", "{4E51E9A2-6954-11D4-AD08-00D0B71B058C}", 0, 7},
    {"ISSystemInfoProperty", "{4E51E9A1-6954-11D4-AD08-00D0B71B058C}", 0, 2},
    {"ISServiceAdmin", "{7FE58A5C-0A41-11D3-8C94-00A0C9B82366}", kHidden | kRestricted, 25},
    {"ISAdministratable", "{7FE58A5A-0A41-11D3-8C94-00A0C9B82367}", kHidden | kRestricted, 2},
    {"ISRights", "{44C376B1-F996-11D2-8B6C-00A0C9DA646A}", kHidden | kRestricted, 3},
    {"ISRightsAdmin", "{44C376B2-F996-11D2-8B6C-00A0C9DA646A}", kHidden | kRestricted, 12},
    {"ISBatch", "{DCFC84F1-F8F3-11D2-8B6B-00A0C9DA646A}", kHidden | kRestricted, 3},
    {"ISPrincipals", "{9B0FF543-25C5-4AC4-8B9A-D7C984936071}", kHidden | kRestricted, 7},
    {"ISPrincipal", "{966E72F4-0947-4BEB-8038-0B7F15237C47}", kHidden | kRestricted, 4},
    {"ISCacheController", "{87DA48D1-C79B-11D2-B329-00A0C9B04E87}", kHidden | kRestricted, 5},
    {"ISCacheControllerAdmin", "{E64EE422-FDB9-11D2-8B70-00A0C9DA646A}", kHidden | kRestricted, 9},
    {"ISRightsAdmin2", "{B64A0862-B2F1-44B9-95F5-CE7FD683A0D4}", kHidden | kRestricted, 15},
    {"ISPrincipals2", "{86EFA156-6C04-41C2-903E-4F08DFB7EC0A}", kHidden | kRestricted, 7},
    {"ISPrincipal2", "{9B431F81-0CBB-438C-B866-7BFF96B162F6}", kHidden | kRestricted, 5},
    {"ISSecurityItems", "{411977E6-141F-4E2E-9627-B999C5925582}", kHidden | kRestricted, 7},
    {"ISSecurityItem", "{2050E726-F9A3-4C8B-9183-88E0151C88A3}", kHidden | kRestricted, 4},
    {"ISRoleInfos", "{F4C6DA92-A54A-4433-8973-794FDCF9259B}", kHidden | kRestricted, 7},
    {"ISRoleInfo", "{BF998018-30DA-44CD-99A3-1A7A1A8CD698}", kHidden | kRestricted, 2},
    {"ISFileRepository", "{6C4337A0-6BE1-4606-AB2C-53914E880A28}", kHidden | kRestricted, 16},
    {"ISFileRepositoryObject", "{5F653555-D7AD-441E-BC27-7286F404B2C5}", kHidden | kRestricted, 14},
    {"ISStreamingSupport", "{F340F4B4-73F3-4925-8AD9-FF71DB2A6E68}", kHidden | kRestricted, 1},
    {"ISStreamingUploadSupport", "{8B039149-7CD2-4107-B5EB-940241D4B3C8}", kHidden | kRestricted, 1},
    {"ISFileEntries", "{9EFC926B-00D9-4D0B-8BD1-269A6825A80E}", kHidden | kRestricted, 7},
    {"ISFileEntry", "{BCFE8DBF-3AF2-4E83-9D7D-D6CA3FDC212F}", kHidden | kRestricted, 3},
    {"ISTrustedPrincipal", "{21EE4444-C104-4A22-B2D6-8B04E27C5BF5}", 0, 2},
    {"ISMeridorLogonInformation", "{4B4D7189-2DCE-4D50-A7CF-22E3076476C6}", 0, 8},
    {"ISSessionMgr", "{6A8F19D1-01C2-11D3-B333-00A0C9B04E87}", 0, 13},
    {"ISLanguageMgr", "{694812AA-1C4E-437C-96AE-618232839260}", 0, 2},
    {"ISLsids", "{777B7264-2DD8-41E1-ACF8-EBD6EE2C963F}", 0, 7},
    {"ISExtendedErrorInfo", "{A6FCDEE1-C2FA-11D3-9C02-00902719148B}", kHidden, 6},
    {"ISExtBatchErrInfo", "{30F80C01-72EB-11D4-AD18-009027A77082}", 0, 4},
    {"ISExtendedErrorHelper", "{0D1D15C1-C958-11D3-9C02-00902719148B}", kHidden, 1},
};

TEST_F(TypeLibShape, InterfacesAreDualWithTheirIdentifiersFlagsAndMembers) {
    // Fixes the size of the table, so that a row lost in an edit shows up at once and not as
    // silently reduced coverage.
    ASSERT_EQ(38u, std::size(kInterfaces));
    for (const InterfaceRow& r : kInterfaces) {
        SCOPED_TRACE(r.name);
        Ref<ITypeInfo> ti = TypeNamed(r.name);
        ASSERT_TRUE(ti);
        Attr attr(ti.p);
        EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
        EXPECT_EQ(r.iid, GuidText(attr->guid));
        // Both bits must be set: dual, so callers can use the virtual table or IDispatch, and
        // automation-compatible parameter types.
        EXPECT_EQ(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION,
                  attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));
        // Masked to the two flags the table speaks about; otherwise the dual and automation bits
        // would make the comparison fail.
        EXPECT_EQ(r.flags, attr->wTypeFlags & (kHidden | kRestricted));
        EXPECT_EQ(r.members, OwnMembers(ti.p).size());

        Ref<ITypeInfo> byGuid;
        // The lookup by identifier must lead back to the same interface. Two interfaces sharing an
        // identifier would be caught here, as one of them would come back under the other's name.
        ASSERT_EQ(S_OK, lib_->GetTypeInfoOfGuid(attr->guid, &byGuid));
        EXPECT_EQ(r.name, TypeName(byGuid.p));
    }
}

TEST_F(TypeLibShape, InterfaceHelpStringsAndHeaderIdentifiers) {
    struct Row {
        const char* name;
        const char* help;
    };
    // Expected texts are literal, and some do not repeat the interface's name: ISFileRepository is
    // described as "IFileStore Interface" and ISRightsAdmin2 as "ISRightsAdmin Interface". Do not
    // adjust them to the names.
    const Row rows[] = {
        {"ISSessionMgr", "Root object of Vantix Meridor SDK"},
        {"ISMeridorSession", "User session in Vantix Meridor CMS"},
        {"ISSystemInfoProperty", "name and value pair for each system info item"},
        {"ISLsids", "ISlsids Interface"},
        {"ISFileRepository", "IFileStore Interface"},
        {"ISStreamingSupport", "ISSteamingSupport Interface"},
        {"ISRightsAdmin2", "ISRightsAdmin Interface"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Ref<ITypeInfo> ti = TypeNamed(r.name);
        ASSERT_TRUE(ti);
        EXPECT_EQ(r.help, TypeHelp(ti.p));
    }
    EXPECT_EQ("{6A8F19D1-01C2-11D3-B333-00A0C9B04E87}", GuidText(IID_ISSessionMgr));
    EXPECT_EQ("{6A8F19D3-01C2-11D3-B333-00A0C9B04E87}", GuidText(IID_ISMeridorSession));
    // This one is checked in the header alone; the next test shows that the library has no
    // description for it.
    EXPECT_EQ("{8CED53A8-1468-11D3-BFD5-00A0C9DA514D}", GuidText(IID_ISPluginManager));
}

// The interfaces private to the library and its companions are declared for
// C++ callers but not described: no identifier or name leads to them.
TEST_F(TypeLibShape, PrivateAndImportedInterfacesAreNotDescribed) {
    struct Row {
        const char* iid;
        // Refers to the constant defined for the header, so the row holds no copy and the constant
        // must outlive it, which a global does.
        const IID& header;
    };
    const Row rows[] = {
        {"{4890733F-42BC-4ABC-819F-67BA76167900}", IID_ISInternalSession},
        {"{8906A131-034B-11D3-B334-00A0C9B04E87}", IID_ISInternalService},
        {"{99D6E9F8-A5FB-4E91-9931-49429494225B}", IID_ISSessionMgrBackwardCompatible},
        {"{A6FCDEE2-C2FA-11D3-9C02-00902719148B}", IID_ISCreateExtendedErrorInfo},
        {"{E73EE82C-E12D-45D7-8B9E-2921E63C1AA2}", IID_ISPrivateExtendedErrorHelper},
        {"{8CED53A8-1468-11D3-BFD5-00A0C9DA514D}", IID_ISPluginManager},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.iid);
        // Confirms the identifier before the negative lookup. With a mistyped one, "not found"
        // would prove nothing.
        EXPECT_EQ(r.iid, GuidText(r.header));
        Ref<ITypeInfo> ti;
        EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, lib_->GetTypeInfoOfGuid(r.header, &ti));
        // The failed lookup must also leave the out parameter null, so a caller that releases by
        // pointer has nothing to release.
        EXPECT_EQ(nullptr, ti.p);
    }
}

// ---------------------------------------------------------------------------
// Members and dispatch identifiers
// ---------------------------------------------------------------------------

TEST_F(TypeLibShape, DispatchIdentifiersFollowTheLibrarysScheme) {
    struct Row {
        const char* itf;
        const char* member;
        // Needed to pick out one accessor, since a get and its put carry the same name and the
        // same number.
        INVOKEKIND invkind;
        MEMBERID memid;
    };
    // ISUserInfo shows the rule. SecondaryCredential's get is at position 4 and has 0x60020004;
    // its put at position 5 repeats that number; ProfileString's get at position 6 has 0x60020006,
    // so 0x60020005 is unused. RemovePreferredViewingLocale at position 20 has 0x60020014.
    const Row rows[] = {
        // Positional: 0x60020000 + position; a put shares its get's number and
        // the member after the pair skips one.
        {"ISUserInfo", "UserName", INVOKE_PROPERTYGET, 0x60020000},
        {"ISUserInfo", "SecondaryCredential", INVOKE_PROPERTYGET, 0x60020004},
        {"ISUserInfo", "SecondaryCredential", INVOKE_PROPERTYPUT, 0x60020004},
        {"ISUserInfo", "ProfileString", INVOKE_PROPERTYGET, 0x60020006},
        {"ISUserInfo", "RemovePreferredViewingLocale", INVOKE_FUNC, 0x60020014},
        {"ISSessionMgr", "Logon", INVOKE_FUNC, 0x60020000},
        {"ISSessionMgr", "ConnectionInfo", INVOKE_PROPERTYPUTREF, 0x60020002},
        {"ISSessionMgr", "SOCKSURI", INVOKE_PROPERTYPUT, 0x60020003},
        {"ISSessionMgr", "LanguageMgr", INVOKE_PROPERTYGET, 0x6002000C},
        {"ISMeridorSession", "Locale", INVOKE_PROPERTYPUT, 0x60020005},
        {"ISMeridorSession", "PluginManager", INVOKE_PROPERTYGET, 0x60020009},
        {"ISMeridorSession", "Service", INVOKE_PROPERTYGET, 0x6002000A},
        {"ISMeridorSession", "SystemInfoProperties", INVOKE_PROPERTYGET, 0x6002000B},
        {"ISMeridorSession", "EffectivePreferredViewingLocale", INVOKE_PROPERTYGET, 0x6002001E},
        {"ISLogonTokenMgr", "CreateWCATokenEx", INVOKE_FUNC, 0x60020005},
        {"ISExtBatchErrInfo", "MessageForErrorCode", INVOKE_FUNC, 0x60020003},
        // Collections: Item is the value, _NewEnum the enumerator.
        {"ISStringEnum", "Count", INVOKE_PROPERTYGET, 0x60020000},
        {"ISStringEnum", "Item", INVOKE_PROPERTYGET, DISPID_VALUE},
        {"ISStringEnum", "Add", INVOKE_FUNC, 2},
        {"ISStringEnum", "_NewEnum", INVOKE_FUNC, DISPID_NEWENUM},
        {"ISErrorStringsEnum", "_NewEnum", INVOKE_FUNC, DISPID_NEWENUM},
        {"ISSystemInfoProperties", "Count", INVOKE_PROPERTYGET, 0x60020004},
        {"ISSystemInfoProperties", "Item", INVOKE_PROPERTYGET, DISPID_VALUE},
        {"ISLsids", "Reset", INVOKE_FUNC, 0x60020000},
        {"ISLsids", "Item", INVOKE_PROPERTYGET, DISPID_VALUE},
        // Explicit numbering.
        {"ISMeridorLogonInformation", "ReportedIP", INVOKE_PROPERTYGET, 1},
        {"ISMeridorLogonInformation", "ReportedIP", INVOKE_PROPERTYPUT, 1},
        {"ISMeridorLogonInformation", "ResolvedHostname", INVOKE_PROPERTYPUT, 4},
        {"ISTrustedPrincipal", "CMSName", INVOKE_PROPERTYGET, 2},
        {"ISSystemInfoProperty", "Value", INVOKE_PROPERTYGET, 0},
        {"ISScriptingHelper", "GetInterface", INVOKE_FUNC, 0},
        {"ISExtendedErrorHelper", "GetMeridorError", INVOKE_FUNC, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.itf) + "." + r.member);
        Ref<ITypeInfo> ti = TypeNamed(r.itf);
        ASSERT_TRUE(ti);
        // Counts matches so that a missing member, or one listed twice, fails the test; the
        // comparison inside the loop alone would pass if no member matched.
        int found = 0;
        for (const Member& m : OwnMembers(ti.p)) {
            if (m.name != r.member || m.invkind != r.invkind) continue;
            ++found;
            EXPECT_EQ(r.memid, m.memid);
        }
        EXPECT_EQ(1, found);

        std::u16string name = U16(r.member);
        // GetIDsOfNames takes an array of non-const strings, hence the local copy and its writable
        // data().
        LPOLESTR names[] = {name.data()};
        MEMBERID memid = 0;
        // This lookup knows the name but not the kind of access. It gives one number for a
        // property, so it can agree with both the get row and the put row only because the two
        // share their id.
        ASSERT_EQ(S_OK, ti->GetIDsOfNames(names, 1, &memid));
        EXPECT_EQ(r.memid, memid);
    }
}

// The members of the session family's interfaces occupy the virtual slots
// from 7 on in their declared order.
TEST_F(TypeLibShape, VirtualTableOrder) {
    // Short names to keep the slot tables readable: function, get, put and put by reference.
    constexpr INVOKEKIND F = INVOKE_FUNC, G = INVOKE_PROPERTYGET, P = INVOKE_PROPERTYPUT,
                         R = INVOKE_PROPERTYPUTREF;
    // One expected slot. The kind is part of it because a get and its put are separate,
    // neighbouring entries under one name.
    struct Slot {
        const char* name;
        INVOKEKIND invkind;
    };
    struct Row {
        const char* itf;
        std::vector<Slot> slots;
    };
    // The position in each list is the slot number counted from the interface's first own member.
    // For C++ callers this order is the binary contract: swapping two entries would make compiled
    // clients call the wrong function.
    const Row rows[] = {
        {"ISMeridorSession",
         {{"APSName", G},
          {"ClusterName", G},
          {"ClusterMembers", G},
          {"LogonTokenMgr", G},
          {"UserInfo", G},
          {"Locale", G},
          {"Locale", P},
          {"TimeZone", G},
          {"TimeZone", P},
          {"PluginManager", G},
          {"Service", G},
          {"SystemInfoProperties", G},
          {"SetSystemInfoDirty", F},
          {"ServerNames", G},
          {"ServiceNames", G},
          {"AdminService", G},
          {"Rights", G},
          {"RightsAdmin", G},
          {"SecCache", G},
          {"SecCacheAdmin", G},
          {"RightsAdmin2", G},
          {"APSVersion", G},
          {"MeridorVersion", G},
          {"SessionID", G},
          {"CMSName", G},
          {"Logoff", F},
          {"SerializedSession", G},
          {"IsServerLogonSession", F},
          {"GetFileRepository", F},
          {"SessionURI", G},
          {"EffectivePreferredViewingLocale", G}}},
        {"ISSessionMgr",
         {{"Logon", F},
          {"LogonWithToken", F},
          {"ConnectionInfo", R},
          {"SOCKSURI", P},
          {"InstalledAuthProgIds", G},
          {"NameFromProgId", F},
          {"GetSession", F},
          {"CreateTrustedPrincipal", F},
          {"LogonTrustedPrincipal", F},
          {"LogonEx", F},
          {"LogonWithTokenEx", F},
          {"CreateLogonInfo", F},
          {"LanguageMgr", G}}},
        {"ISUserInfo",
         {{"UserName", G},
          {"UserDesc", G},
          {"UserId", G},
          {"AuthenMethod", G},
          {"SecondaryCredential", G},
          {"SecondaryCredential", P},
          {"ProfileString", G},
          {"ProfileString", P},
          {"PasswordExpiry", G},
          {"Password", P},
          {"SetProfileString", F},
          {"SetPassword", F},
          {"SetSecondaryCredential", F},
          {"Locale", G},
          {"Locale", P},
          {"TimeZone", G},
          {"TimeZone", P},
          {"PersonalObjectId", G},
          {"PreferredViewingLocale", G},
          {"PreferredViewingLocale", P},
          {"RemovePreferredViewingLocale", F}}},
        {"ISLogonTokenMgr",
         {{"CreateLogonToken", F},
          {"ReleaseToken", F},
          {"DefaultToken", G},
          {"CreateLogonTokenEx", F},
          {"CreateWCAToken", F},
          {"CreateWCATokenEx", F}}},
        {"ISSystemInfoProperties",
         {{"Next", F}, {"Reset", F}, {"Skip", F}, {"Clone", F}, {"Count", G}, {"Item", G}, {"_NewEnum", F}}},
        {"ISLsids",
         {{"Reset", F}, {"Skip", F}, {"Next", F}, {"Clone", F}, {"Count", G}, {"_NewEnum", F}, {"Item", G}}},
        {"ISExtendedErrorInfo",
         {{"InterfaceGUID", G},
          {"Source", G},
          {"ErrorStringsEnum", G},
          {"MsgString", G},
          {"Discriminant", G},
          {"SupplErrInfo", G}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.itf);
        Ref<ITypeInfo> ti = TypeNamed(r.itf);
        ASSERT_TRUE(ti);
        std::vector<Member> members = OwnMembers(ti.p);
        // Stops on a length mismatch, because the loop indexes both vectors with the same k.
        ASSERT_EQ(r.slots.size(), members.size());
        for (size_t k = 0; k < members.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(r.slots[k].name, members[k].name);
            EXPECT_EQ(r.slots[k].invkind, members[k].invkind);
            // Slots 0 to 6 belong to the three IUnknown and four IDispatch functions. With 8-byte
            // pointers the first own member is at 7 * 8 = 56, and the last of ISMeridorSession, k
            // = 30, at 37 * 8 = 296.
            EXPECT_EQ(static_cast<SHORT>((7 + k) * sizeof(void*)), members[k].oVft);
        }
    }
}

// Where the explicit numbering leaves gaps or repeats a number, the members
// carry it by position.
TEST_F(TypeLibShape, ExplicitNumberingByPosition) {
    struct Row {
        const char* itf;
        std::vector<MEMBERID> memids;
    };
    // Built in three parts: 1, 2, 2, then 4 to 21, then 21, 22, 23, 23. That makes 3 + 18 + 4 = 25
    // entries, the member count in kInterfaces. Number 3 is skipped, and 21 stands twice, at the
    // end of the run and right after it.
    std::vector<MEMBERID> serviceAdmin = {1, 2, 2};
    for (MEMBERID i = 4; i <= 21; ++i) serviceAdmin.push_back(i);
    for (MEMBERID i : {21, 22, 23, 23}) serviceAdmin.push_back(i);
    // Gives 5 + 9 = 14 entries, with 5 and 7 left out of the numbering.
    std::vector<MEMBERID> fileRepositoryObject = {1, 2, 3, 4, 6};
    for (MEMBERID i = 8; i <= 16; ++i) fileRepositoryObject.push_back(i);
    // The lists are in virtual-table order, as OwnMembers returns them, not in the order of the
    // numbers. In ISLsids the enumerator's id therefore comes before the value's id of 0.
    const Row rows[] = {
        {"ISServiceAdmin", serviceAdmin},
        {"ISFileRepositoryObject", fileRepositoryObject},
        {"ISFileEntry", {0, 2, 3}},
        {"ISMeridorLogonInformation", {1, 1, 2, 2, 3, 3, 4, 4}},
        {"ISLsids",
         {0x60020000, 0x60020001, 0x60020002, 0x60020003, 0x60020004, DISPID_NEWENUM, DISPID_VALUE}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.itf);
        Ref<ITypeInfo> ti = TypeNamed(r.itf);
        ASSERT_TRUE(ti);
        std::vector<MEMBERID> got;
        for (const Member& m : OwnMembers(ti.p)) got.push_back(m.memid);
        // Comparing whole vectors checks the count, the order and the repeated numbers in one
        // step.
        EXPECT_EQ(r.memids, got);
    }
}

// In the dispatch view of a dual interface the [out, retval] parameter is the
// member's result.
TEST_F(TypeLibShape, ParameterDirectionsAndMemberHelpStrings) {
    Ref<ITypeInfo> mgr = TypeNamed("ISSessionMgr");
    ASSERT_TRUE(mgr);
    std::vector<Member> members = OwnMembers(mgr.p);
    // Guards the fixed indexes 0, 2 and 9 used below, which follow the slot order checked in
    // VirtualTableOrder.
    ASSERT_EQ(13u, members.size());
    const Member& logon = members[0];
    EXPECT_EQ("Logon", logon.name);
    EXPECT_EQ(
        "Logon to the specified CMS or Cluster. Clustername starts with '@'. Use InstalledAuthProgIds for "
        "possible values on authentication",
        logon.help);
    // Just the four inputs remain as parameters. The returned object is not among them; it appears
    // as the member's result, checked below as VT_PTR.
    ASSERT_EQ(4u, logon.paramFlags.size());
    for (USHORT f : logon.paramFlags)
        EXPECT_EQ(PARAMFLAG_FIN, f & (PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FRETVAL));
    EXPECT_EQ(VT_PTR, logon.result);
    EXPECT_EQ("LogonEx", members[9].name);
    EXPECT_EQ(5u, members[9].paramFlags.size());
    EXPECT_EQ("ConnectionInfo", members[2].name);
    // Setting a property by reference returns nothing, so the outermost result type is VT_VOID.
    EXPECT_EQ(VT_VOID, members[2].result);

    // The optional index of the collections' Item.
    for (const char* itf : {"ISSystemInfoProperties", "ISLsids"}) {
        SCOPED_TRACE(itf);
        Ref<ITypeInfo> ti = TypeNamed(itf);
        ASSERT_TRUE(ti);
        // Makes sure that the loop really met an Item; otherwise the checks inside it could be
        // skipped and the test would still pass.
        bool seen = false;
        for (const Member& m : OwnMembers(ti.p)) {
            if (m.name != "Item") continue;
            seen = true;
            ASSERT_EQ(1u, m.paramFlags.size());
            // Other direction bits are left open; what matters is that the index may be omitted by
            // the caller.
            EXPECT_TRUE(m.paramFlags[0] & PARAMFLAG_FOPT);
        }
        EXPECT_TRUE(seen);
    }

    // ISLsids' Next hands its values out through plain out parameters.
    Ref<ITypeInfo> lsids = TypeNamed("ISLsids");
    ASSERT_TRUE(lsids);
    std::vector<Member> lm = OwnMembers(lsids.p);
    ASSERT_EQ(7u, lm.size());
    EXPECT_EQ("Next", lm[2].name);
    // The parameters stay three because a plain [out] without retval is not turned into the
    // result. The middle one must carry the out bit alone of the three masked bits.
    ASSERT_EQ(3u, lm[2].paramFlags.size());
    EXPECT_EQ(PARAMFLAG_FOUT, lm[2].paramFlags[1] & (PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FRETVAL));
    EXPECT_EQ("Item method returns an id based on its ordinal position or stringified id proceeded by #.",
              lm[6].help);

    Ref<ITypeInfo> logonInfo = TypeNamed("ISMeridorLogonInformation");
    ASSERT_TRUE(logonInfo);
    std::vector<Member> li = OwnMembers(logonInfo.p);
    // Four properties with a get and a put each; index 0 is the get of the first one, ReportedIP.
    ASSERT_EQ(8u, li.size());
    // A member id names the get accessor's help string (the put's "Reported IP"
    // shares its id).
    EXPECT_EQ("Reported IsP", li[0].help);
}

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------

struct EnumMember {
    // One constant of an enumeration, copied out of its descriptor so that it stays usable after
    // the descriptor is released.
    std::string name;
    // Signed, as the type library stores it. Error codes with the top bit set are therefore
    // negative here.
    LONG value;
    std::string help;
};

// Returns the constants in the library's own order, without sorting. TimeZoneValuesRunInSteps
// depends on that order.
std::vector<EnumMember> EnumMembers(ITypeInfo* ti) {
    std::vector<EnumMember> out;
    Attr attr(ti);
    if (!attr.a) return out;
    for (UINT i = 0; i < attr->cVars; ++i) {
        VARDESC* vd = nullptr;
        if (ti->GetVarDesc(i, &vd) != S_OK) {
            ADD_FAILURE() << "GetVarDesc " << i;
            // No descriptor was received, so there is nothing to release before going on.
            continue;
        }
        EnumMember m;
        Bstr name, help;
        EXPECT_EQ(S_OK, ti->GetDocumentation(vd->memid, &name, &help, nullptr, nullptr));
        m.name = name.str();
        m.help = help.str();
        // The value pointer is meaningful for constants only, and lVal only for a four-byte
        // integer, so both conditions are checked along with reading the value.
        EXPECT_EQ(VAR_CONST, vd->varkind);
        EXPECT_EQ(VT_I4, vd->lpvarValue->vt);
        m.value = vd->lpvarValue->lVal;
        // The descriptor owns the value that was just copied; it must not be read after this.
        ti->ReleaseVarDesc(vd);
        out.push_back(m);
    }
    return out;
}

TEST_F(TypeLibShape, EnumerationsWithTheirFlagsAndSizes) {
    struct Row {
        const char* name;
        WORD flags;
        UINT members;
        const char* help;
    };
    // The member counts include constants that share a value, since the library lists names and
    // not distinct numbers. The flags column speaks of hidden and restricted alone.
    const Row rows[] = {
        {"VmLocale", 0, 138, ""},
        {"VmTimeZone", 0, 75, ""},
        {"VmServiceType", 0, 2, "Service types for enumerating services available on a server"},
        {"VmSecStatus", kHidden | kRestricted, 6, ""},
        {"VmRightAggregation", kHidden | kRestricted, 12, ""},
        {"VmAPSVersion", 0, 7, "APS Version"},
        {"VmMeridorVersion", 0, 7, "CMS Version"},
        {"VmSupplErrDiscr", 0, 3, "Possible Supplemental Error Types"},
        {"VmErrorFramework", 0, 25, "Error codes returned by the Meridor VULK transport"},
        {"VmErrorSession", 0, 21, "Error codes returned by the Meridor Framework Session management"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Ref<ITypeInfo> ti = TypeNamed(r.name);
        ASSERT_TRUE(ti);
        Attr attr(ti.p);
        EXPECT_EQ(TKIND_ENUM, attr->typekind);
        EXPECT_EQ(r.flags, attr->wTypeFlags & (kHidden | kRestricted));
        // Enumerations keep their constants as variables, so the count comes from cVars and not
        // from cFuncs.
        EXPECT_EQ(r.members, static_cast<UINT>(attr->cVars));
        EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", GuidText(attr->guid));
        EXPECT_EQ(r.help, TypeHelp(ti.p));
    }
}

TEST_F(TypeLibShape, EnumerationValuesAndHelpStrings) {
    struct Row {
        const char* enumName;
        const char* member;
        // Unsigned, so that error codes can be written in their usual hexadecimal form; the
        // comparison converts them to LONG.
        uint32_t value;
        const char* help;  // null: not checked
    };
    // Values may repeat within an enumeration: vmLocaleEnglish and vmLocaleEnglishUS are both
    // 1033, vmAggSet and vmAggPrincipalOnObject both 1. The rows are therefore found by name. Help
    // texts are compared exactly, including trailing blanks such as the one after "Unspecified
    // error."
    const Row rows[] = {
        {"VmErrorFramework", "vmErrorFrameworkImplementationLimit", 0x80040800u,
         "Transport: Implementation limit has been reached"},
        {"VmErrorFramework", "vmErrorFrameworkCommunicationFailure", 0x80040801u,
         "Transport: Communication failure"},
        {"VmErrorFramework", "vmErrorFrameworkInvalidTypee", 0x80040805u, "Transport: Invalid Type"},
        {"VmErrorFramework", "vmErrorFrameworkPersistentStorage", 0x80040809u,
         "Transport: Implementation limit has been reached"},
        {"VmErrorFramework", "vmErrorFrameworkUnexpected", 0x8000FFFFu, "COM: Unexpected error."},
        {"VmErrorFramework", "vmErrorFrameworkFail", 0x80004005u, "COM:Unspecified error. "},
        {"VmErrorFramework", "vmErrorFrameworkAccessDenied", 0x80070005u, "COM:Access is denied."},
        {"VmErrorSession", "vmErrorSessionUnknown", 0x80042A00u, "Session: Unknown"},
        {"VmErrorSession", "vmErrorSessionBatchInvalidIndex", 0x80042A0Au, "Session: Invalid batch index "},
        {"VmErrorSession", "vmErrorSessionFailed", 0x80042900u, "Session: Server failure"},
        {"VmErrorSession", "vmErrorSessionReconnect", 0x80042A70u, "Session: Unable to reconnect session"},
        {"VmErrorSession", "vmErrorSessionWrongCluster", 0x80042A79u,
         "Session: CMS cluster membership is incorrect"},
        {"VmSecStatus", "vmSecUnknown", 0xFFFFFFFFu, "Unknown error"},
        {"VmSecStatus", "vmSecNotExist", 4, "Right does not exist on the object"},
        {"VmRightAggregation", "vmAggSet", 1, nullptr},
        {"VmRightAggregation", "vmAggPrincipalOnObject", 1, nullptr},
        {"VmRightAggregation", "vmAggEffective", 31, nullptr},
        {"VmAPSVersion", "vmAPSVersion11_5", 1150, "Korvane Meridor Version 11.5"},
        {"VmMeridorVersion", "vmMeridorVersion12_0", 1200, "Korvane Meridor Version 12.0"},
        {"VmMeridorVersion", "vmMeridorVersion8_0", 800, "Vantix Meridor Version 8.0"},
        {"VmServiceType", "vmServiceAdminServices", 1, "Return only administration services"},
        {"VmSupplErrDiscr", "vmSupplErrBatch", 2, "Supplemental Batch Error"},
        {"VmLocale", "vmLocaleUserDefault", 1024, nullptr},
        {"VmLocale", "vmLocaleEnglish", 1033, nullptr},
        {"VmLocale", "vmLocaleEnglishUS", 1033, nullptr},
        {"VmLocale", "vmLocaleEnglishCaribbean", 9225, nullptr},
        {"VmLocale", "vmLocaleEnglishVirginIslands", 9225, nullptr},
        {"VmLocale", "vmLocaleGermanSwitzerland", 2055, "German Switzerland"},
        {"VmLocale", "vmLocaleSpanish", 1034, "Spanish (Castillian)"},
        {"VmLocale", "vmLocaleSpanishModern", 3082, nullptr},
        {"VmLocale", "vmLocaleJapanese", 1041, "Japanese (XJIS sort)"},
        {"VmLocale", "vmLocaleZuluSouthAfrica", 1077, nullptr},
        {"VmTimeZone", "vmTimeZoneDefault", 0, "Use system default time zone"},
        {"VmTimeZone", "vmTimeZoneGMTStandard", 46000, "(GMT, No DST) Casablanca, Monrovia"},
        {"VmTimeZone", "vmTimeZoneGMT", 46002,
         "(GMT, DST) Greenwich Mean Time : Dublin, Edinburgh, Lisbon, London"},
        {"VmTimeZone", "vmTimeZoneIndia", 46046, "(GMT+05:30, No DST) Calcutta, Chennai, Mumbai, New Delhi"},
        {"VmTimeZone", "vmTimeZoneNepal", 46048, "(GMT+05:45, No DST) Kathmandu"},
        {"VmTimeZone", "vmTimeZoneTonga", 46098, "(GMT+13:00, No DST) Nuku'alofa"},
        {"VmTimeZone", "vmTimeZoneCapeVerde", 46100, "(GMT-01:00, No DST) Cape Verde Is."},
        {"VmTimeZone", "vmTimeZoneEastern", 46122, "(GMT-05:00, DST) Eastern Time (US & Canada)"},
        {"VmTimeZone", "vmTimeZoneDateline", 46146, "(GMT-12:00, No DST) Eniwetok, Kwajalein"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.member);
        Ref<ITypeInfo> ti = TypeNamed(r.enumName);
        ASSERT_TRUE(ti);
        int found = 0;
        for (const EnumMember& m : EnumMembers(ti.p)) {
            if (m.name != r.member) continue;
            // Counted for the same reason as with the members above: a name that does not occur
            // would otherwise pass unseen.
            ++found;
            // The conversion keeps the bits: 0x80040801 becomes -2147219455 and 0xFFFFFFFF becomes
            // -1, which is how the library reports them.
            EXPECT_EQ(static_cast<LONG>(r.value), m.value);
            // The check is needed, not just a shortcut: comparing a null char pointer with a
            // std::string is undefined.
            if (r.help) {
                EXPECT_EQ(r.help, m.help);
            }
        }
        EXPECT_EQ(1, found);
    }

    // The C++ header carries the same values.
    EXPECT_EQ(static_cast<LONG>(0x80040801u), static_cast<LONG>(vmErrorFrameworkCommunicationFailure));
    EXPECT_EQ(static_cast<LONG>(0x80042A70u), static_cast<LONG>(vmErrorSessionReconnect));
    // The header's constant is cast to LONG as well, so that the result does not depend on the
    // enumeration's underlying type.
    EXPECT_EQ(-1, static_cast<LONG>(vmSecUnknown));
    EXPECT_EQ(9225, static_cast<LONG>(vmLocaleEnglishVirginIslands));
    EXPECT_EQ(46146, static_cast<LONG>(vmTimeZoneDateline));
}

// Every time zone but the default takes the even values from 46000 on, in
// declaration order; every help string names the offset and the DST mark.
TEST_F(TypeLibShape, TimeZoneValuesRunInSteps) {
    Ref<ITypeInfo> ti = TypeNamed("VmTimeZone");
    ASSERT_TRUE(ti);
    std::vector<EnumMember> zones = EnumMembers(ti.p);
    // Same count as in the table of enumerations: one default and 74 zones. It also guards the
    // access to zones[0].
    ASSERT_EQ(75u, zones.size());
    EXPECT_EQ(0, zones[0].value);
    // Starts at 1 because entry 0 is the default zone, whose value and help text follow neither
    // rule.
    for (size_t n = 1; n < zones.size(); ++n) {
        SCOPED_TRACE(zones[n].name);
        // For n = 1 this gives 46000. For n = 24 it gives 46046, the value of vmTimeZoneIndia, and
        // for the last one, n = 74, 46146, the value of vmTimeZoneDateline.
        EXPECT_EQ(static_cast<LONG>(46000 + 2 * (n - 1)), zones[n].value);
        // Searching backwards from position 0 can match at the very start alone, so a result of 0
        // means that the text begins with "(GMT"; otherwise the result is npos.
        EXPECT_EQ(0u, zones[n].help.rfind("(GMT", 0));
        // Two searches are needed: in "(GMT+05:45, No DST) Kathmandu" the comma is followed by
        // "No", so the pattern ", DST) " does not occur in it.
        EXPECT_TRUE(zones[n].help.find(", DST) ") != std::string::npos ||
                    zones[n].help.find(", No DST) ") != std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Name lookup
// ---------------------------------------------------------------------------

TEST_F(TypeLibShape, FindNameLeadsToTheDeclaringDescription) {
    // One query with its expected answer. In rows with a null type the remaining columns are not
    // looked at.
    struct Row {
        const char* query;
        const char* type;  // null: no match
        TYPEKIND kind;
        MEMBERID memid;        // MEMBERID_NIL for a type's own name
        const char* spelling;  // the name as declared
    };
    // Several queries differ from the declaration in case, which shows that the lookup ignores it.
    // A member's name leads to the type that declares it: "Logon" to ISSessionMgr with the
    // member's id, while a type's own name gives MEMBERID_NIL.
    const Row rows[] = {
        {"ISBatch", "ISBatch", TKIND_DISPATCH, MEMBERID_NIL, "ISBatch"},
        {"isbatch", "ISBatch", TKIND_DISPATCH, MEMBERID_NIL, "ISBatch"},
        {"ISSESSIONMGR", "ISSessionMgr", TKIND_DISPATCH, MEMBERID_NIL, "ISSessionMgr"},
        {"isMeridorLogonInformation", "ISMeridorLogonInformation", TKIND_DISPATCH, MEMBERID_NIL,
         "ISMeridorLogonInformation"},
        {"Logon", "ISSessionMgr", TKIND_DISPATCH, 0x60020000, "Logon"},
        {"getmeridorerror", "ISExtendedErrorHelper", TKIND_DISPATCH, 0, "GetMeridorError"},
        {"SessionMgr", "SessionMgr", TKIND_COCLASS, MEMBERID_NIL, "SessionMgr"},
        {"scriptinghelper", "ScriptingHelper", TKIND_COCLASS, MEMBERID_NIL, "ScriptingHelper"},
        {"VmLocale", "VmLocale", TKIND_ENUM, MEMBERID_NIL, "VmLocale"},
        {"VMERRORFRAMEWORKCOMMUNICATIONFAILURE", "VmErrorFramework", TKIND_ENUM, 0,
         "vmErrorFrameworkCommunicationFailure"},
        {"NoSuchName", nullptr, TKIND_MAX, 0, nullptr},
        {"", nullptr, TKIND_MAX, 0, nullptr},
        // Private and imported interfaces, and their members.
        {"ISInternalSession", nullptr, TKIND_MAX, 0, nullptr},
        {"Reconnect", nullptr, TKIND_MAX, 0, nullptr},
        {"ISSessionMgrBackwardCompatible", nullptr, TKIND_MAX, 0, nullptr},
        {"PrivateNotImplemented", nullptr, TKIND_MAX, 0, nullptr},
        {"ISPluginManager", nullptr, TKIND_MAX, 0, nullptr},
        {"GetPlugin", nullptr, TKIND_MAX, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.query);
        std::u16string query = U16(r.query);
        // FindName writes the declared spelling back into the buffer, so it needs a writable copy.
        // The text keeps its length, as just the case of the letters can change. The terminator
        // has to be added by hand because the range copy leaves it out.
        std::vector<OLECHAR> buf(query.begin(), query.end());
        buf.push_back(u'\0');
        ITypeInfo* found[1] = {nullptr};
        MEMBERID memids[1] = {0};
        // Goes in as the room in the two arrays and comes back as the number of matches, so it
        // must not exceed their length of 1.
        USHORT count = 1;
        // Finding nothing is not an error: the call still returns S_OK, and the miss shows in the
        // count.
        ASSERT_EQ(S_OK, lib_->FindName(buf.data(), 0, found, memids, &count));
        if (!r.type) {
            EXPECT_EQ(0, count);
            EXPECT_EQ(nullptr, found[0]);
            // Reached with a pointer only if the expectation above has failed; the reference is
            // then given back, so the failure does not also leak an object.
            if (found[0]) found[0]->Release();
            continue;
        }
        ASSERT_EQ(1, count);
        ASSERT_NE(nullptr, found[0]);
        Ref<ITypeInfo> ti;
        // Takes over the reference that FindName returned, without adding one, so found[0] must
        // not be released separately.
        ti.p = found[0];
        EXPECT_EQ(r.type, TypeName(ti.p));
        Attr attr(ti.p);
        EXPECT_EQ(r.kind, attr->typekind);
        // A type's own name must yield MEMBERID_NIL, and an interface member its dispatch
        // identifier. For an enumeration's constant the id is not compared; the type and the
        // spelling identify the match.
        if (r.memid == MEMBERID_NIL) {
            EXPECT_EQ(MEMBERID_NIL, memids[0]);
        } else if (r.kind != TKIND_ENUM) {
            EXPECT_EQ(r.memid, memids[0]);
        }
        // Reads the buffer after the call: "isbatch" went in and "ISBatch" must come out.
        EXPECT_EQ(r.spelling, Narrow(buf.data()));

        BOOL isName = FALSE;
        // A fresh copy of the query, because buf now holds the declared spelling. IsName has to
        // accept the name as it was originally typed, again regardless of case.
        std::u16string again = U16(r.query);
        EXPECT_EQ(S_OK, lib_->IsName(again.data(), 0, &isName));
        EXPECT_TRUE(isName);
    }
}

}  // namespace
