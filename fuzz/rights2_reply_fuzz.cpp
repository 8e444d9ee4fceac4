// Fuzzes the rights-2 reply parsers. Whatever the bytes, each parser either
// succeeds or fails at a position inside the reply with a reason, and a
// failed parse leaves its outputs exactly as they were.
#include <cstdint>
#include <cstdlib>

#include "rights/rights2_reply_parser.h"

using Kestrel400::SIArray;

namespace {

template <class T>
SIArray<T> OneEarlier(const T& item) {
    return SIArray<T>{item};
}

void Check(const Rights2ParseResult& result, size_t size, bool unchanged) {
    if (result.ok) return;
    if (!result.reason || result.position > size || !unchanged) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SecurityEntry earlier{-1, -1, u"earlier", u"this", 0};
    const SecurityRoleItem earlierRole{-1, u"earlier"};

    SIArray<int32_t> rights{-1}, limits{-1};
    Check(ParseKnownRightsAndLimits(data, size, rights, limits), size,
          rights == SIArray<int32_t>{-1} && limits == SIArray<int32_t>{-1});

    SIArray<SecurityRoleItem> roles = OneEarlier(earlierRole);
    Check(ParseKnownRoles(data, size, roles), size, roles == OneEarlier(earlierRole));

    SIArray<SecurityEntry> entries = OneEarlier(earlier);
    Check(ParseExplicitInfo(data, size, entries), size, entries == OneEarlier(earlier));

    SIArray<SecurityEntry> a = OneEarlier(earlier), b = a, c = a;
    Check(ParseSecurityInfoForPrincipal(data, size, a, b, c), size,
          a == OneEarlier(earlier) && b == a && c == a);
    return 0;
}
