// The members that hand a collection or an object out through a parameter
// that is not [out, retval]: the known rights, limits and roles of
// ISRightsAdmin2 (no direction), the collections of ISPrincipal2 ([out]), the
// file object of ISFileRepository's uploads without commit (no direction),
// and the session's plug-in manager, typed as the interface of the plug-in
// manager's own type library. What ITypeInfo shows of them, and how a script
// calls them by name through IDispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VantixMeridorLib.h"
#include "argument_values.h"
#include "comrt/comrt.h"
#include "comrt/dispatch_impl.h"
#include "comrt/typelib_data.h"

namespace {

using typelib_test::Long;
using typelib_test::NullRef;
using typelib_test::Str;

// The plug-in manager's type library, as its component describes it.
const GUID kPluginMgrLibid = {0x90085968, 0x51C2, 0x49CC, {0x9A, 0xDA, 0xAD, 0xA4, 0xDA, 0x7B, 0x86, 0x5A}};

// A null string gives an empty result, and a code unit of 0x80 or above becomes a question mark,
// so a character outside the 16-bit range shows as two of them. That is enough for trace messages
// and for comparing ASCII type names.
std::string Narrow(const OLECHAR* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// MEMBERID_NIL asks for the name of the type itself and not of a member. The caller of
// GetDocumentation owns the returned BSTR, so it is copied first and then freed. A failure yields
// "?", which shows up in a failed comparison instead of stopping the test.
std::string NameOf(ITypeInfo* ti) {
    BSTR name = nullptr;
    if (FAILED(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) return "?";
    std::string out = Narrow(name);
    SysFreeString(name);
    return out;
}

// Looks a type up in the library's generated data and returns it with one reference that the
// caller must release, or null. The lookup by GUID gives the dispatch side of a dual interface;
// with interfaceSide set, the function moves on to the other half.
ITypeInfo* InterfaceInfo(const IID& iid, bool interfaceSide) {
    ITypeLib* lib = nullptr;
    if (FAILED(ComRtCreateTypeLibFromData(&VmTypeLibResource, &lib))) return nullptr;
    ITypeInfo* ti = nullptr;
    lib->GetTypeInfoOfGuid(iid, &ti);
    // The type description is used after this release, so it has to keep what it needs of its
    // library alive by itself.
    lib->Release();
    if (ti && interfaceSide) {
        HREFTYPE href = 0;
        ITypeInfo* side = nullptr;
        // Index -1 is how ITypeInfo names the other half of a dual interface. The reference is
        // resolved through the same ITypeInfo that produced it, because an HREFTYPE means nothing
        // to another one.
        if (SUCCEEDED(ti->GetRefTypeOfImplType(UINT(-1), &href))) ti->GetRefTypeInfo(href, &side);
        ti->Release();
        // The dispatch side has been released by now, so the result is the interface side or null,
        // never a fallback to the side that was not asked for.
        ti = side;
    }
    return ti;
}

// What a script holds of the objects handed out: an IDispatch, counted.
class Token : public IDispatch {
public:
    // The out pointer is cleared before the IID is checked, so a refused query leaves null there
    // and adds no reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    // A plain counter without interlocked operations serves here, because the calls are made on
    // the test's own thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Reaching zero deletes nothing: the token is a member of the object under test and goes away
    // with it. The count is there to be compared by the tests.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // One new reference, typed as the member declares it; the script only
    // ever calls it as IDispatch.
    template <class Itf>
    Itf* Hand() {
        // The reference is added before the pointer leaves, so the receiver owns it and must
        // release it.
        AddRef();
        // The address stays that of the token's IDispatch, which lets a test compare it with the
        // pointer a variable received. Behind it there are no methods beyond those of IDispatch,
        // so a call to one of Itf's own members would run off the end of the method table.
        return reinterpret_cast<Itf*>(static_cast<IDispatch*>(this));
    }
    // Starts at one for the token itself. A count of 1 at the end of a test therefore means that
    // each reference handed out has been released.
    ULONG refs = 1;
};

// Answers E_NOTIMPL for a member that the tests do not call. The members are pure virtual, so each
// needs some override before the class can be put on the stack. The parameters are given as types
// without names, and the variadic form lets their commas through.
#define REFUSES(name, ...) \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

// An object of one interface that answers IDispatch through the library's
// type information, as the library's classes do. Not counted: it lives on
// the test's stack. An id below zero makes a member fail.
template <class Itf, class Derived>
class Scripted : public comrt::DispatchImpl<Itf, Derived> {
public:
    // A function-local static gives one holder for each pair of interface and class, built on
    // first use and shared by all objects of that class. It joins the interface's IID to the
    // library data from which names and arguments are resolved.
    static comrt::TypeInfoHolder& TypeInfo() {
        static comrt::TypeInfoHolder holder(&comrt::InterfaceTraits<Itf>::iid(), &VmTypeLibResource);
        return holder;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
            !IsEqualIID(riid, comrt::InterfaceTraits<Itf>::iid()))
            return E_NOINTERFACE;
        *ppv = static_cast<Itf*>(this);
        // No AddRef here, since the object is not counted and its lifetime is the scope of the
        // test.
        return S_OK;
    }
    // Fixed answers that never reach zero, so no caller can take a release for the last one. An
    // object must therefore outlive whatever holds a pointer to it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The conversion goes through Itf, so the pointer is the IDispatch part of the dual interface,
    // the one a script would hold.
    IDispatch* Dispatch() { return static_cast<Itf*>(this); }

    // Writes a new object into *out unless the call is to fail.
    template <class Out>
    HRESULT HandOut(LONG id, Out** out) {
        // A null target is refused before anything is recorded, so an entry in seen means that the
        // member ran with somewhere to write.
        if (!out) return E_POINTER;
        // Recorded before the sign is checked, so a call that is made to fail leaves its trace
        // too. With id -1, seen gains -1, the result is E_ACCESSDENIED, the target is not written
        // and the token's count does not change.
        seen.push_back(id);
        if (id < 0) return E_ACCESSDENIED;
        *out = token.Hand<Out>();
        return S_OK;
    }
    // One token serves all members of the object, so its address does not tell which member handed
    // it out. The ids in seen do that.
    Token token;
    // The ids in the order of the calls. It stays empty when the arguments are refused before a
    // member is reached.
    std::vector<LONG> seen;
};

// Stands in for the rights administration object, whose collection parameters are declared without
// a direction. Three getters hand out the token, and the rest refuse.
class RightsAdmin2 : public Scripted<ISRightsAdmin2, RightsAdmin2> {
public:
    HRESULT STDMETHODCALLTYPE get_KnownRights(LONG objectId, ISSecurityItems** out) override {
        return HandOut(objectId, out);
    }
    HRESULT STDMETHODCALLTYPE get_KnownLimits(LONG objectId, ISSecurityItems** out) override {
        // The offset keeps limits apart from rights in seen: a call for object 6 is recorded as
        // 1006, where get_KnownRights would record 6. An object id below -1000 would be needed to
        // make this getter fail.
        return HandOut(1000 + objectId, out);
    }
    // This member has no object id to record, so the id comes from rolesId. A test sets that field
    // to a negative value to make the member fail, while the initial 0 lets it succeed.
    HRESULT STDMETHODCALLTYPE get_KnownRoles(ISRoleInfos** out) override { return HandOut(rolesId, out); }
    REFUSES(GetISBatch, ISBatch**)
    REFUSES(SetRight, LONG, LONG, LONG, BSTR, BSTR, VARIANT_BOOL)
    REFUSES(SetLimit, LONG, LONG, LONG, BSTR, BSTR, LONG)
    REFUSES(SetRole, LONG, LONG, LONG)
    REFUSES(RemoveRight, LONG, LONG, LONG, BSTR, BSTR)
    REFUSES(RemoveRole, LONG, LONG, LONG)
    REFUSES(get_ExplicitPrincipals, LONG, ISPrincipals2**)
    REFUSES(RemoveLimit, LONG, LONG, LONG, BSTR, BSTR)
    REFUSES(RemoveRights, LONG, LONG)
    REFUSES(RemoveLimits, LONG, LONG)
    REFUSES(RemoveRoles, LONG, LONG)
    REFUSES(get_SecurityInfoForPrincipal, LONG, LONG, ISPrincipal2**)
    LONG rolesId = 0;
};

// Its getters take nothing but the out parameter, so each passes a fixed id of 1, 2 or 3. Three
// successful calls in the order Rights, limits, Roles leave exactly that sequence in seen.
class Principal2 : public Scripted<ISPrincipal2, Principal2> {
public:
    HRESULT STDMETHODCALLTYPE get_Rights(ISSecurityItems** out) override { return HandOut(1, out); }
    HRESULT STDMETHODCALLTYPE get_limits(ISSecurityItems** out) override { return HandOut(2, out); }
    HRESULT STDMETHODCALLTYPE get_Roles(ISSecurityItems** out) override { return HandOut(3, out); }
    REFUSES(get_id, LONG*)
    REFUSES(get_Name, BSTR*)
};

// Both uploads without commit share one body, as they differ only in arguments that the body does
// not look at.
class FileRepository : public Scripted<ISFileRepository, FileRepository> {
public:
    // The size doubles as the id for HandOut, so seen shows that the LONG arrived in its own
    // position among the strings. A negative size would make the upload fail.
    HRESULT STDMETHODCALLTYPE PutNonExistsWithoutCommit(BSTR, LONG size, BSTR path, BSTR* url, BSTR* commitId,
                                                        ISFileRepositoryObject** fileObj) override {
        return Upload(size, path, url, commitId, fileObj);
    }
    // The two extra strings are dropped. They matter for the call itself, since they move the
    // three output parameters from positions 3 to 5 to positions 5 to 7, counted from zero.
    HRESULT STDMETHODCALLTYPE PutUniqueNonExistsWithoutCommit(BSTR, LONG size, BSTR path, BSTR, BSTR, BSTR* url,
                                                              BSTR* commitId,
                                                              ISFileRepositoryObject** fileObj) override {
        return Upload(size, path, url, commitId, fileObj);
    }
    REFUSES(get_TotalSize, BSTR, LONG*)
    REFUSES(get_Count, BSTR, LONG*)
    REFUSES(Remove, BSTR)
    REFUSES(RemoveWithoutCommit, BSTR, BSTR*)
    REFUSES(Get, BSTR, ISFileRepositoryObject**)
    REFUSES(Checkout, BSTR, ISFileRepositoryObject**)
    REFUSES(Listing, BSTR, BSTR, ISFileEntries**)
    REFUSES(Put, BSTR, VARIANT, BSTR, BSTR*)
    REFUSES(PutWithoutCommit, BSTR, VARIANT, BSTR, BSTR*, BSTR*)
    REFUSES(PutUnique, BSTR, VARIANT, BSTR, BSTR, BSTR, BSTR*)
    REFUSES(PutUniqueWithoutCommit, BSTR, VARIANT, BSTR, BSTR, BSTR, BSTR*, BSTR*)
    REFUSES(Copy, BSTR, BSTR, BSTR, VARIANT_BOOL)
    REFUSES(Exists, BSTR, VARIANT_BOOL*)
    REFUSES(Commit, BSTR)

private:
    // Fills the three outputs or none of them. A null path counts as an empty string, as is usual
    // for a BSTR, and the caller owns both strings that are returned.
    HRESULT Upload(LONG size, BSTR path, BSTR* url, BSTR* commitId, ISFileRepositoryObject** fileObj) {
        // Only the two strings are checked here; HandOut makes the same check for fileObj.
        if (!url || !commitId) return E_POINTER;
        // The object comes first because this is the step that can be made to fail. The strings
        // are allocated after it, so a failed upload leaves the caller nothing to free.
        const HRESULT hr = HandOut(size, fileObj);
        if (FAILED(hr)) return hr;
        *url = SysAllocString((u"frs://Input/" + std::u16string(path ? path : u"")).c_str());
        *commitId = SysAllocString(u"commit-1");
        return S_OK;
    }
};

// PluginManager is the one member that hands something out. The long list of refusals is there so
// that the session interface has no pure member left.
class Session : public Scripted<ISMeridorSession, Session> {
public:
    HRESULT STDMETHODCALLTYPE get_PluginManager(ISPluginManager** out) override { return HandOut(0, out); }
    REFUSES(get_APSName, BSTR*)
    REFUSES(get_ClusterName, BSTR*)
    REFUSES(get_ClusterMembers, ISStringEnum**)
    REFUSES(get_LogonTokenMgr, ISLogonTokenMgr**)
    REFUSES(get_UserInfo, ISUserInfo**)
    REFUSES(get_Locale, VmLocale*)
    REFUSES(put_Locale, VmLocale)
    REFUSES(get_TimeZone, VmTimeZone*)
    REFUSES(put_TimeZone, VmTimeZone)
    REFUSES(get_Service, BSTR, BSTR, IDispatch**)
    REFUSES(get_SystemInfoProperties, ISSystemInfoProperties**)
    REFUSES(SetSystemInfoDirty)
    REFUSES(get_ServerNames, ISStringEnum**)
    REFUSES(get_ServiceNames, BSTR, VmServiceType, ISStringEnum**)
    REFUSES(get_AdminService, BSTR, BSTR, ISServiceAdmin**)
    REFUSES(get_Rights, ISRights**)
    REFUSES(get_RightsAdmin, ISRightsAdmin**)
    REFUSES(get_SecCache, ISCacheController**)
    REFUSES(get_SecCacheAdmin, ISCacheControllerAdmin**)
    REFUSES(get_RightsAdmin2, ISRightsAdmin2**)
    REFUSES(get_APSVersion, VmAPSVersion*)
    REFUSES(get_MeridorVersion, VmMeridorVersion*)
    REFUSES(get_SessionID, BSTR*)
    REFUSES(get_CMSName, BSTR*)
    REFUSES(Logoff)
    REFUSES(get_SerializedSession, BSTR*)
    REFUSES(IsServerLogonSession, VARIANT_BOOL*)
    REFUSES(GetFileRepository, ISFileRepository**)
    REFUSES(get_SessionURI, BSTR*)
    REFUSES(get_EffectivePreferredViewingLocale, VmLocale*)
};

// ---------------------------------------------------------------------------
// Through ITypeInfo
// ---------------------------------------------------------------------------

// The description of one member on one side of its dual interface.
struct FuncView {
    // The side of the interface that was looked up. It is kept as long as fd, because the
    // descriptor is released through it and type references inside the descriptor are resolved by
    // it.
    ITypeInfo* ti = nullptr;
    // Null when the type, the name or the kind of call was not found, so a test asserts on it
    // before reading anything from it.
    FUNCDESC* fd = nullptr;
    FuncView(const IID& iid, const char16_t* name, INVOKEKIND kind, bool interfaceSide) {
        ti = InterfaceInfo(iid, interfaceSide);
        if (!ti) return;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        MEMBERID id = MEMBERID_NIL;
        // An early return leaves fd null but ti set, and the destructor copes with both states.
        if (FAILED(ti->GetIDsOfNames(names, 1, &id))) return;
        TYPEATTR* attr = nullptr;
        ti->GetTypeAttr(&attr);
        // Ends at the first match, since fd is then set. An attribute that could not be read means
        // no search at all.
        for (UINT i = 0; attr && i < attr->cFuncs && !fd; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(ti->GetFuncDesc(i, &f))) continue;
            // The id alone is not enough: the getter and the setter of one property share it and
            // differ in invkind. The descriptor that matches is kept for the destructor, and the
            // others are given back at once.
            if (f->memid == id && f->invkind == kind)
                fd = f;
            else
                ti->ReleaseFuncDesc(f);
        }
        if (attr) ti->ReleaseTypeAttr(attr);
    }
    // A copy would release the same descriptor and the same interface a second time.
    FuncView(const FuncView&) = delete;
    FuncView& operator=(const FuncView&) = delete;
    ~FuncView() {
        // The descriptor goes first, as releasing it needs the ITypeInfo that supplied it.
        if (fd) ti->ReleaseFuncDesc(fd);
        if (ti) ti->Release();
    }
    std::vector<USHORT> Flags() const {
        std::vector<USHORT> out;
        // One entry for each parameter in declaration order, and an empty list when there is no
        // descriptor.
        for (SHORT i = 0; fd && i < fd->cParams; ++i) out.push_back(fd->lprgelemdescParam[i].paramdesc.wParamFlags);
        return out;
    }
    // The name of the type that a pointer to an interface pointer (levels 2)
    // or an interface pointer (levels 1) refers to.
    std::string Referenced(const TYPEDESC& td, int levels) const {
        const TYPEDESC* t = &td;
        // Follows one pointer for each level. A parameter of type ISSecurityItems** is a VT_PTR to
        // a VT_PTR to a VT_USERDEFINED, so two levels arrive at the user-defined type. A shape
        // that does not fit returns a text in angle brackets, which then shows in the failed
        // comparison.
        for (int i = 0; i < levels; ++i) {
            if (t->vt != VT_PTR) return "<not a pointer>";
            t = t->lptdesc;
        }
        if (t->vt != VT_USERDEFINED) return "<not user-defined>";
        ITypeInfo* target = nullptr;
        // The reference is valid only for the ITypeInfo it came from, so it is resolved through
        // ti, whichever side that is.
        if (FAILED(ti->GetRefTypeInfo(t->hreftype, &target))) return "<no description>";
        const std::string name = NameOf(target);
        target->Release();
        return name;
    }
};

// kNone stands for a parameter with neither in nor out declared, which the tests keep apart from
// kOut although both hand something out.
constexpr USHORT kIn = PARAMFLAG_FIN, kOut = PARAMFLAG_FOUT, kNone = 0;

// Runs each row against both sides of its interface. The flags must agree on the two sides, while
// the return type must not.
TEST(DeclaredDirections, ParameterFlagsOnBothSidesOfTheDualInterfaces) {
    struct Row {
        const IID& iid;
        const char16_t* name;
        INVOKEKIND kind;
        std::vector<USHORT> flags;  // the same on both sides: there is no [retval] to leave out
        const char* handedOut;      // the interface the last parameter points to a pointer of
    };
    const Row rows[] = {
        {IID_ISRightsAdmin2, u"KnownRights", INVOKE_PROPERTYGET, {kIn, kNone}, "ISSecurityItems"},
        {IID_ISRightsAdmin2, u"KnownLimits", INVOKE_PROPERTYGET, {kIn, kNone}, "ISSecurityItems"},
        {IID_ISRightsAdmin2, u"KnownRoles", INVOKE_PROPERTYGET, {kNone}, "ISRoleInfos"},
        {IID_ISPrincipal2, u"Rights", INVOKE_PROPERTYGET, {kOut}, "ISSecurityItems"},
        {IID_ISPrincipal2, u"limits", INVOKE_PROPERTYGET, {kOut}, "ISSecurityItems"},
        {IID_ISPrincipal2, u"Roles", INVOKE_PROPERTYGET, {kOut}, "ISSecurityItems"},
        {IID_ISFileRepository, u"PutNonExistsWithoutCommit", INVOKE_FUNC, {kIn, kIn, kIn, kOut, kOut, kNone},
         "ISFileRepositoryObject"},
        {IID_ISFileRepository, u"PutUniqueNonExistsWithoutCommit", INVOKE_FUNC,
         {kIn, kIn, kIn, kIn, kIn, kOut, kOut, kNone}, "ISFileRepositoryObject"},
    };
    for (const Row& r : rows) {
        for (bool interfaceSide : {false, true}) {
            // Names the member and the side in a failure message, since the same expectations run
            // sixteen times.
            SCOPED_TRACE(Narrow(r.name) + (interfaceSide ? " (interface side)" : " (dispatch side)"));
            FuncView f(r.iid, r.name, r.kind, interfaceSide);
            ASSERT_TRUE(f.fd);
            EXPECT_EQ(r.flags, f.Flags());
            // The object handed out is the last parameter in each row. For KnownRights with its
            // two parameters that is index 1, and two pointer levels lead from there to the
            // interface.
            EXPECT_EQ(r.handedOut, f.Referenced(f.fd->lprgelemdescParam[f.fd->cParams - 1].tdesc, 2));
            // nothing comes back as the value of the call on the dispatch side
            EXPECT_EQ(interfaceSide ? VT_HRESULT : VT_VOID, f.fd->elemdescFunc.tdesc.vt);
        }
    }
    // the parameter names a script may use, the collection's among them
    ITypeInfo* rights = InterfaceInfo(IID_ISRightsAdmin2, false);
    ASSERT_TRUE(rights);
    // The first name is the member and the second one of its parameters, and both are spelled in
    // another case than in the declaration to show that case does not count.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"knownrights"), const_cast<LPOLESTR>(u"PPRIGHTS")};
    MEMBERID ids[2] = {};
    EXPECT_EQ(S_OK, rights->GetIDsOfNames(names, 2, ids));
    EXPECT_EQ(8, ids[0]);
    // For a parameter the id is its position counted from zero, so 1 is the second one, after the
    // object id.
    EXPECT_EQ(1, ids[1]);
    rights->Release();
}

TEST(DeclaredDirections, PluginManagerIsTheImportedLibrarysOwnInterface) {
    // the dispatch side shows the [retval] as the property's type, the
    // interface side the parameter: both refer to the same description
    FuncView dispatchSide(IID_ISMeridorSession, u"PluginManager", INVOKE_PROPERTYGET, false);
    ASSERT_TRUE(dispatchSide.fd);
    // The only parameter is the [retval], and on this side it has become the return type, which
    // leaves none.
    EXPECT_EQ(0, dispatchSide.fd->cParams);
    // One pointer level here against two on the interface side: the value is an ISPluginManager*,
    // while the parameter is a pointer to such a pointer.
    EXPECT_EQ("ISPluginManager", dispatchSide.Referenced(dispatchSide.fd->elemdescFunc.tdesc, 1));
    FuncView interfaceSide(IID_ISMeridorSession, u"PluginManager", INVOKE_PROPERTYGET, true);
    ASSERT_TRUE(interfaceSide.fd);
    // A fatal check, because the parameter at index 0 is read below.
    ASSERT_EQ(1, interfaceSide.fd->cParams);
    EXPECT_EQ(std::vector<USHORT>{PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}, interfaceSide.Flags());
    EXPECT_EQ("ISPluginManager", interfaceSide.Referenced(interfaceSide.fd->lprgelemdescParam[0].tdesc, 2));

    // that description belongs to the plug-in manager's library, not to ours
    const TYPEDESC* td = dispatchSide.fd->elemdescFunc.tdesc.lptdesc;
    ITypeInfo* manager = nullptr;
    // Resolved through the dispatch side's own ITypeInfo, from which the reference was taken.
    ASSERT_EQ(S_OK, dispatchSide.ti->GetRefTypeInfo(td->hreftype, &manager));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, manager->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualGUID(IID_ISPluginManager, attr->guid));
    EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    manager->ReleaseTypeAttr(attr);
    ITypeLib* owner = nullptr;
    UINT index = 0;
    // The description is asked for its library, since its name and GUID alone would not show where
    // it is defined.
    ASSERT_EQ(S_OK, manager->GetContainingTypeLib(&owner, &index));
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(S_OK, owner->GetLibAttr(&libAttr));
    EXPECT_TRUE(IsEqualGUID(kPluginMgrLibid, libAttr->guid));
    EXPECT_EQ(1, libAttr->wMajorVerNum);
    EXPECT_EQ(0, libAttr->wMinorVerNum);
    owner->ReleaseTLibAttr(libAttr);
    owner->Release();
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"GetPlugin")};
    MEMBERID id = MEMBERID_NIL;
    // Finding a member shows that the reference leads to a full description and not just to a
    // name.
    EXPECT_EQ(S_OK, manager->GetIDsOfNames(names, 1, &id));
    manager->Release();
}

// ---------------------------------------------------------------------------
// As a script calls them
// ---------------------------------------------------------------------------

// A script's variable: passed by reference, it receives what the member hands out.
struct Variable {
    // Owns one VARIANT and clears it at the end of its scope, which releases an object it
    // received. Tests use that scope to see the token's count go up and down again.
    VARIANT value;
    Variable() { VariantInit(&value); }
    // Copies are ruled out because two of them would clear the same contents, and because Ref
    // hands out the address of this very value.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    ~Variable() { VariantClear(&value); }
    // The returned VARIANT owns nothing and points into this object, so the variable has to
    // outlive the call that gets it.
    VARIANT Ref() {
        VARIANT r;
        VariantInit(&r);
        r.vt = VT_BYREF | VT_VARIANT;
        r.pvarVal = &value;
        return r;
    }
};

class ScriptCalls : public ::testing::Test {
protected:
    void TearDown() override {
        // Frees the strings passed as arguments. An argument passed by reference only has its type
        // reset by VariantClear, so it does no harm that the variable it pointed to is often gone
        // by now.
        for (VARIANT& v : keep) VariantClear(&v);
        VariantClear(&result);
    }
    // By name, the arguments in declaration order, as a script calls.
    HRESULT Call(IDispatch* object, const char16_t* name, WORD flags, std::vector<VARIANT> args) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        // A name that is not found is reported as it is, without an attempt to invoke.
        HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (FAILED(hr)) return hr;
        // Takes over ownership of the arguments until TearDown. The VARIANTs in args, reversed and
        // keep are bitwise copies that share their strings, so only the ones in keep may be
        // cleared. Tests must not clear what they have passed in.
        keep.insert(keep.end(), args.begin(), args.end());
        // DISPPARAMS expects the last argument first. For {Long(5), known.Ref()} the array starts
        // with the reference and ends with the 5.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
        // Drops what the previous call returned, so that a VT_EMPTY afterwards says something
        // about this call.
        VariantClear(&result);
        EXCEPINFO excep{};
        hr = object->Invoke(id, IID_NULL, 0, flags, &dp, &result, &excep, nullptr);
        // The caller of Invoke owns these strings. SysFreeString accepts null, so there is no need
        // to know whether the call filled them.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        // When a failure arrives as an exception, the member's own code is in scode. Unpacking it
        // lets tests compare with E_ACCESSDENIED directly.
        if (hr == DISP_E_EXCEPTION) hr = excep.scode;
        return hr;
    }
    // Compares type and address without touching the count, so it can be used between two checks
    // of refs.
    static bool Holds(const VARIANT& v, Token& token) {
        return v.vt == VT_DISPATCH && v.pdispVal == static_cast<IDispatch*>(&token);
    }
    // The arguments of all calls made so far in the test.
    std::vector<VARIANT> keep;
    VARIANT result{};
};

TEST_F(ScriptCalls, KnownRightsLimitsAndRolesFillTheVariablePassed) {
    RightsAdmin2 rights;
    {
        // Declared in an inner scope so that their references are gone when the count is checked
        // after it.
        Variable known, limits, roles;
        // The variable starts with a string, to show that a value already held is replaced by the
        // object.
        known.value = Str(u"what the variable held before");
        ASSERT_EQ(S_OK, Call(rights.Dispatch(), u"KnownRights", DISPATCH_PROPERTYGET, {Long(5), known.Ref()}));
        EXPECT_TRUE(Holds(known.value, rights.token));
        // The collection arrives only through the variable; the property get itself returns no
        // value.
        EXPECT_EQ(VT_EMPTY, result.vt);
        // In lower case on purpose, as scripts are free in their spelling.
        ASSERT_EQ(S_OK, Call(rights.Dispatch(), u"knownlimits", DISPATCH_PROPERTYGET, {Long(6), limits.Ref()}));
        EXPECT_TRUE(Holds(limits.value, rights.token));
        ASSERT_EQ(S_OK, Call(rights.Dispatch(), u"KnownRoles", DISPATCH_PROPERTYGET, {roles.Ref()}));
        EXPECT_TRUE(Holds(roles.value, rights.token));
        // Rights for object 5, limits for object 6 with the offset of 1000, and the 0 from
        // rolesId.
        EXPECT_EQ(std::vector<LONG>({5, 1006, 0}), rights.seen);
        // The token's own count of one and three variables make 4.
        EXPECT_EQ(4u, rights.token.refs);  // one for each variable
    }
    EXPECT_EQ(1u, rights.token.refs);

    // a caller's own interface pointer, passed by reference, is written as it is
    IDispatch* slot = nullptr;
    VARIANT direct;
    VariantInit(&direct);
    // Here the reference is to an IDispatch pointer and not to a VARIANT, so the object is written
    // straight into slot without a type beside it.
    direct.vt = VT_BYREF | VT_DISPATCH;
    direct.ppdispVal = &slot;
    ASSERT_EQ(S_OK, Call(rights.Dispatch(), u"KnownRoles", DISPATCH_PROPERTYGET, {direct}));
    EXPECT_EQ(static_cast<IDispatch*>(&rights.token), slot);
    // The reference in slot belongs to this test, as no Variable is there to release it.
    slot->Release();
}

TEST_F(ScriptCalls, WhatTheDeclarationsRefuse) {
    RightsAdmin2 rights;
    Variable untouched;
    // A known value that must still be there after the failing call at the end.
    untouched.value = Long(77);
    VARIANT text;
    VariantInit(&text);
    // Stays null if the refused call did not write through the reference to it.
    BSTR held = nullptr;
    text.vt = VT_BYREF | VT_BSTR;
    text.pbstrVal = &held;
    struct Case {
        const char* what;
        std::vector<VARIANT> args;
        HRESULT hr;
    } cases[] = {
        {"no variable, as for an [out, retval]", {}, DISP_E_BADPARAMCOUNT},
        {"a value, not a variable", {Long(1)}, DISP_E_TYPEMISMATCH},
        {"a reference to nothing", {NullRef(VT_VARIANT)}, DISP_E_TYPEMISMATCH},
        {"a reference of another type", {text}, DISP_E_TYPEMISMATCH},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same member is called with each bad argument list. The refusal has to come from
        // matching the arguments with the declaration.
        EXPECT_EQ(c.hr, Call(rights.Dispatch(), u"KnownRoles", DISPATCH_PROPERTYGET, c.args));
    }
    // Nothing recorded means that none of the four calls got as far as the member.
    EXPECT_TRUE(rights.seen.empty());
    EXPECT_EQ(nullptr, held);
    // a member that fails leaves the variable as it was
    rights.rolesId = -1;
    // The argument is fine this time and the member itself fails, because HandOut refuses the id
    // -1 taken from rolesId.
    EXPECT_EQ(E_ACCESSDENIED, Call(rights.Dispatch(), u"KnownRoles", DISPATCH_PROPERTYGET, {untouched.Ref()}));
    EXPECT_EQ(VT_I4, untouched.value.vt);
    EXPECT_EQ(77, untouched.value.lVal);
    // The failed call left no reference behind.
    EXPECT_EQ(1u, rights.token.refs);
}

TEST_F(ScriptCalls, PrincipalCollectionsAreOutParameters) {
    Principal2 principal;
    for (const char16_t* name : {u"Rights", u"limits", u"Roles"}) {
        SCOPED_TRACE(Narrow(name));
        // New in each round, so the reference it received is released before the next name is
        // tried.
        Variable collection;
        ASSERT_EQ(S_OK, Call(principal.Dispatch(), name, DISPATCH_PROPERTYGET, {collection.Ref()}));
        EXPECT_TRUE(Holds(collection.value, principal.token));
        EXPECT_EQ(VT_EMPTY, result.vt);
        // An [out] parameter without [retval] cannot be left out, so a plain property read has one
        // argument too few.
        EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(principal.Dispatch(), name, DISPATCH_PROPERTYGET, {}));
    }
    // Three entries for six calls: those without an argument never reached the getters.
    EXPECT_EQ(std::vector<LONG>({1, 2, 3}), principal.seen);
    EXPECT_EQ(1u, principal.token.refs);
}

TEST_F(ScriptCalls, UploadsWithoutCommitFillTheirThreeVariables) {
    FileRepository repository;
    // The two members differ in how many arguments come before the outputs, three in one and five
    // in the other.
    struct Case {
        const char16_t* name;
        std::vector<VARIANT> leading;  // the arguments before the three variables
    } cases[] = {
        {u"PutNonExistsWithoutCommit", {Str(u"Input"), Long(4), Str(u"w/new.bin")}},
        {u"PutUniqueNonExistsWithoutCommit", {Str(u"Input"), Long(4), Str(u"w/new.bin"), Str(u"p"), Str(u"x")}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        Variable url, commitId, file;
        // A shallow copy. The strings stay shared with c.leading, and Call takes charge of freeing
        // them.
        std::vector<VARIANT> args = c.leading;
        // The order must be that of the declaration: the two strings, then the object.
        for (Variable* v : {&url, &commitId, &file}) args.push_back(v->Ref());
        ASSERT_EQ(S_OK, Call(repository.Dispatch(), c.name, DISPATCH_METHOD, args));
        ASSERT_EQ(VT_BSTR, url.value.vt);
        EXPECT_EQ(u"frs://Input/w/new.bin", std::u16string(url.value.bstrVal));
        ASSERT_EQ(VT_BSTR, commitId.value.vt);
        EXPECT_EQ(u"commit-1", std::u16string(commitId.value.bstrVal));
        EXPECT_TRUE(Holds(file.value, repository.token));
    }
    // The size of 4 from each call, which shows that it was not mixed up with the arguments around
    // it.
    EXPECT_EQ(std::vector<LONG>({4, 4}), repository.seen);
    // The file variable of each round has released its reference.
    EXPECT_EQ(1u, repository.token.refs);
}

TEST_F(ScriptCalls, PluginManagerIsTheValueOfTheProperty) {
    Session session;
    // No argument is passed, unlike for the collections above, because this parameter is an [out,
    // retval] and comes back as the result.
    ASSERT_EQ(S_OK, Call(session.Dispatch(), u"PluginManager", DISPATCH_PROPERTYGET, {}));
    EXPECT_TRUE(Holds(result, session.token));
    // The result still holds a reference, so the count would be 2 without this. It must also go
    // before the session does: TearDown runs after the local session is destroyed and would
    // release a token that no longer exists.
    VariantClear(&result);
    EXPECT_EQ(1u, session.token.refs);
}

}  // namespace
