// BSTR: a 4-byte byte count, the UTF-16 text, then a NUL character. The BSTR
// points at the text, so it can be passed where a NUL-terminated string is
// expected; the count keeps embedded NULs and odd byte lengths.
#include "comrt/bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

// Room for the count and the terminator must still fit in 32 bits.
constexpr UINT kMaxBstrBytes = 0x7FFFFFF0u;

size_t TextLength(const OLECHAR* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// A new BSTR of byteCount bytes, copied from data when given; the bytes after
// the text (up to two, for an odd count) are NUL.
BSTR AllocateBytes(const void* data, UINT byteCount) {
    if (byteCount > kMaxBstrBytes) return nullptr;
    auto* block =
        static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + byteCount + 2 * sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    const uint32_t count = byteCount;
    std::memcpy(block, &count, sizeof count);
    unsigned char* text = block + sizeof(uint32_t);
    if (data != nullptr) std::memcpy(text, data, byteCount);
    std::memset(text + byteCount, 0, 2 * sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(text);
}

void* BlockOf(BSTR bstr) { return reinterpret_cast<unsigned char*>(bstr) - sizeof(uint32_t); }

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) return nullptr;
    const size_t length = TextLength(psz);
    if (length > kMaxBstrBytes / sizeof(OLECHAR)) return nullptr;
    return AllocateBytes(psz, static_cast<UINT>(length * sizeof(OLECHAR)));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (ui > kMaxBstrBytes / sizeof(OLECHAR)) return nullptr;
    return AllocateBytes(strIn, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocateBytes(psz, len); }

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (pbstr == nullptr) return FALSE;
    if (psz == nullptr) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    const size_t length = TextLength(psz);
    if (length > kMaxBstrBytes / sizeof(OLECHAR)) return FALSE;
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(length));
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
    if (pbstr == nullptr) return FALSE;
    if (len > kMaxBstrBytes / sizeof(OLECHAR)) return FALSE;
    // The new string is made before the old one goes, so psz may point into it.
    BSTR fresh = AllocateBytes(psz, len * static_cast<UINT>(sizeof(OLECHAR)));
    if (fresh == nullptr) return FALSE;
    if (psz == nullptr && *pbstr != nullptr) {
        // No new text: the old characters are kept as far as they reach.
        const UINT keep = SysStringLen(*pbstr) < len ? SysStringLen(*pbstr) : len;
        std::memcpy(fresh, *pbstr, keep * sizeof(OLECHAR));
    }
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

void SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr) std::free(BlockOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr) return 0;
    uint32_t count;
    std::memcpy(&count, BlockOf(bstr), sizeof count);
    return count;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }
