// Creators of the session's rights and cache implementations. The
// implementations are not part of this library yet: every creator raises
// 0x80042A0B "Invalid internal implementation" (message 42196) and never
// hands out an object that would only pretend to check or change rights.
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
