/*
 * Carries batch requests to whichever server interface a session offers. CreateBatchProcess
 * chooses a channel by CMS version, and the channel keeps its own duplicate of the narrowed
 * reference and forwards requests through it. The forms differ in how they let go: the batch form
 * calls the server first, while the two session forms only drop their reference. A nil reference
 * is the sole mark of a freed channel.
 */
#include "rights/batch_process.h"

#include "rights/rights_trace.h"

namespace {

// A freed channel holds a nil reference: a request on it is refused here
// rather than handed to the broker.
template <class Reference>
void RequireBound(const Reference& reference) {
    // COMPLETED_NO tells the caller that the server did not run the request.
    if (CORBA::is_nil(reference.in())) throw CORBA::INV_OBJREF(0, CORBA::COMPLETED_NO);
}

}  // namespace

// BatchProcessBatch

BatchProcessBatch::BatchProcessBatch(PLX_PLXs_Batch_ptr batch) : m_batch(PLX_PLXs_Batch::_duplicate(batch)) {}

// Does nothing after a successful free(), since the reference is nil by then; after a failed one
// this is the second try.
BatchProcessBatch::~BatchProcessBatch() { FreeBatch(); }

void BatchProcessBatch::Process(const PLX_PLXs_Batch::BatchInStream& input, PLX_PLXs_Batch::BatchOutStream*& output) {
    RequireBound(m_batch);
    m_batch->Process(input, output);
}

// Nothing signals that no request was sent; a caller can notice it only by setting reply to null
// beforehand.
void BatchProcessBatch::processSerializedBatch(const PLX_PLXs_Buffer&, PLX_PLXs_Buffer*&) {}

void BatchProcessBatch::free() { FreeBatch(); }

// Runs from the destructor, so no exception may leave it. The reference becomes nil only after the
// server call has returned; the other order would lose the object when that call fails.
void BatchProcessBatch::FreeBatch() noexcept {
    if (CORBA::is_nil(m_batch.in())) return;
    try {
        m_batch->free();
        m_batch = PLX_PLXs_Batch::_nil();
    } catch (...) {
        // The server may be gone; the reference is kept for one more try.
    }
}

// BatchProcessSession

BatchProcessSession::BatchProcessSession(PLX_PLXs_SessionBatch_ptr session)
    : m_session(PLX_PLXs_SessionBatch::_duplicate(session)) {}

// After an explicit free() this sets nil to nil, which is harmless, but the two trace lines appear
// again.
BatchProcessSession::~BatchProcessSession() { FreeSession(); }

void BatchProcessSession::Process(const PLX_PLXs_Batch::BatchInStream& input,
                                  PLX_PLXs_Batch::BatchOutStream*& output) {
    RequireBound(m_session);
    m_session->Process(input, output);
}

void BatchProcessSession::processSerializedBatch(const PLX_PLXs_Buffer&, PLX_PLXs_Buffer*&) {}

void BatchProcessSession::free() { FreeSession(); }

void BatchProcessSession::FreeSession() noexcept {
    RIGHTS_TRACE("BatchProcessSession::free in");
    // Assigning to the var releases the reference it held.
    m_session = PLX_PLXs_SessionBatch::_nil();
    RIGHTS_TRACE("BatchProcessSession::free out");
}

// BatchProcessSessionEx

BatchProcessSessionEx::BatchProcessSessionEx(PLX_PLXs_SessionBatchEx_ptr session)
    : m_session(PLX_PLXs_SessionBatchEx::_duplicate(session)) {}

// The var member releases its reference by itself, so no explicit step is needed.
BatchProcessSessionEx::~BatchProcessSessionEx() = default;

void BatchProcessSessionEx::Process(const PLX_PLXs_Batch::BatchInStream& input,
                                    PLX_PLXs_Batch::BatchOutStream*& output) {
    RequireBound(m_session);
    m_session->Process(input, output);
}

// The one form that really sends a serialised request, and so the one that needs the check for a
// freed channel here.
void BatchProcessSessionEx::processSerializedBatch(const PLX_PLXs_Buffer& request, PLX_PLXs_Buffer*& reply) {
    RequireBound(m_session);
    m_session->processSerializedBatch(request, reply);
}

void BatchProcessSessionEx::free() { m_session = PLX_PLXs_SessionBatchEx::_nil(); }

// Choice of the form

BatchProcess* CreateBatchProcess(unsigned long cmsVersion, CORBA::Object_ptr sessionService,
                                 CORBA::Object_ptr batchService) {
    // The tests run from the highest version down, so each branch needs only its lower bound: 1200
    // takes the first, 1199 and 901 the second, 900 falls through to the batch service.
    if (cmsVersion >= 1200) {
        // _narrow returns a reference of its own, which the var releases on return. The channel
        // lives on because its constructor made a duplicate.
        PLX_PLXs_SessionBatchEx_var session = PLX_PLXs_SessionBatchEx::_narrow(sessionService);
        return CORBA::is_nil(session.in()) ? nullptr : new BatchProcessSessionEx(session.in());
    }
    if (cmsVersion >= 901) {
        PLX_PLXs_SessionBatch_var session = PLX_PLXs_SessionBatch::_narrow(sessionService);
        return CORBA::is_nil(session.in()) ? nullptr : new BatchProcessSession(session.in());
    }
    // Only this branch looks at batchService; the newer versions ignore it, just as this one
    // ignores sessionService.
    PLX_PLXs_Batch_var batch = PLX_PLXs_Batch::_narrow(batchService);
    return CORBA::is_nil(batch.in()) ? nullptr : new BatchProcessBatch(batch.in());
}
