// UTF-8 and UTF-16 text for BSTRs made from narrow strings, through the
// utility library's codec (a malformed sequence or lone surrogate gives U+FFFD).
#include <string>

#include "atl/com_bstr.h"
#include "kestrel/utf.h"

namespace ATL {

BSTR AtlAllocBstrFromUtf8(const char* psz) {
    if (!psz) return nullptr;
    std::u16string text;
    Kestrel400::Utf::DecodeUtf8Lenient(psz, text);
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

std::string AtlUtf16ToUtf8(const OLECHAR* psz, size_t len) {
    std::string out;
    if (psz) Kestrel400::Utf::EncodeUtf8Lenient(std::u16string_view(psz, len), out);
    return out;
}

}  // namespace ATL
