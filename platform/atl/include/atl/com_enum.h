// Enumerators: over an array (CComEnum) and over a standard container
// (CComEnumOnSTL), with copy policies that say how an element is handed out.
//
//   typedef CComObject<CComEnum<IEnumVARIANT, &IID_IEnumVARIANT, VARIANT, _Copy<VARIANT>>> CEnumVar;
//   p->Init(begin, end, nullptr, AtlFlagCopy);  // the enumerator keeps copies of its own
#pragma once

#include <cstddef>
#include <iterator>
#include <new>
#include <type_traits>

#include "atl/com_object.h"
#include "atl/com_ptr.h"
#include "comrt/bstr.h"
#include "comrt/variant.h"

namespace ATL {

// Copy policies: copy(dest, src) with dest uninitialised, init(p), destroy(p).
template <class T>
class _Copy {
  public:
    static HRESULT copy(T* p1, const T* p2) {
        *p1 = *p2;
        return S_OK;
    }
    static void init(T*) {}
    static void destroy(T*) {}
};

template <>
class _Copy<VARIANT> {
  public:
    static HRESULT copy(VARIANT* p1, const VARIANT* p2) {
        p1->vt = VT_EMPTY;
        return VariantCopy(p1, p2);
    }
    static void init(VARIANT* p) { p->vt = VT_EMPTY; }
    static void destroy(VARIANT* p) { VariantClear(p); }
};

template <>
class _Copy<LPOLESTR> {
  public:
    static HRESULT copy(LPOLESTR* p1, const LPOLESTR* p2) {
        *p1 = nullptr;
        if (!*p2) return S_OK;
        size_t n = 0;
        while ((*p2)[n]) ++n;
        *p1 = static_cast<LPOLESTR>(CoTaskMemAlloc((n + 1) * sizeof(OLECHAR)));
        if (!*p1) return E_OUTOFMEMORY;
        for (size_t i = 0; i <= n; ++i) (*p1)[i] = (*p2)[i];
        return S_OK;
    }
    static void init(LPOLESTR* p) { *p = nullptr; }
    static void destroy(LPOLESTR* p) { CoTaskMemFree(*p); }
};

// Interface pointers: a copy holds a reference.
template <class T>
class _CopyInterface {
  public:
    static HRESULT copy(T** p1, T* const* p2) {
        *p1 = *p2;
        if (*p1) (*p1)->AddRef();
        return S_OK;
    }
    static void init(T** p) { *p = nullptr; }
    static void destroy(T** p) {
        if (*p) (*p)->Release();
    }
};

enum CComEnumFlags {
    AtlFlagNoCopy = 0,         // walk the caller's array, which outlives the enumerator
    AtlFlagTakeOwnership = 2,  // the array (from new[]) becomes the enumerator's
    AtlFlagCopy = 3            // the enumerator copies the elements into an array of its own
};

// The enumeration over [m_begin, m_end): Next hands out copies made by Copy.
template <class Base, const IID* piid, class T, class Copy>
class CComEnumImpl : public Base {
  public:
    CComEnumImpl() : m_begin(nullptr), m_end(nullptr), m_iter(nullptr), m_dwFlags(0) {}
    virtual ~CComEnumImpl() { FreeOwned(); }

    // pUnk is kept alive while the enumerator lives (the owner of the array).
    HRESULT Init(T* begin, T* end, IUnknown* pUnk, CComEnumFlags flags = AtlFlagNoCopy) {
        if (end < begin) return E_INVALIDARG;
        FreeOwned();
        if (flags == AtlFlagCopy) {
            const size_t n = static_cast<size_t>(end - begin);
            T* copy = new (std::nothrow) T[n ? n : 1];
            if (!copy) return E_OUTOFMEMORY;
            for (size_t i = 0; i < n; ++i) {
                Copy::init(&copy[i]);
                const HRESULT hr = Copy::copy(&copy[i], &begin[i]);
                if (FAILED(hr)) {
                    for (size_t j = 0; j < i; ++j) Copy::destroy(&copy[j]);
                    delete[] copy;
                    return hr;
                }
            }
            m_begin = copy;
            m_end = copy + n;
        } else {
            m_begin = begin;
            m_end = end;
        }
        m_spUnk = pUnk;
        m_iter = m_begin;
        m_dwFlags = static_cast<DWORD>(flags);
        return S_OK;
    }

    STDMETHOD(Next)(ULONG celt, T* rgelt, ULONG* pceltFetched) override {
        if (pceltFetched) *pceltFetched = 0;
        if (!rgelt || (celt > 1 && !pceltFetched)) return E_POINTER;
        const ULONG remaining = static_cast<ULONG>(m_end - m_iter);
        const ULONG n = celt < remaining ? celt : remaining;
        for (ULONG i = 0; i < n; ++i) {
            const HRESULT hr = Copy::copy(&rgelt[i], m_iter + i);
            if (FAILED(hr)) {
                for (ULONG j = 0; j < i; ++j) Copy::destroy(&rgelt[j]);
                return hr;
            }
        }
        m_iter += n;
        if (pceltFetched) *pceltFetched = n;
        return n < celt ? S_FALSE : S_OK;
    }
    STDMETHOD(Skip)(ULONG celt) override {
        const ULONG remaining = static_cast<ULONG>(m_end - m_iter);
        const ULONG n = celt < remaining ? celt : remaining;
        m_iter += n;
        return n < celt ? S_FALSE : S_OK;
    }
    STDMETHOD(Reset)() override {
        m_iter = m_begin;
        return S_OK;
    }

    T* m_begin;
    T* m_end;
    T* m_iter;
    DWORD m_dwFlags;
    CComPtr<IUnknown> m_spUnk;

  protected:
    enum { BitCopy = 1, BitOwn = 2 };

  private:
    void FreeOwned() {
        if ((m_dwFlags & BitOwn) && m_begin) {
            for (T* p = m_begin; p != m_end; ++p) Copy::destroy(p);
            delete[] m_begin;
        }
        m_begin = m_end = m_iter = nullptr;
        m_dwFlags = 0;
    }
};

// The enumerator object over an array. A clone shares the array and keeps its
// owner (this enumerator when it owns the array) alive.
template <class Base, const IID* piid, class T, class Copy, class ThreadModel = CComObjectThreadModel>
class CComEnum : public CComEnumImpl<Base, piid, T, Copy>, public CComObjectRootEx<ThreadModel> {
  public:
    typedef CComEnum<Base, piid, T, Copy, ThreadModel> _CComEnum;
    typedef CComEnumImpl<Base, piid, T, Copy> _CComEnumBase;

    BEGIN_COM_MAP(_CComEnum)
    COM_INTERFACE_ENTRY_IID(*piid, _CComEnumBase)
    END_COM_MAP()

    STDMETHOD(Clone)(Base** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = nullptr;
        CComObject<_CComEnum>* p = nullptr;
        HRESULT hr = CComObject<_CComEnum>::CreateInstance(&p);
        if (FAILED(hr)) return hr;
        IUnknown* owner = (this->m_dwFlags & _CComEnumBase::BitOwn) ? GetUnknown() : this->m_spUnk.p;
        hr = p->Init(this->m_begin, this->m_end, owner);
        if (SUCCEEDED(hr)) {
            p->m_iter = this->m_iter;
            hr = p->_InternalQueryInterface(*piid, reinterpret_cast<void**>(ppEnum));
        }
        if (FAILED(hr)) delete p;
        return hr;
    }
};

// The enumeration over a container that its owner (pUnkForRelease) keeps.
// Over a random-access container the position is an index, read against the
// container's current size at each step, so an element appended to it (which
// may move the elements) never leaves the enumerator on freed storage.
template <class Base, const IID* piid, class T, class Copy, class CollType>
class IEnumOnSTLImpl : public Base {
  public:
    typedef typename CollType::const_iterator _Iter;
    static constexpr bool kRandomAccess =
        std::is_base_of_v<std::random_access_iterator_tag,
                          typename std::iterator_traits<_Iter>::iterator_category>;

    IEnumOnSTLImpl() : m_pcollection(nullptr), m_pos(0) {}

    HRESULT Init(IUnknown* pUnkForRelease, CollType& collection) {
        m_spUnk = pUnkForRelease;
        m_pcollection = &collection;
        m_pos = 0;
        m_iter = collection.begin();
        return S_OK;
    }

    STDMETHOD(Next)(ULONG celt, T* rgelt, ULONG* pceltFetched) override {
        if (pceltFetched) *pceltFetched = 0;
        if (!rgelt || (celt > 1 && !pceltFetched)) return E_POINTER;
        if (!m_pcollection) return E_FAIL;
        ULONG n = 0;
        while (n < celt && !AtEnd()) {
            const HRESULT hr = Copy::copy(&rgelt[n], &Current());
            if (FAILED(hr)) {
                for (ULONG j = 0; j < n; ++j) Copy::destroy(&rgelt[j]);
                return hr;
            }
            Advance();
            ++n;
        }
        if (pceltFetched) *pceltFetched = n;
        return n < celt ? S_FALSE : S_OK;
    }
    STDMETHOD(Skip)(ULONG celt) override {
        if (!m_pcollection) return E_FAIL;
        ULONG n = 0;
        while (n < celt && !AtEnd()) {
            Advance();
            ++n;
        }
        return n < celt ? S_FALSE : S_OK;
    }
    STDMETHOD(Reset)() override {
        if (!m_pcollection) return E_FAIL;
        m_pos = 0;
        m_iter = m_pcollection->begin();
        return S_OK;
    }

    CComPtr<IUnknown> m_spUnk;
    CollType* m_pcollection;
    size_t m_pos;  // the position over a random-access container
    _Iter m_iter;  // the position over any other

  protected:
    bool AtEnd() const {
        if constexpr (kRandomAccess)
            return m_pos >= static_cast<size_t>(std::size(*m_pcollection));
        else
            return m_iter == static_cast<const CollType*>(m_pcollection)->end();
    }
    const typename CollType::value_type& Current() const {
        if constexpr (kRandomAccess)
            return *std::next(static_cast<const CollType*>(m_pcollection)->begin(),
                              static_cast<std::ptrdiff_t>(m_pos));
        else
            return *m_iter;
    }
    void Advance() {
        if constexpr (kRandomAccess)
            ++m_pos;
        else
            ++m_iter;
    }
};

// The enumerator object over a container. A clone walks the same container
// from the same position and holds the same owner.
template <class Base, const IID* piid, class T, class Copy, class CollType,
          class ThreadModel = CComObjectThreadModel>
class CComEnumOnSTL : public IEnumOnSTLImpl<Base, piid, T, Copy, CollType>,
                      public CComObjectRootEx<ThreadModel> {
  public:
    typedef CComEnumOnSTL<Base, piid, T, Copy, CollType, ThreadModel> _CComEnum;
    typedef IEnumOnSTLImpl<Base, piid, T, Copy, CollType> _CComEnumBase;

    BEGIN_COM_MAP(_CComEnum)
    COM_INTERFACE_ENTRY_IID(*piid, _CComEnumBase)
    END_COM_MAP()

    STDMETHOD(Clone)(Base** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = nullptr;
        if (!this->m_pcollection) return E_FAIL;
        CComObject<_CComEnum>* p = nullptr;
        HRESULT hr = CComObject<_CComEnum>::CreateInstance(&p);
        if (FAILED(hr)) return hr;
        hr = p->Init(this->m_spUnk, *this->m_pcollection);
        if (SUCCEEDED(hr)) {
            p->m_pos = this->m_pos;
            p->m_iter = this->m_iter;
            hr = p->_InternalQueryInterface(*piid, reinterpret_cast<void**>(ppEnum));
        }
        if (FAILED(hr)) delete p;
        return hr;
    }
};

}  // namespace ATL
