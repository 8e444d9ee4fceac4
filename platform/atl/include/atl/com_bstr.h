// A BSTR that owns its string.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "comrt/bstr.h"

namespace ATL {

// A new BSTR holding the UTF-8 text (null for a null text or no memory).
BSTR AtlAllocBstrFromUtf8(const char* psz);
// The UTF-8 form of len UTF-16 units (invalid units become U+FFFD).
std::string AtlUtf16ToUtf8(const OLECHAR* psz, size_t len);

inline size_t AtlOleStrLen(LPCOLESTR psz) {
    size_t n = 0;
    if (psz)
        while (psz[n]) ++n;
    return n;
}

class CComBSTR {
  public:
    CComBSTR() : m_str(nullptr) {}
    CComBSTR(std::nullptr_t) : m_str(nullptr) {}  // NOLINT
    // nSize characters, copied from sz when it is given.
    CComBSTR(int nSize, LPCOLESTR sz = nullptr) : m_str(SysAllocStringLen(sz, nSize < 0 ? 0 : nSize)) {
        if (m_str && !sz) std::memset(m_str, 0, static_cast<size_t>(nSize < 0 ? 0 : nSize) * sizeof(OLECHAR));
    }
    CComBSTR(LPCOLESTR pSrc) : m_str(pSrc ? SysAllocString(pSrc) : nullptr) {}  // NOLINT
    CComBSTR(const char* pSrc) : m_str(AtlAllocBstrFromUtf8(pSrc)) {}           // NOLINT
    CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {}
    CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src) {
        if (m_str != src.m_str) AssignBSTR(src.m_str);
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& src) noexcept {
        if (this != std::addressof(src)) {
            SysFreeString(m_str);
            m_str = src.m_str;
            src.m_str = nullptr;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR pSrc) {
        if (pSrc != m_str) {
            BSTR copy = pSrc ? SysAllocString(pSrc) : nullptr;
            SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(const char* pSrc) {
        BSTR copy = AtlAllocBstrFromUtf8(pSrc);
        SysFreeString(m_str);
        m_str = copy;
        return *this;
    }

    // Length in characters and bytes; 0 for a null string.
    unsigned int Length() const { return SysStringLen(m_str); }
    unsigned int ByteLength() const { return SysStringByteLen(m_str); }

    operator BSTR() const { return m_str; }
    // For an out parameter; the string must be empty.
    BSTR* operator&() { return &m_str; }
    bool operator!() const { return m_str == nullptr; }

    // A copy the caller owns (embedded NULs kept).
    BSTR Copy() const {
        if (!m_str) return nullptr;
        return SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), SysStringByteLen(m_str));
    }
    HRESULT CopyTo(BSTR* pbstr) const {
        if (!pbstr) return E_POINTER;
        *pbstr = Copy();
        if (m_str && !*pbstr) return E_OUTOFMEMORY;
        return S_OK;
    }
    // Takes over a string.
    void Attach(BSTR src) {
        if (m_str != src) {
            SysFreeString(m_str);
            m_str = src;
        }
    }
    // Gives up the string.
    BSTR Detach() {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Empty() {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    HRESULT AssignBSTR(const BSTR bstrSrc) {
        BSTR copy = nullptr;
        if (bstrSrc) {
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(bstrSrc), SysStringByteLen(bstrSrc));
            if (!copy) return E_OUTOFMEMORY;
        }
        SysFreeString(m_str);
        m_str = copy;
        return S_OK;
    }

    HRESULT Append(LPCOLESTR lpsz, int nLen) {
        if (nLen <= 0 || !lpsz) return S_OK;
        const unsigned int n1 = Length();
        BSTR b = SysAllocStringLen(nullptr, n1 + static_cast<unsigned int>(nLen));
        if (!b) return E_OUTOFMEMORY;
        if (n1) std::memcpy(b, m_str, n1 * sizeof(OLECHAR));
        std::memcpy(b + n1, lpsz, static_cast<size_t>(nLen) * sizeof(OLECHAR));
        b[n1 + static_cast<unsigned int>(nLen)] = 0;
        SysFreeString(m_str);
        m_str = b;
        return S_OK;
    }
    HRESULT Append(LPCOLESTR lpsz) { return Append(lpsz, static_cast<int>(AtlOleStrLen(lpsz))); }
    HRESULT Append(const CComBSTR& bstrSrc) {
        return Append(bstrSrc.m_str, static_cast<int>(bstrSrc.Length()));
    }
    HRESULT Append(OLECHAR ch) { return Append(&ch, 1); }
    HRESULT Append(const char* psz) {
        CComBSTR tmp(psz);
        return Append(tmp);
    }
    HRESULT AppendBSTR(BSTR p) { return Append(p, static_cast<int>(SysStringLen(p))); }
    CComBSTR& operator+=(const CComBSTR& bstrSrc) {
        Append(bstrSrc);
        return *this;
    }
    CComBSTR& operator+=(LPCOLESTR pszSrc) {
        Append(pszSrc);
        return *this;
    }

    // Compared by content; a null string equals the empty one.
    bool operator==(const CComBSTR& other) const {
        return Equal(m_str, Length(), other.m_str, other.Length());
    }
    bool operator!=(const CComBSTR& other) const { return !(*this == other); }
    bool operator==(LPCOLESTR psz) const {
        return Equal(m_str, Length(), psz, static_cast<unsigned int>(AtlOleStrLen(psz)));
    }
    bool operator!=(LPCOLESTR psz) const { return !(*this == psz); }
    bool operator==(std::nullptr_t) const { return m_str == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_str != nullptr; }
    bool operator<(const CComBSTR& other) const {
        const unsigned int a = Length(), b = other.Length();
        for (unsigned int i = 0; i < a && i < b; ++i)
            if (m_str[i] != other.m_str[i]) return m_str[i] < other.m_str[i];
        return a < b;
    }

    // The text as UTF-8.
    std::string ToUtf8() const { return AtlUtf16ToUtf8(m_str, Length()); }

    BSTR m_str;

  private:
    static bool Equal(const OLECHAR* a, unsigned int na, const OLECHAR* b, unsigned int nb) {
        if (na != nb) return false;
        return na == 0 || std::memcmp(a, b, na * sizeof(OLECHAR)) == 0;
    }
};

}  // namespace ATL
