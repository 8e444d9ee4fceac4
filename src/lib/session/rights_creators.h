// Creators of the session's rights and cache implementations: the cache
// controller, the get-rights and the set-rights implementations of the rights
// library (null when memory runs out). A missing channel or client security,
// and the rights-2 implementation, which is not part of the library yet, are
// refused with 0x80042A0B "Invalid internal implementation" (message 42196).
#pragma once

#include "kestrel/refcount.h"
#include "rights/batch_process.h"
#include "session/rights_interfaces.h"

// clientSecurity: the client security of the session the object serves.
Kestrel400::CSmartRefCountPtr<CCacheController> CreateCacheController(
    const Kestrel400::CSmartRefCountPtr<BatchProcess>& batchProcess, CRightsSecurityContext* clientSecurity);
Kestrel400::CSmartRefCountPtr<CGetRights> CreateGetRights(CRightsSecurityContext* clientSecurity);
Kestrel400::CSmartRefCountPtr<CSetRights> CreateSetRights(BatchProcess* batchProcess,
                                                          CRightsSecurityContext* clientSecurity);
Kestrel400::CSmartRefCountPtr<CRights2> CreateRights2(BatchProcess* batchProcess,
                                                      CRightsSecurityContext* clientSecurity);
