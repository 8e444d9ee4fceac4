// ITypeInfo over one type description of the constant data. The descriptions
// (TYPEATTR, FUNCDESC, VARDESC) are built once and handed out as they are;
// their Release calls have nothing to free.
#include "comrt/bstr.h"
#include "comrt/variant.h"
#include "typelib_internal.h"

namespace comrt_tlb {

namespace {

// A null out means the caller did not ask for this string and counts as success. A null text also
// succeeds and leaves a null BSTR, so allocation failure is the one error.
HRESULT SetBstr(BSTR* out, const OLECHAR* text) {
    if (!out) return S_OK;
    *out = nullptr;
    if (!text) return S_OK;
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Counts the VARTYPEs before the first zero. The limit of 4 matters for a full chain, which has no
// terminator: {VT_PTR, VT_BSTR, 0, 0} gives 2, four non-zero entries give 4.
int ChainLength(const VARTYPE* chain) {
    int n = 0;
    while (n < 4 && chain[n] != 0) ++n;
    return n;
}

}  // namespace

// Settles which view this object presents; the descriptions and lookup tables stay empty until
// Build runs.
ComRtTypeInfo::ComRtTypeInfo(ComRtTypeLib* lib, UINT index, const ComRtTlbType* type, bool interfaceSide)
    : lib_(lib), index_(index), type_(type), interfaceSide_(interfaceSide) {
    kind_ = TYPEKIND(type->typekind);
    const bool dual = type->typekind == TKIND_DISPATCH && (type->typeFlags & TYPEFLAG_FDUAL);
    // A dual interface is stored as TKIND_DISPATCH. Its interface side reports TKIND_INTERFACE
    // instead, which also turns dispatchView_ off, while a plain dispinterface keeps dispatchView_
    // on.
    if (dual && interfaceSide) kind_ = TKIND_INTERFACE;
    dispatchView_ = kind_ == TKIND_DISPATCH;
}

// Clears the constants and the parameter defaults together, because Build puts both in valuePool_.
// defaultPool_ holds the same VARIANT contents and must not be cleared as well, or a BSTR would be
// freed twice.
ComRtTypeInfo::~ComRtTypeInfo() {
    for (VARIANT& v : valuePool_) VariantClear(&v);
}

// Turns a reference from the constant data into the handle that GetRefTypeInfo takes. Negative
// references are the standard interfaces and the imported types, so they must be sorted out before
// ref is used as an index into this library.
HREFTYPE ComRtTypeInfo::HrefOf(SHORT ref, bool interfaceSide) const {
    if (ref == COMRT_TLB_REF_IUNKNOWN) return kHrefIUnknown;
    if (ref == COMRT_TLB_REF_IDISPATCH) return kHrefIDispatch;
    if (ref <= COMRT_TLB_REF_IMPORTED(0)) return kHrefImported | HREFTYPE(COMRT_TLB_IMPORT_OF_REF(ref));
    const ComRtTypeInfo* target = lib_->View(UINT(ref), interfaceSide);
    // Bit 0 is set only if the view found really is an interface side. For type 5, a dual asked
    // for its interface side gives 11; a type without a separate interface side gives 10.
    const bool side = interfaceSide && target && target->interfaceSide_;
    return (HREFTYPE(ref) << 1) | (side ? 1u : 0u);
}

// Converts a flat chain into linked TYPEDESCs, outermost first. {VT_PTR, VT_BSTR} with length 2
// puts a VT_BSTR node in the pool and returns a VT_PTR that points to it. A chain that ends right
// after VT_PTR becomes a pointer to VT_VOID.
TYPEDESC ComRtTypeInfo::MakeTypeDesc(const VARTYPE* chain, int length, SHORT refType) {
    TYPEDESC td{};
    if (length <= 0) {
        td.vt = VT_VOID;
        return td;
    }
    td.vt = chain[0];
    if (td.vt == VT_PTR || td.vt == VT_SAFEARRAY) {
        // The recursive call finishes, with its own pushes, before this push, so back() is the
        // node just made. The pool is a deque because push_back leaves the addresses of earlier
        // elements valid, and lptdesc pointers rely on that.
        typeDescPool_.push_back(MakeTypeDesc(chain + 1, length - 1, refType));
        td.lptdesc = &typeDescPool_.back();
    } else if (td.vt == VT_USERDEFINED) {
        td.hreftype = refType == COMRT_TLB_REF_NONE ? 0 : HrefOf(refType, false);
    }
    return td;
}

// Appends to the shared member list and indexes it both ways. Call it for the type itself first
// and then for its bases from near to far: that order is what makes a derived member hide a base
// member.
void ComRtTypeInfo::AddMembers(const ComRtTlbType* type, bool own) {
    for (USHORT i = 0; i < type->funcCount; ++i) {
        const ComRtTlbFunc* f = &type->funcs[i];
        members_.push_back({f, nullptr});
        const size_t at = members_.size() - 1;
        // One member id can hold several functions, such as the get and put accessors of a
        // property, so the indexes are collected in a list that keeps the order of insertion.
        byMemid_[f->memid].push_back(at);
        byName_.emplace(View(f->name), at);  // the first (most derived) one wins
    }
    // Constants are taken from the type itself and not from its bases.
    if (own) {
        for (USHORT i = 0; i < type->varCount; ++i) {
            const ComRtTlbVar* v = &type->vars[i];
            members_.push_back({nullptr, v});
            byMemid_[v->memid].push_back(members_.size() - 1);
            byName_.emplace(View(v->name), members_.size() - 1);
        }
    }
}

// Must run once per object: it appends to the member list, parameter lists and pools, so a second
// run would duplicate entries and could move arrays that descriptions already point to.
void ComRtTypeInfo::Build() {
    const ComRtTlbLibrary* data = lib_->Data();
    // members: own, then those of the library's base interfaces
    members_.reserve(type_->funcCount + type_->varCount);
    AddMembers(type_, true);
    USHORT inherited = 0;
    SHORT base = type_->baseType;
    // Follows base types inside this library until the reference turns negative, which names the
    // root outside it. The guard ends the walk after 64 steps even if the chain loops.
    for (int guard = 0; base >= 0 && guard < 64; ++guard) {
        const ComRtTlbType* b = &data->types[base];
        AddMembers(b, false);
        inherited = USHORT(inherited + b->funcCount);
        base = b->baseType;
    }
    // Counts the vtable slots ahead of the type's own functions: 3 for IUnknown, or 7 for
    // IDispatch including IUnknown's. Two inherited functions over IDispatch give 9, so with
    // 8-byte pointers a function with vtableIndex 0 gets oVft 72.
    baseSlots_ = USHORT(inherited + (base == COMRT_TLB_REF_IDISPATCH ? 7 : base == COMRT_TLB_REF_IUNKNOWN ? 3 : 0));

    attr_.guid = type_->guid ? *type_->guid : GUID_NULL;
    attr_.lcid = data->lcid;
    attr_.memidConstructor = MEMBERID_NIL;
    attr_.memidDestructor = MEMBERID_NIL;
    attr_.typekind = kind_;
    attr_.wTypeFlags = type_->typeFlags;
    attr_.wMajorVerNum = type_->majorVersion;
    attr_.wMinorVerNum = type_->minorVersion;
    attr_.cbAlignment = alignof(void*);
    switch (kind_) {
    case TKIND_ENUM:
        attr_.cVars = type_->varCount;
        attr_.cbSizeInstance = sizeof(LONG);
        attr_.cbAlignment = alignof(LONG);
        break;
    case TKIND_COCLASS:
        attr_.cImplTypes = type_->implCount;
        attr_.cbSizeInstance = sizeof(void*);
        break;
    default:
        attr_.cFuncs = type_->funcCount;
        attr_.cImplTypes = 1;
        attr_.cbSizeInstance = sizeof(void*);
        // A dispatch view reports just the 7 IDispatch slots, since its members are reached
        // through Invoke. The interface view counts inherited and own slots: 9 + 3 functions makes
        // 12 pointers.
        attr_.cbSizeVft = WORD((dispatchView_ ? 7 : baseSlots_ + type_->funcCount) * sizeof(void*));
        break;
    }

    // function descriptions; the dispatch side of a dual interface shows the
    // [retval] parameter as the function's type, as dispinterfaces do
    funcDescs_.resize(type_->funcCount);
    // Both arrays get their final size before the loop, so addresses of their elements stay valid.
    // They cover the type's own functions, whereas members_ also reaches inherited ones.
    paramDescs_.resize(type_->funcCount);
    for (USHORT i = 0; i < type_->funcCount; ++i) {
        const ComRtTlbFunc& f = type_->funcs[i];
        FUNCDESC& fd = funcDescs_[i];
        fd = FUNCDESC{};
        fd.memid = f.memid;
        fd.funckind = dispatchView_ ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
        fd.invkind = INVOKEKIND(f.invkind);
        fd.callconv = CC_STDCALL;
        fd.oVft = SHORT((baseSlots_ + f.vtableIndex) * sizeof(void*));
        fd.wFuncFlags = f.funcFlags;
        const ComRtTlbElem* retval = nullptr;
        auto& params = paramDescs_[i];
        SHORT optional = 0;
        for (USHORT p = 0; p < f.paramCount; ++p) {
            const ComRtTlbElem& e = f.params[p];
            // Leaves the return value out of cParams and the optional count; it is kept aside to
            // become elemdescFunc below.
            if (dispatchView_ && (e.flags & PARAMFLAG_FRETVAL)) {
                retval = &e;
                continue;
            }
            ELEMDESC ed{};
            ed.tdesc = MakeTypeDesc(e.tdesc, ChainLength(e.tdesc), e.refType);
            ed.paramdesc.wParamFlags = e.flags;
            if ((e.flags & PARAMFLAG_FHASDEFAULT) && e.defaultValue) {
                defaultPool_.push_back(PARAMDESCEX{sizeof(PARAMDESCEX), {}});
                if (FAILED(ValueToVariant(*e.defaultValue, &defaultPool_.back().varDefaultValue)))
                    VariantInit(&defaultPool_.back().varDefaultValue);
                // Hands ownership of any BSTR to valuePool_, the pool the destructor clears; the
                // copy in defaultPool_ is what pparamdescex exposes.
                valuePool_.push_back(defaultPool_.back().varDefaultValue);  // freed with the type information
                ed.paramdesc.pparamdescex = &defaultPool_.back();
            }
            // Parameters with a default value are left out of this count, although their flags
            // still show them as optional. A vararg function reports -1 instead of the count.
            if ((e.flags & PARAMFLAG_FOPT) && !(e.flags & PARAMFLAG_FHASDEFAULT)) ++optional;
            params.push_back(ed);
        }
        fd.cParams = SHORT(params.size());
        fd.cParamsOpt = f.vararg ? SHORT(-1) : optional;
        // Taken after the last push_back, because growth of the vector could move its elements and
        // leave an earlier pointer dangling.
        fd.lprgelemdescParam = params.empty() ? nullptr : params.data();
        if (dispatchView_) {
            if (retval) {
                const int n = ChainLength(retval->tdesc);
                // A [retval] parameter is a pointer to the result, so the first chain entry is
                // dropped: {VT_PTR, VT_BSTR} makes the function's type VT_BSTR.
                fd.elemdescFunc.tdesc = MakeTypeDesc(retval->tdesc + 1, n - 1, retval->refType);
            } else {
                fd.elemdescFunc.tdesc.vt = VT_VOID;
            }
        } else {
            fd.elemdescFunc.tdesc = MakeTypeDesc(f.result.tdesc, ChainLength(f.result.tdesc), f.result.refType);
        }
    }

    varDescs_.resize(type_->varCount);
    for (USHORT i = 0; i < type_->varCount; ++i) {
        const ComRtTlbVar& v = type_->vars[i];
        VARDESC& vd = varDescs_[i];
        vd = VARDESC{};
        vd.memid = v.memid;
        valuePool_.emplace_back();
        // On failure the slot is reset to an empty VARIANT, so lpvarValue still points to
        // something valid and the destructor can clear it.
        if (FAILED(ValueToVariant(v.value, &valuePool_.back()))) VariantInit(&valuePool_.back());
        vd.lpvarValue = &valuePool_.back();
        // A constant without a value is described as VT_I4, while the VARIANT itself stays
        // VT_EMPTY.
        vd.elemdescVar.tdesc.vt = valuePool_.back().vt == VT_EMPTY ? VARTYPE(VT_I4) : valuePool_.back().vt;
        vd.wVarFlags = v.varFlags;
        vd.varkind = VAR_CONST;
    }
}

// Returns the first entry for the id, thus the most derived one, and for a property whichever
// accessor comes first in the data. The list is never empty, since AddMembers creates it together
// with its first index.
const ComRtTypeInfo::Member* ComRtTypeInfo::FindByMemid(MEMBERID memid) const {
    auto it = byMemid_.find(memid);
    return it == byMemid_.end() ? nullptr : &members_[it->second.front()];
}

// ---- IUnknown: the library's count -------------------------------------------

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeInfo)) {
        *ppv = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// Counting is left to the library, which owns this object through a unique_ptr. The last Release
// may therefore destroy this object too, so nothing here may be touched after it.
ULONG STDMETHODCALLTYPE ComRtTypeInfo::AddRef() { return lib_->AddRef(); }
ULONG STDMETHODCALLTYPE ComRtTypeInfo::Release() { return lib_->Release(); }

// ---- descriptions ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetTypeAttr(TYPEATTR** ppTypeAttr) {
    // The pointer leads into this object and is valid while the library lives. Callers share the
    // one structure and must not change it.
    if (!ppTypeAttr) return E_INVALIDARG;
    *ppTypeAttr = &attr_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetTypeComp(ITypeComp** ppTComp) {
    if (ppTComp) *ppTComp = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
    if (!ppFuncDesc) return E_INVALIDARG;
    *ppFuncDesc = nullptr;
    // The index counts the type's own functions; inherited ones are reached by member id or
    // through the base type.
    if (index >= funcDescs_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ppFuncDesc = &funcDescs_[index];
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetVarDesc(UINT index, VARDESC** ppVarDesc) {
    if (!ppVarDesc) return E_INVALIDARG;
    *ppVarDesc = nullptr;
    if (index >= varDescs_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ppVarDesc = &varDescs_[index];
    return S_OK;
}

void STDMETHODCALLTYPE ComRtTypeInfo::ReleaseTypeAttr(TYPEATTR*) {}
void STDMETHODCALLTYPE ComRtTypeInfo::ReleaseFuncDesc(FUNCDESC*) {}
void STDMETHODCALLTYPE ComRtTypeInfo::ReleaseVarDesc(VARDESC*) {}

// Gives the member's name followed by its parameter names, cut off at cMaxNames. For a property,
// the parameters are those of the accessor FindByMemid returns.
HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) {
    if (!rgBstrNames || !pcNames) return E_INVALIDARG;
    *pcNames = 0;
    const Member* m = FindByMemid(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    std::vector<const OLECHAR*> names;
    if (m->var) {
        names.push_back(m->var->name);
    } else {
        names.push_back(m->func->name);
        for (USHORT p = 0; p < m->func->paramCount; ++p) {
            const ComRtTlbElem& e = m->func->params[p];
            if (dispatchView_ && (e.flags & PARAMFLAG_FRETVAL)) continue;
            // A nameless parameter still takes an entry, so the names after it keep their
            // positions.
            names.push_back(e.name ? e.name : u"");
        }
    }
    UINT n = 0;
    for (; n < names.size() && n < cMaxNames; ++n) {
        rgBstrNames[n] = SysAllocString(names[n]);
        if (!rgBstrNames[n]) {
            while (n > 0) SysFreeString(rgBstrNames[--n]);
            return E_OUTOFMEMORY;
        }
    }
    *pcNames = n;
    return S_OK;
}

// For a coclass, index selects one of its interfaces; for an interface, index 0 is the base. Index
// -1 leads from one side of a dual to the other: with index_ 3 the dispatch side returns 7 and the
// interface side 6.
HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
    if (!pRefType) return E_INVALIDARG;
    const bool dual = type_->typekind == TKIND_DISPATCH && (type_->typeFlags & TYPEFLAG_FDUAL);
    if (index == UINT(-1)) {
        if (!dual) return TYPE_E_ELEMENTNOTFOUND;
        *pRefType = (HREFTYPE(index_) << 1) | (interfaceSide_ ? 0u : 1u);
        return S_OK;
    }
    if (kind_ == TKIND_COCLASS) {
        if (index >= type_->implCount) return TYPE_E_ELEMENTNOTFOUND;
        *pRefType = HrefOf(type_->impls[index].refType, false);
        return S_OK;
    }
    if ((kind_ != TKIND_INTERFACE && kind_ != TKIND_DISPATCH) || index != 0) return TYPE_E_ELEMENTNOTFOUND;
    SHORT base = type_->baseType;
    if (base == COMRT_TLB_REF_NONE) return TYPE_E_ELEMENTNOTFOUND;
    // A dispatch view reports IDispatch for any base outside this library. A base inside it keeps
    // its own reference, resolved below to the same side as this view.
    if (dispatchView_ && base < 0) base = COMRT_TLB_REF_IDISPATCH;
    *pRefType = HrefOf(base, !dispatchView_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetImplTypeFlags(UINT index, INT* pImplTypeFlags) {
    if (!pImplTypeFlags) return E_INVALIDARG;
    if (kind_ == TKIND_COCLASS) {
        if (index >= type_->implCount) return TYPE_E_ELEMENTNOTFOUND;
        *pImplTypeFlags = type_->impls[index].implTypeFlags;
        return S_OK;
    }
    // Covers the single base of interfaces and dispinterfaces. An enumeration has cImplTypes 0 and
    // falls through to the error.
    if (index == 0 && attr_.cImplTypes == 1) {
        *pImplTypeFlags = 0;
        return S_OK;
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
    return lib_->RefTypeInfo(hRefType, ppTInfo);
}

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
    // Either output may be null. The library pointer carries a new reference that the caller must
    // release.
    if (pIndex) *pIndex = index_;
    if (ppTLib) {
        *ppTLib = lib_;
        lib_->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                                          DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    const OLECHAR* name;
    const OLECHAR* doc;
    DWORD context;
    // MEMBERID_NIL asks about the type itself. The help file comes from the library in either
    // case.
    if (memid == MEMBERID_NIL) {
        name = type_->name;
        doc = type_->helpString;
        context = type_->helpContext;
    } else {
        const Member* m = FindByMemid(memid);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        name = m->func ? m->func->name : m->var->name;
        doc = m->func ? m->func->helpString : m->var->helpString;
        context = m->func ? m->func->helpContext : m->var->helpContext;
    }
    // Cleared before the first allocation so that the failure path can free each string without
    // knowing how far the work got; SysFreeString accepts null.
    if (pBstrName) *pBstrName = nullptr;
    if (pBstrDocString) *pBstrDocString = nullptr;
    if (pBstrHelpFile) *pBstrHelpFile = nullptr;
    HRESULT hr = SetBstr(pBstrName, name);
    if (SUCCEEDED(hr)) hr = SetBstr(pBstrDocString, doc);
    if (SUCCEEDED(hr)) hr = SetBstr(pBstrHelpFile, lib_->Data()->helpFile);
    if (FAILED(hr)) {
        // The help file needs no cleanup: it is allocated last, and if that fails SetBstr has left
        // it null.
        if (pBstrName) SysFreeString(*pBstrName), *pBstrName = nullptr;
        if (pBstrDocString) SysFreeString(*pBstrDocString), *pBstrDocString = nullptr;
        return hr;
    }
    if (pdwHelpContext) *pdwHelpContext = context;
    return S_OK;
}

// ---- dispatch ---------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
    if (!rgszNames || !pMemId) return E_INVALIDARG;
    if (cNames == 0) return E_INVALIDARG;
    // Every id starts as MEMBERID_NIL, so names that are not found are marked even when others
    // resolve.
    for (UINT i = 0; i < cNames; ++i) pMemId[i] = MEMBERID_NIL;
    if (!rgszNames[0]) return DISP_E_UNKNOWNNAME;
    // The lookup ignores ASCII case through NameHash and NameEqual, and finds inherited members as
    // well as own ones.
    auto it = byName_.find(std::u16string_view(rgszNames[0]));
    if (it == byName_.end()) return DISP_E_UNKNOWNNAME;
    const Member& m = members_[it->second];
    pMemId[0] = m.func ? m.func->memid : m.var->memid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < cNames; ++i) {
        bool found = false;
        // Names after the first are parameters of the member. The id of a parameter is its
        // position in the data: for parameters row and col, col gets 1.
        if (m.func && rgszNames[i]) {
            // the parameter names of every accessor with this member id
            for (size_t at : byMemid_.find(pMemId[0])->second) {
                const ComRtTlbFunc* f = members_[at].func;
                if (!f) continue;
                for (USHORT p = 0; p < f->paramCount && !found; ++p) {
                    if (f->params[p].name && NameEqual()(View(f->params[p].name), rgszNames[i])) {
                        pMemId[i] = p;
                        found = true;
                    }
                }
                if (found) break;
            }
        }
        // The loop goes on after a miss, so the caller gets the ids that were found along with the
        // error.
        if (!found) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Picks the accessor for memid and wFlags and passes it to InvokeFunc, which matches the arguments
// and makes the call. pvInstance is cast straight from a void pointer, so it must already be the
// interface pointer that the member belongs to.
HRESULT STDMETHODCALLTYPE ComRtTypeInfo::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags,
                                                DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                                UINT* puArgErr) {
    if (!pvInstance || !pDispParams) return E_INVALIDARG;
    if (pDispParams->cArgs && !pDispParams->rgvarg) return E_INVALIDARG;
    if (pDispParams->cNamedArgs && !pDispParams->rgdispidNamedArgs) return E_INVALIDARG;
    // Named arguments are part of cArgs, so there can't be more of them than arguments in total.
    if (pDispParams->cNamedArgs > pDispParams->cArgs) return E_INVALIDARG;
    if (kind_ != TKIND_DISPATCH && kind_ != TKIND_INTERFACE) return E_NOTIMPL;
    auto it = byMemid_.find(memid);
    if (it == byMemid_.end()) return DISP_E_MEMBERNOTFOUND;
    // the accessor that the flags ask for; a property get also reaches a method
    static constexpr struct {
        USHORT invkind;
        WORD flags;
    } kOrder[] = {{INVOKE_FUNC, DISPATCH_METHOD | DISPATCH_PROPERTYGET},
                  {INVOKE_PROPERTYGET, DISPATCH_PROPERTYGET},
                  {INVOKE_PROPERTYPUT, DISPATCH_PROPERTYPUT},
                  {INVOKE_PROPERTYPUTREF, DISPATCH_PROPERTYPUTREF}};
    const ComRtTlbFunc* func = nullptr;
    // The table order decides when several flags are set. DISPATCH_METHOD | DISPATCH_PROPERTYGET
    // tries a method first, then a property get; with put and putref together, put wins.
    for (const auto& o : kOrder) {
        if (!(wFlags & o.flags)) continue;
        // Own members come before inherited ones, so a derived accessor wins over a base accessor
        // with the same id and kind.
        for (size_t at : it->second) {
            const ComRtTlbFunc* f = members_[at].func;
            if (f && f->invkind == o.invkind) {
                func = f;
                break;
            }
        }
        if (func) break;
    }
    // A member that is described but has no thunk can't be called and is reported as not found.
    if (!func || !func->thunk) return DISP_E_MEMBERNOTFOUND;
    return InvokeFunc(*func, static_cast<IUnknown*>(pvInstance), wFlags, pDispParams, pVarResult, pExcepInfo,
                      puArgErr, lib_->Data()->lcid);
}

// ---- not provided ------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) { return E_NOTIMPL; }
// Clears the output before failing, so the caller is not left with an uninitialised pointer.
HRESULT STDMETHODCALLTYPE ComRtTypeInfo::AddressOfMember(MEMBERID, INVOKEKIND, PVOID* ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ComRtTypeInfo::CreateInstance(IUnknown*, REFIID, PVOID* ppvObj) {
    if (ppvObj) *ppvObj = nullptr;
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ComRtTypeInfo::GetMops(MEMBERID, BSTR* pBstrMops) {
    if (pBstrMops) *pBstrMops = nullptr;
    return E_NOTIMPL;
}

}  // namespace comrt_tlb
