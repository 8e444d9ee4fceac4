// ITypeLib over the constant data of a type library, one object per data
// while it is alive.
#include <dlfcn.h>
#include <link.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "comrt/bstr.h"
#include "comrt/kernel.h"
#include "comrt/variant.h"
#include "typelib_internal.h"

namespace comrt_tlb {

namespace {

// Live libraries by their data. A library whose count has dropped to zero is
// on its way out: lookups pass it by and its destructor leaves a newer entry.
// Never destroyed: libraries are released from other modules' static destructors too.
struct LibraryCache {
    std::mutex lock;
    std::unordered_map<const ComRtTlbLibrary*, ComRtTypeLib*> libraries;
};
LibraryCache& TheCache() {
    static auto* cache = new LibraryCache();
    return *cache;
}
// Callers hold TheCache().lock for as long as they use the map or an iterator into it.
std::unordered_map<const ComRtTlbLibrary*, ComRtTypeLib*>& Cache() { return TheCache().libraries; }

// A reference is one of three markers or an index into the types. With count 2, refs 0 and 1 pass
// and 2 fails; ref >= 0 is tested before the cast, which would turn a negative value into a huge
// ULONG.
bool ValidRef(SHORT ref, ULONG count) {
    return ref == COMRT_TLB_REF_NONE || ref == COMRT_TLB_REF_IUNKNOWN || ref == COMRT_TLB_REF_IDISPATCH ||
           (ref >= 0 && ULONG(ref) < count);
}

// A parameter or result may also refer to an imported type.
bool ValidElem(const ComRtTlbElem& e, const ComRtTlbLibrary* d) {
    // Values at or below COMRT_TLB_REF_IMPORTED(0) stand for imports, and the index taken from
    // them must lie under importCount. The cast makes a negative index fail too.
    if (e.refType <= COMRT_TLB_REF_IMPORTED(0)) return ULONG(COMRT_TLB_IMPORT_OF_REF(e.refType)) < d->importCount;
    return ValidRef(e.refType, d->typeCount);
}

// The checks that keep the runtime from reading outside the data.
bool ValidData(const ComRtTlbLibrary* d) {
    // Magic and format come first because the other fields can only be read sensibly once they
    // match. The constructor dereferences libid, so null is refused here.
    if (d->magic != COMRT_TLB_MAGIC || d->format != COMRT_TLB_FORMAT || !d->name || !d->libid) return false;
    if (d->typeCount && !d->types) return false;
    // Type references are SHORTs, so an index has to fit in the non-negative half of that range.
    if (d->typeCount > 0x7FFF) return false;
    if (d->importCount > 0x7FFF || (d->importCount && !d->imports)) return false;
    for (ULONG i = 0; i < d->importCount; ++i)
        if (!d->imports[i].name || !d->imports[i].guid || !d->imports[i].libid) return false;
    for (ULONG i = 0; i < d->typeCount; ++i) {
        const ComRtTlbType& t = d->types[i];
        if (!t.name || !ValidRef(t.baseType, d->typeCount)) return false;
        // A null array is fine while its count is zero. This check must stay ahead of the loops
        // below, which index the arrays by those counts.
        if ((t.funcCount && !t.funcs) || (t.varCount && !t.vars) || (t.implCount && !t.impls)) return false;
        for (USHORT f = 0; f < t.funcCount; ++f) {
            const ComRtTlbFunc& fn = t.funcs[f];
            if (!fn.name || (fn.paramCount && !fn.params) || !ValidElem(fn.result, d)) return false;
            for (USHORT p = 0; p < fn.paramCount; ++p)
                if (!ValidElem(fn.params[p], d)) return false;
        }
        for (USHORT v = 0; v < t.varCount; ++v)
            if (!t.vars[v].name) return false;
        // Unlike baseType above, an implemented entry must name a type: a library index or one of
        // the two standard interfaces. ValidRef does not accept imports.
        for (USHORT m = 0; m < t.implCount; ++m)
            if (!ValidRef(t.impls[m].refType, d->typeCount) || t.impls[m].refType == COMRT_TLB_REF_NONE) return false;
    }
    return true;
}

// The path of the loadable module that holds data linked into it; empty for
// data of the program or of this runtime, which are never unloaded.
std::string OwnerModulePath(const void* data) {
    Dl_info info{};
    link_map* map = nullptr;
    // RTLD_DL_LINKMAP makes dladdr1 return the loader's entry for the object that contains the
    // address. The main program's entry has an empty name, which ends in the empty result.
    if (!dladdr1(data, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map || !map->l_name ||
        !map->l_name[0])
        return {};
    Dl_info own{};
    link_map* runtime = nullptr;
    // The address of this very function identifies the runtime's own loader entry, so the two
    // entries can be compared by pointer instead of by path.
    if (dladdr1(reinterpret_cast<const void*>(&OwnerModulePath), &own, reinterpret_cast<void**>(&runtime),
                RTLD_DL_LINKMAP) &&
        runtime == map)
        return {};
    return map->l_name;
}

// A null out means the caller does not want this string and counts as success. Null text yields a
// null BSTR with S_OK, which leaves E_OUTOFMEMORY for a failed allocation alone.
HRESULT SetBstr(BSTR* out, const OLECHAR* text) {
    if (!out) return S_OK;
    *out = nullptr;
    if (!text) return S_OK;
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// vt is stored last: when the string allocation fails or the type is not supported, out is still
// the VT_EMPTY that VariantInit made, and clearing it frees nothing.
HRESULT ValueToVariant(const ComRtTlbValue& v, VARIANT* out) {
    VariantInit(out);
    switch (v.vt) {
    case VT_EMPTY: return S_OK;
    case VT_NULL: break;
    case VT_I1: out->cVal = CHAR(v.intValue); break;
    case VT_UI1: out->bVal = BYTE(v.intValue); break;
    case VT_I2: out->iVal = SHORT(v.intValue); break;
    case VT_UI2: out->uiVal = USHORT(v.intValue); break;
    case VT_I4: out->lVal = LONG(v.intValue); break;
    case VT_UI4: out->ulVal = ULONG(v.intValue); break;
    case VT_INT: out->intVal = INT(v.intValue); break;
    case VT_UINT: out->uintVal = UINT(v.intValue); break;
    case VT_I8: out->llVal = v.intValue; break;
    case VT_UI8: out->ullVal = ULONGLONG(v.intValue); break;
    case VT_ERROR: out->scode = SCODE(v.intValue); break;
    // VARIANT_TRUE is -1, so a stored 1 must be translated and cannot be copied across.
    case VT_BOOL: out->boolVal = v.intValue ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R4: out->fltVal = FLOAT(v.realValue); break;
    case VT_R8: out->dblVal = v.realValue; break;
    case VT_DATE: out->date = v.realValue; break;
    // Currency is an integer count of ten-thousandths: 12.5 becomes 125000. llround rounds halves
    // away from zero.
    case VT_CY: out->cyVal.int64 = LONGLONG(std::llround(v.realValue * 10000.0)); break;
    case VT_BSTR:
        // Null text becomes an allocated empty string, so a null result here can only mean that
        // memory ran out.
        out->bstrVal = SysAllocString(v.text ? v.text : u"");
        if (!out->bstrVal) return E_OUTOFMEMORY;
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN: out->punkVal = nullptr; break;
    default: return DISP_E_BADVARTYPE;
    }
    out->vt = v.vt;
    return S_OK;
}

// A library given a module holds it through module_ and leaves owner_ empty, which switches the
// pin logic off. One made from linked data looks up the path of its owning module instead. The
// data is kept by pointer and must have passed ValidData, since nothing is checked again here.
ComRtTypeLib::ComRtTypeLib(const ComRtTlbLibrary* data, HMODULE module)
    : data_(data), module_(module), owner_(module ? std::string() : OwnerModulePath(data)) {
    attr_.guid = *data->libid;
    attr_.lcid = data->lcid;
    attr_.syskind = SYS_WIN32;
    attr_.wMajorVerNum = data->majorVersion;
    attr_.wMinorVerNum = data->minorVersion;
    attr_.wLibFlags = data->libFlags;
    main_.resize(data->typeCount);
    interface_.resize(data->typeCount);
    for (UINT i = 0; i < data->typeCount; ++i) {
        const ComRtTlbType* t = &data->types[i];
        main_[i] = std::make_unique<ComRtTypeInfo>(this, i, t, false);
        // A dual dispatch type gets a second type info for its interface side. For other types the
        // slot stays null and View falls back to main_.
        if (t->typekind == TKIND_DISPATCH && (t->typeFlags & TYPEFLAG_FDUAL))
            interface_[i] = std::make_unique<ComRtTypeInfo>(this, i, t, true);
        // Types with no GUID, or with GUID_NULL, are left out of the index, so GetTypeInfoOfGuid
        // does not find them.
        if (t->guid && !IsEqualGUID(*t->guid, GUID_NULL)) byGuid_.emplace(*t->guid, i);
        // The type's own name goes in before its members. A member that shares it is then dropped
        // by AddName, and FindName reports MEMBERID_NIL for that type.
        AddName(t->name, i, MEMBERID_NIL);
        for (USHORT f = 0; f < t->funcCount; ++f) AddName(t->funcs[f].name, i, t->funcs[f].memid);
        for (USHORT v = 0; v < t->varCount; ++v) AddName(t->vars[v].name, i, t->vars[v].memid);
    }
    // Build waits for a second pass, when main_ and interface_ are filled and View can return a
    // type info for any index, including later ones.
    for (UINT i = 0; i < data->typeCount; ++i) {
        main_[i]->Build();
        if (interface_[i]) interface_[i]->Build();
    }
}

ComRtTypeLib::~ComRtTypeLib() {
    // The type infos were built on data that may lie in module_, so they go before FreeLibrary can
    // unmap it.
    main_.clear();
    interface_.clear();
    if (module_) FreeLibrary(module_);
}

void ComRtTypeLib::AddName(const OLECHAR* name, UINT index, MEMBERID memid) {
    // The qualified name is needed because the member function View hides the namespace's function
    // of that name. Types are added in index order, so the matches of a name are sorted by index.
    auto& matches = byName_[comrt_tlb::View(name)];
    for (const NameMatch& m : matches)
        if (m.index == index) return;  // a property's accessors, or a member of the same name as its type
    matches.push_back({index, memid, comrt_tlb::View(name)});
}

// Takes over the caller's reference on module. The error returns free it, as does finding a live
// library; a newly made library keeps it until its destructor.
HRESULT ComRtTypeLib::Create(const ComRtTlbLibrary* data, HMODULE module, ITypeLib** pptlib) {
    if (!pptlib) {
        if (module) FreeLibrary(module);
        return E_POINTER;
    }
    *pptlib = nullptr;
    if (!data || !ValidData(data)) {
        if (module) FreeLibrary(module);
        return E_INVALIDARG;
    }
    ComRtTypeLib* lib = nullptr;
    {
        std::lock_guard<std::mutex> lock(TheCache().lock);
        auto it = Cache().find(data);
        if (it != Cache().end()) {
            // Takes a reference only while the count is above zero. A plain increment could revive
            // a library whose last Release has already seen zero and is about to delete it. A
            // failed exchange reloads n, so the loop retries with the current count.
            LONG n = it->second->refs_.load();
            while (n > 0 && !it->second->refs_.compare_exchange_weak(n, n + 1)) {
            }
            if (n > 0) lib = it->second;
        }
        if (lib) {
            // The live library has its own hold on the module, which makes this one surplus.
            if (module) FreeLibrary(module);
        } else {
            try {
                lib = new ComRtTypeLib(data, module);
            } catch (...) {
                // When the constructor throws, the destructor does not run, so the module is still
                // ours to free.
                if (module) FreeLibrary(module);
                return E_OUTOFMEMORY;
            }
            // Assignment, not insertion: an entry left by a library that is on its way out has to
            // be replaced.
            Cache()[data] = lib;
        }
    }
    *pptlib = lib;
    // Runs after the cache lock is released, because it can enter the loader. A found library
    // needs it as well: it may have had nothing but cache references, and thus no pin, until now.
    lib->UpdateModulePin();
    return S_OK;
}

// Marks a reference that is already part of refs_ as one held by a cache, or takes the mark back.
// Such references keep this object alive but not its module. The mark must come off before the
// matching Release, which then compares the counts.
void ComRtTypeLib::SetCacheReference(bool cached) {
    if (!cached) {
        --cacheRefs_;  // the Release that follows settles the pin
        return;
    }
    ++cacheRefs_;
    // With refs_ at 1 and cacheRefs_ going from 0 to 1, no outside reference is left and the pin
    // is dropped.
    if (refs_.load() == cacheRefs_.load()) UpdateModulePin();
}

void ComRtTypeLib::UpdateModulePin() {
    // Empty when the data belongs to the program or the runtime, or when module_ already keeps the
    // module loaded.
    if (owner_.empty()) return;
    // The loader's calls run outside the pin lock: a module's shut-down, which
    // holds the loader's own lock, may release references of this library.
    std::unique_lock<std::mutex> hold(pinLock_);
    if (refs_.load() > cacheRefs_.load()) {
        if (pin_) return;
        // Only ever asked by the holder of a reference: the library stays.
        hold.unlock();
        // RTLD_NOLOAD adds a reference to a module that is already loaded and does not load one
        // afresh. If it fails, handle is null and the library stays unpinned.
        void* handle = dlopen(owner_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        hold.lock();
        // The state is tested again because another thread may have pinned the module, or the
        // outside references may have gone, while the lock was open. If the handle is stored, the
        // swap leaves null in its place; otherwise the surplus handle is closed below.
        if (!pin_ && refs_.load() > cacheRefs_.load()) std::swap(pin_, handle);
        hold.unlock();
        if (handle) dlclose(handle);
        return;
    }
    void* unpinned = pin_;
    pin_ = nullptr;
    hold.unlock();
    // The last reference on the module may go here, and its shut-down
    // release its cache references: nothing of this library is touched after.
    if (unpinned) dlclose(unpinned);
}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeLib)) {
        *ppv = static_cast<ITypeLib*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ComRtTypeLib::AddRef() {
    const LONG n = ++refs_;
    // The first reference beyond the cached ones needs the pin: with two cache references, the
    // count going from 2 to 3 gives 3 - 2 == 1. Later ones find the pin in place.
    if (n - cacheRefs_.load() == 1) UpdateModulePin();
    return ULONG(n);
}

ULONG STDMETHODCALLTYPE ComRtTypeLib::Release() {
    if (!owner_.empty()) {
        // The count drops under the pin lock, and the pin is settled there
        // while the references that stay keep this library alive: once the
        // lock is let go another thread's Release may delete it.
        std::unique_lock<std::mutex> hold(pinLock_);
        // The last reference is left to the path below, which also clears the cache entry and
        // deletes the object.
        const LONG before = refs_.load();
        if (before > 1) {
            const LONG n = --refs_;
            void* unpinned = nullptr;
            // With three references of which two are cached, this Release brings n to 2 and takes
            // the pin out. The handle is closed from a local once the lock is free, without
            // touching the object again.
            if (n <= cacheRefs_.load()) std::swap(unpinned, pin_);
            hold.unlock();
            if (unpinned) dlclose(unpinned);
            return ULONG(n);
        }
    }
    const LONG n = --refs_;
    if (n != 0) return ULONG(n);
    {
        // The entry goes under the cache lock before the object is deleted, so Create cannot read
        // refs_ of a freed library. The comparison spares an entry that Create has meanwhile
        // pointed at a newer library.
        std::lock_guard<std::mutex> lock(TheCache().lock);
        auto it = Cache().find(data_);
        if (it != Cache().end() && it->second == this) Cache().erase(it);
    }
    // The handle is moved to a local because pin_ disappears with the object.
    void* pin = nullptr;
    {
        std::lock_guard<std::mutex> hold(pinLock_);
        pin = pin_;
        pin_ = nullptr;
    }
    delete this;
    if (pin) dlclose(pin);  // after the library: it may unload the module its data lies in
    return 0;
}

UINT STDMETHODCALLTYPE ComRtTypeLib::GetTypeInfoCount() { return UINT(data_->typeCount); }

// Returns a borrowed pointer, without counting a reference; null for an index out of range. Asking
// for the interface side of a type that has none gives its main type info.
ComRtTypeInfo* ComRtTypeLib::View(UINT index, bool interfaceSide) const {
    if (index >= main_.size()) return nullptr;
    if (interfaceSide) return interface_[index] ? interface_[index].get() : main_[index].get();
    return main_[index].get();
}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::GetTypeInfo(UINT index, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (index >= main_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ppTInfo = main_[index].get();
    // The type infos are owned by the library, so the reference handed out with one is counted on
    // the library and keeps the whole set alive.
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::GetTypeInfoType(UINT index, TYPEKIND* pTKind) {
    if (!pTKind) return E_INVALIDARG;
    if (index >= main_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *pTKind = main_[index]->Kind();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) {
    if (!ppTinfo) return E_INVALIDARG;
    *ppTinfo = nullptr;
    auto it = byGuid_.find(guid);
    if (it == byGuid_.end()) return TYPE_E_ELEMENTNOTFOUND;
    *ppTinfo = main_[it->second].get();
    AddRef();
    return S_OK;
}

// Hands out a pointer to the library's own attr_, valid as long as the library lives. That is why
// ReleaseTLibAttr has nothing to free.
HRESULT STDMETHODCALLTYPE ComRtTypeLib::GetLibAttr(TLIBATTR** ppTLibAttr) {
    if (!ppTLibAttr) return E_INVALIDARG;
    *ppTLibAttr = &attr_;
    return S_OK;
}

void STDMETHODCALLTYPE ComRtTypeLib::ReleaseTLibAttr(TLIBATTR*) {}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::GetTypeComp(ITypeComp** ppTComp) {
    if (ppTComp) *ppTComp = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                                         DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    // Index -1 means the library itself. Other indexes go to the main type info, where
    // MEMBERID_NIL asks for the type and not for one of its members.
    if (index == -1) {
        HRESULT hr = SetBstr(pBstrName, data_->name);
        if (SUCCEEDED(hr)) hr = SetBstr(pBstrDocString, data_->helpString);
        if (SUCCEEDED(hr)) hr = SetBstr(pBstrHelpFile, data_->helpFile);
        if (pdwHelpContext) *pdwHelpContext = data_->helpContext;
        return hr;
    }
    if (index < 0 || UINT(index) >= main_.size()) return TYPE_E_ELEMENTNOTFOUND;
    return main_[index]->GetDocumentation(MEMBERID_NIL, pBstrName, pBstrDocString, pdwHelpContext, pBstrHelpFile);
}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::IsName(LPOLESTR szNameBuf, ULONG, BOOL* pfName) {
    if (!szNameBuf || !pfName) return E_INVALIDARG;
    auto it = byName_.find(std::u16string_view(szNameBuf));
    *pfName = it != byName_.end() ? TRUE : FALSE;
    if (*pfName) {
        // The caller's buffer is overwritten with the library's spelling of the name. The copy
        // covers spelling.size() characters and adds no terminator.
        const auto& spelling = it->second.front().spelling;
        std::memcpy(szNameBuf, spelling.data(), spelling.size() * sizeof(OLECHAR));
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ComRtTypeLib::FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                                                 USHORT* pcFound) {
    if (!szNameBuf || !ppTInfo || !rgMemId || !pcFound) return E_INVALIDARG;
    // pcFound is read as the capacity of both arrays before it is cleared, and then carries the
    // number of matches back. An unknown name returns S_OK with zero.
    const USHORT room = *pcFound;
    *pcFound = 0;
    auto it = byName_.find(std::u16string_view(szNameBuf));
    if (it == byName_.end()) return S_OK;
    USHORT found = 0;
    for (const NameMatch& m : it->second) {
        if (found == room) break;
        ppTInfo[found] = main_[m.index].get();
        // One library reference per returned type info, since the caller releases them one by one.
        AddRef();
        rgMemId[found] = m.memid;
        ++found;
    }
    if (found) {
        const auto& spelling = it->second.front().spelling;
        std::memcpy(szNameBuf, spelling.data(), spelling.size() * sizeof(OLECHAR));
    }
    *pcFound = found;
    return S_OK;
}

// Resolves a handle by its tag bits: the standard library, an imported type, or a type of this
// library. For the last, the low bit picks the interface side and the rest is the index, so 7
// means type 3, interface side.
HRESULT ComRtTypeLib::RefTypeInfo(HREFTYPE href, ITypeInfo** pp) {
    if (!pp) return E_INVALIDARG;
    *pp = nullptr;
    if (href & kHrefStandard) {
        const UINT k = href & ~kHrefStandard;
        if (k > 1) return TYPE_E_ELEMENTNOTFOUND;
        ITypeLib* stdlib = nullptr;
        HRESULT hr = Create(&StandardLibrary(), nullptr, &stdlib);
        if (FAILED(hr)) return hr;
        // The type info holds its own reference on the standard library, so the local one can be
        // released straight after.
        hr = stdlib->GetTypeInfo(k, pp);
        stdlib->Release();
        return hr;
    }
    if (href & kHrefImported) return ImportedTypeInfo(href & ~kHrefImported, pp);
    ComRtTypeInfo* ti = View(href >> 1, (href & 1) != 0);
    if (!ti) return TYPE_E_ELEMENTNOTFOUND;
    *pp = ti;
    AddRef();
    return S_OK;
}

// The imported library is looked for among the libraries linked into the
// process first, then through the registry; without it the type is not found
// (the registry's answer, TYPE_E_LIBNOTREGISTERED when it does not know it).
HRESULT ComRtTypeLib::ImportedTypeInfo(UINT k, ITypeInfo** pp) {
    if (k >= data_->importCount) return TYPE_E_ELEMENTNOTFOUND;
    const ComRtTlbImport& import = data_->imports[k];
    ITypeLib* other = nullptr;
    HRESULT hr = S_OK;
    // Linked data decides the outcome once it is found: if Create refuses it, that error is
    // returned and the registry is not asked.
    if (const ComRtTlbLibrary* linked =
            ComRtFindTypeLibData(*import.libid, import.majorVersion, import.minorVersion))
        hr = Create(linked, nullptr, &other);
    else
        hr = LoadRegTypeLib(*import.libid, import.majorVersion, import.minorVersion, data_->lcid, &other);
    if (FAILED(hr)) return hr;
    hr = other->GetTypeInfoOfGuid(*import.guid, pp);
    other->Release();
    return hr;
}

// ---- the standard interfaces ------------------------------------------------

namespace {
const GUID kStdOleLibid = DEFINE_GUID_VALUE(0x00020430, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
// The order is fixed: RefTypeInfo uses 0 for IUnknown and 1 for IDispatch as indexes into this
// table.
const ComRtTlbType kStdOleTypes[] = {
    {TKIND_INTERFACE, u"IUnknown", &IID_IUnknown, TYPEFLAG_FHIDDEN, 0, 0, nullptr, 0, COMRT_TLB_REF_NONE, 0,
     nullptr, 0, nullptr, 0, nullptr},
    {TKIND_INTERFACE, u"IDispatch", &IID_IDispatch, TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, 0, 0,
     nullptr, 0, COMRT_TLB_REF_IUNKNOWN, 0, nullptr, 0, nullptr, 0, nullptr},
};
// The count in front of kStdOleTypes must match the table, because ValidData and the constructor
// walk the array by it.
const ComRtTlbLibrary kStdOle = {COMRT_TLB_MAGIC, COMRT_TLB_FORMAT, u"stdole", &kStdOleLibid, 2, 0, 0, 0,
                                 u"OLE Automation", nullptr, 0, 2, kStdOleTypes, 0, nullptr};
}  // namespace

const ComRtTlbLibrary& StandardLibrary() { return kStdOle; }

}  // namespace comrt_tlb

COMRT_EXTERN_C HRESULT ComRtCreateTypeLibFromData(const ComRtTlbLibrary* data, ITypeLib** pptlib) {
    return comrt_tlb::ComRtTypeLib::Create(data, nullptr, pptlib);
}

// To be called with TRUE once a cache holds its reference, and with FALSE just before that
// reference is released. The dynamic_cast gives null for a null pointer or another
// implementation's type info, and the call then does nothing.
COMRT_EXTERN_C void ComRtSetTypeInfoCacheReference(ITypeInfo* info, BOOL cached) {
    auto* own = dynamic_cast<comrt_tlb::ComRtTypeInfo*>(info);
    if (own) own->Library()->SetCacheReference(cached != FALSE);
}
