// BatchProcess: one server batch interface of a session (the batch service,
// or the session service where it takes batches), through which the rights
// and cache implementations send their batches.
#pragma once

#include <omniORB4/CORBA.h>

#include "kestrel/refcount.h"
#include "names.h"

class BatchProcess : public Kestrel400::CRefCount {
  public:
    // The server's answers to the requests (the caller owns them).
    virtual PLX::PLXs::Batch::BatchOutStream* Process(const PLX::PLXs::Batch::BatchInStream& requests) = 0;
    // The reply octets to a serialized batch (the caller owns them).
    virtual PLX_PLXs_Buffer* processSerializedBatch(const PLX_PLXs_Buffer& request) = 0;
    // Gives the server batch up and drops the reference to it.
    virtual void free() = 0;
};
