#include "session/rights_creators.h"

#include "plxhelper/generic_client_exception.h"
#include "rights/rights2_impl.h"

using Kestrel400::CSmartRefCountPtr;

namespace {

[[noreturn]] void ThrowInvalidImplementation(int line) {
    Plxlibhelper400::ThrowGenericClientException(static_cast<HRESULT>(0x80042A0Bu), 42196,
                                                 Plxlibhelper400::SIMessageParams(),
                                                 u"Invalid internal implementation", __FILE__, line);
}

}  // namespace

CSmartRefCountPtr<CCacheController> CreateCacheController(const CSmartRefCountPtr<BatchProcess>&,
                                                          CRightsSecurityContext*) {
    ThrowInvalidImplementation(__LINE__);
}

CSmartRefCountPtr<CGetRights> CreateGetRights(CRightsSecurityContext*) { ThrowInvalidImplementation(__LINE__); }

CSmartRefCountPtr<CSetRights> CreateSetRights(BatchProcess*, CRightsSecurityContext*) {
    ThrowInvalidImplementation(__LINE__);
}

CSmartRefCountPtr<CRights2> CreateRights2(BatchProcess* batchProcess, CRightsSecurityContext* clientSecurity) {
    return CSmartRefCountPtr<CRights2>(
        new IntRights2_impl(CSmartRefCountPtr<BatchProcess>::AddRef(batchProcess), clientSecurity));
}
