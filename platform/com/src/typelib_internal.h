// The type library over constant data: ComRtTypeLib owns one ComRtTypeInfo per
// view of each type description (a dual interface has two: its dispatch side
// and its interface side). Type informations share the library's reference
// count, so a type information keeps its library alive and the other way round.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "comrt/typelib_data.h"

namespace comrt_tlb {

// Case-insensitive (ASCII) hashing and comparison of names.
inline char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const noexcept {
        size_t h = 1469598103934665603ull;
        for (char16_t c : s) h = (h ^ FoldCase(c)) * 1099511628211ull;
        return h;
    }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (FoldCase(a[i]) != FoldCase(b[i])) return false;
        return true;
    }
};
struct GuidHash {
    size_t operator()(const GUID& g) const noexcept {
        uint64_t lo = 0;
        for (int i = 0; i < 8; ++i) lo = (lo << 8) | g.Data4[i];
        return std::hash<uint64_t>()(lo ^ (uint64_t(g.Data1) << 32 | uint64_t(g.Data2) << 16 | g.Data3));
    }
};

inline std::u16string_view View(const OLECHAR* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// HREFTYPE values: library types are (index << 1) | side (side 1: the
// interface side of a dual); the standard interfaces have the high bit set.
constexpr HREFTYPE kHrefStandard = 0x80000000u;
constexpr HREFTYPE kHrefIUnknown = kHrefStandard | 0;
constexpr HREFTYPE kHrefIDispatch = kHrefStandard | 1;
// An imported type: the entry's index with this bit.
constexpr HREFTYPE kHrefImported = 0x40000000u;

class ComRtTypeLib;

// Fills a VARIANT from a constant value (a BSTR is allocated).
HRESULT ValueToVariant(const ComRtTlbValue& value, VARIANT* out);

// Calls one member through its thunk: argument matching, coercion, results
// and error information as ITypeInfo::Invoke does.
HRESULT InvokeFunc(const ComRtTlbFunc& func, IUnknown* self, WORD wFlags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr, LCID lcid);

class ComRtTypeInfo final : public ITypeInfo {
public:
    ComRtTypeInfo(ComRtTypeLib* lib, UINT index, const ComRtTlbType* type, bool interfaceSide);
    ~ComRtTypeInfo();
    void Build();  // after every type information of the library exists

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ITypeInfo
    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) override;
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
    HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                               DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                                          WORD* pwOrdinal) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) override;
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR* pBstrMops) override;
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) override;
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) override;
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* pVarDesc) override;

    const ComRtTlbType* Type() const { return type_; }
    TYPEKIND Kind() const { return kind_; }
    UINT Index() const { return index_; }
    ComRtTypeLib* Library() const { return lib_; }

private:
    struct Member {
        const ComRtTlbFunc* func;  // null for an enumeration's constant
        const ComRtTlbVar* var;
    };
    TYPEDESC MakeTypeDesc(const VARTYPE* chain, int length, SHORT refType);
    void AddMembers(const ComRtTlbType* type, bool own);
    const Member* FindByMemid(MEMBERID memid) const;
    HREFTYPE HrefOf(SHORT ref, bool interfaceSide) const;

    ComRtTypeLib* lib_;
    UINT index_;
    const ComRtTlbType* type_;
    bool interfaceSide_;  // the TKIND_INTERFACE side of a dual interface
    bool dispatchView_;   // described as a dispinterface (the dispatch side of a dual)
    TYPEKIND kind_;
    USHORT baseSlots_ = 0;
    TYPEATTR attr_{};
    std::vector<FUNCDESC> funcDescs_;
    std::vector<std::vector<ELEMDESC>> paramDescs_;
    std::vector<VARDESC> varDescs_;
    std::deque<TYPEDESC> typeDescPool_;
    std::deque<PARAMDESCEX> defaultPool_;
    std::deque<VARIANT> valuePool_;
    // Members reachable through this type information (own first, then the
    // bases' for interfaces), by member id and by name.
    std::vector<Member> members_;
    std::unordered_map<MEMBERID, std::vector<size_t>> byMemid_;
    std::unordered_map<std::u16string_view, size_t, NameHash, NameEqual> byName_;
};

class ComRtTypeLib final : public ITypeLib {
public:
    ComRtTypeLib(const ComRtTlbLibrary* data, HMODULE module);
    ~ComRtTypeLib();
    static HRESULT Create(const ComRtTlbLibrary* data, HMODULE module, ITypeLib** pptlib);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ITypeLib
    UINT STDMETHODCALLTYPE GetTypeInfoCount() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                               DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) override;
    HRESULT STDMETHODCALLTYPE FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                                       USHORT* pcFound) override;
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) override;

    const ComRtTlbLibrary* Data() const { return data_; }
    // One reference on this library becomes (cached) or stops being a cache
    // reference of the module the data lies in: such a reference does not
    // keep that module loaded. A cache reference is given up right before
    // its Release.
    void SetCacheReference(bool cached);
    // The view of type index (side 1: the interface side of a dual).
    ComRtTypeInfo* View(UINT index, bool interfaceSide) const;
    HRESULT RefTypeInfo(HREFTYPE href, ITypeInfo** pp);

private:
    HRESULT ImportedTypeInfo(UINT import, ITypeInfo** pp);
    struct NameMatch {
        UINT index;
        MEMBERID memid;
        std::u16string_view spelling;
    };
    void AddName(const OLECHAR* name, UINT index, MEMBERID memid);

    // Keeps the module the data lies in loaded while references other than
    // its own cache references exist; may unload it (and with it, through
    // the module's shut-down, this library).
    void UpdateModulePin();

    std::atomic<LONG> refs_{1};
    const ComRtTlbLibrary* data_;
    HMODULE module_;
    // Data linked into a loadable module (not the program, not the runtime,
    // not a library loaded by path, which holds module_): that module's path.
    std::string owner_;
    std::atomic<LONG> cacheRefs_{0};
    std::mutex pinLock_;
    void* pin_ = nullptr;  // a dlopen reference on the owner
    TLIBATTR attr_{};
    std::vector<std::unique_ptr<ComRtTypeInfo>> main_;       // per type: the view GetTypeInfo gives
    std::vector<std::unique_ptr<ComRtTypeInfo>> interface_;  // per type: the interface side of a dual, else null
    std::unordered_map<GUID, UINT, GuidHash> byGuid_;
    std::unordered_map<std::u16string_view, std::vector<NameMatch>, NameHash, NameEqual> byName_;
};

// The library of the standard interfaces IUnknown and IDispatch.
const ComRtTlbLibrary& StandardLibrary();

}  // namespace comrt_tlb
