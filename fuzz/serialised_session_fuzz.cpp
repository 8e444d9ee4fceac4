// A serialised session handed to GetSession (its UTF-16 text, as the BSTR
// arrives), read as the session manager reads it before it asks any CMS: the
// property-bag text, then the CMS, token, cluster and locale entries, the
// token split, the bag written back. A text it refuses raises
// GenericClientException; an accepted one comes back whole from its written
// form. Nothing may crash, hang or leak.
#include <cstdint>

#include "fuzz_input.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"
#include "session/cms_names.h"
#include "session/logon_token.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;

namespace {

// The serialised session's entries the session manager reads.
constexpr unsigned int kPropAPSName = 183;
constexpr unsigned int kPropDefaultToken = 352;
constexpr unsigned int kPropClusterName = 240;
constexpr unsigned int kPropLocale = 3194;
constexpr unsigned int kPropSessionHandle = 272;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::Quiet();
    const SWCharString text = FuzzInput::Utf16(data, size);
    CPropWireObjectPtr bag(new CPropWireObject);
    try {
        bag->Set(text);
    } catch (const Plxlibhelper400::GenericClientException&) {
        return 0;
    }
    CPropWireObjectPtr again(new CPropWireObject(bag->GetUrlVersion()));
    again->Set(bag->MakeURLW());
    if (!again->Equals(*bag)) __builtin_trap();

    SWCharString cms, token, cluster, handle;
    (void)bag->GetPropString(kPropSessionHandle, handle);
    if (!bag->GetPropString(kPropAPSName, cms) || !bag->GetPropString(kPropDefaultToken, token) ||
        !bag->GetPropString(kPropClusterName, cluster))
        return 0;
    int32_t locale = -1;
    if (bag->GetPropLong(kPropLocale, locale)) bag->RemovePropW(kPropLocale);
    SWCharString tokenCMS, tokenPart;
    IntLogonToken_impl::SplitLogonToken(token, tokenCMS, tokenPart);
    bag->SetPropString(kPropDefaultToken, tokenPart);
    (void)SessionNames::ShortCMSKey(cms);
    (void)SessionNames::IsClusterName(cluster);
    (void)bag->MakeURLW();
    return 0;
}
