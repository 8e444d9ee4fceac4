#include "session/rights_creators.h"

#include <new>

#include "plxhelper/generic_client_exception.h"
#include "rights/cache_controller.h"
#include "rights/get_rights.h"
#include "rights/rights2_impl.h"
#include "rights/set_rights.h"

using Kestrel400::CSmartRefCountPtr;

namespace {

[[noreturn]] void ThrowInvalidImplementation(int line) {
    Plxlibhelper400::ThrowGenericClientException(static_cast<HRESULT>(0x80042A0Bu), 42196,
                                                 Plxlibhelper400::SIMessageParams(),
                                                 u"Invalid internal implementation", __FILE__, line);
}

}  // namespace

CSmartRefCountPtr<CCacheController> CreateCacheController(const CSmartRefCountPtr<BatchProcess>& batchProcess,
                                                          CRightsSecurityContext* clientSecurity) {
    if (!batchProcess || !clientSecurity) ThrowInvalidImplementation(__LINE__);
    try {
        return CSmartRefCountPtr<CCacheController>(new IntCacheController_impl(batchProcess, clientSecurity));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CSmartRefCountPtr<CGetRights> CreateGetRights(CRightsSecurityContext* clientSecurity) {
    if (!clientSecurity) ThrowInvalidImplementation(__LINE__);
    try {
        return CSmartRefCountPtr<CGetRights>(new IntGetRights_impl(clientSecurity));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CSmartRefCountPtr<CSetRights> CreateSetRights(BatchProcess* batchProcess,
                                              CRightsSecurityContext* clientSecurity) {
    if (!batchProcess || !clientSecurity) ThrowInvalidImplementation(__LINE__);
    try {
        return CSmartRefCountPtr<CSetRights>(
            new IntSetRights_impl(CSmartRefCountPtr<BatchProcess>::AddRef(batchProcess), clientSecurity));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CSmartRefCountPtr<CRights2> CreateRights2(BatchProcess* batchProcess, CRightsSecurityContext* clientSecurity) {
    if (!batchProcess || !clientSecurity) ThrowInvalidImplementation(__LINE__);
    try {
        return CSmartRefCountPtr<CRights2>(
            new IntRights2_impl(CSmartRefCountPtr<BatchProcess>::AddRef(batchProcess), clientSecurity));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
