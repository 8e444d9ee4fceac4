// BatchProcess: the batch channel of one user session, the single path of its
// batched rights and security-cache requests to the CMS, whatever server
// interface the session has. One channel serves every batch object of a
// session; each holds a reference of its own.
//
// BatchProcessBatch      the separate batch service of an old CMS
// BatchProcessSession    the session object as the session batch
// BatchProcessSessionEx  the session object as the extended session batch,
//                        which also takes a whole serialised request
//
// A channel holds one broker reference to its server interface from
// construction until free(); afterwards the reference is nil and stays so.
// Process and processSerializedBatch hand their arguments unchanged to the
// server stub: broker system exceptions and the server's PLX_plx_abuse reach
// the caller, whose batch object maps them. Every call is bounded by the
// broker's call time-out. The channel has no lock: concurrent requests are
// independent requests on the reference; free() runs only when the session's
// objects are given up.
#pragma once

#include "kestrel/refcount.h"
#include "names.h"

class BatchProcess : public Kestrel400::CRefCount {
  public:
    // Sends the input in one two-way request and points output at the newly
    // allocated answers, which the caller owns. The previous value of output
    // is overwritten, not freed. On a freed channel raises CORBA::INV_OBJREF
    // (nothing is sent).
    virtual void Process(const PLX_PLXs_Batch::BatchInStream& input, PLX_PLXs_Batch::BatchOutStream*& output) = 0;
    // Sends the request octets in one two-way request and points reply at the
    // newly allocated reply octets (the caller owns them); a form without the
    // serialised batch returns at once, sends nothing and leaves reply as it is.
    virtual void processSerializedBatch(const PLX_PLXs_Buffer& request, PLX_PLXs_Buffer*& reply) = 0;
    // Gives up the server reference; never raises. A second call finds a nil
    // reference and does nothing more.
    virtual void free() = 0;

  protected:
    BatchProcess() = default;
    ~BatchProcess() override = default;
};

class BatchProcessBatch : public BatchProcess {
  public:
    // Keeps a duplicate of batch (nil stays nil); the caller keeps its own.
    explicit BatchProcessBatch(PLX_PLXs_Batch_ptr batch);

    void Process(const PLX_PLXs_Batch::BatchInStream& input, PLX_PLXs_Batch::BatchOutStream*& output) override;
    void processSerializedBatch(const PLX_PLXs_Buffer& request, PLX_PLXs_Buffer*& reply) override;
    // Asks the server to end its batch object, then releases the reference.
    // When the server call fails the failure is dropped and the reference
    // kept, so that the destructor tries once more.
    void free() override;

  protected:
    ~BatchProcessBatch() override;

  private:
    void FreeBatch() noexcept;

    PLX_PLXs_Batch_var m_batch;
};

class BatchProcessSession : public BatchProcess {
  public:
    explicit BatchProcessSession(PLX_PLXs_SessionBatch_ptr session);

    void Process(const PLX_PLXs_Batch::BatchInStream& input, PLX_PLXs_Batch::BatchOutStream*& output) override;
    void processSerializedBatch(const PLX_PLXs_Buffer& request, PLX_PLXs_Buffer*& reply) override;
    // Releases the reference (traced); the session object outlives the
    // channel, so the server is not called.
    void free() override;

  protected:
    ~BatchProcessSession() override;

  private:
    void FreeSession() noexcept;

    PLX_PLXs_SessionBatch_var m_session;
};

class BatchProcessSessionEx : public BatchProcess {
  public:
    explicit BatchProcessSessionEx(PLX_PLXs_SessionBatchEx_ptr session);

    // Sends through the session batch operation of the base interface.
    void Process(const PLX_PLXs_Batch::BatchInStream& input, PLX_PLXs_Batch::BatchOutStream*& output) override;
    void processSerializedBatch(const PLX_PLXs_Buffer& request, PLX_PLXs_Buffer*& reply) override;
    // Releases the reference; the server is not called.
    void free() override;

  protected:
    ~BatchProcessSessionEx() override;

  private:
    PLX_PLXs_SessionBatchEx_var m_session;
};

// The channel form for a CMS of the version given: 1200 or higher the session
// service as the extended session batch, 901 to 1199 the session service as
// the session batch, 900 or lower the batch service. Narrowing may ask the
// server (bounded by the broker's call time-out; its failures pass through).
// Returns a new channel with one reference for the caller, or null when the
// server object is nil or not of the interface the version calls for.
BatchProcess* CreateBatchProcess(unsigned long cmsVersion, CORBA::Object_ptr sessionService,
                                 CORBA::Object_ptr batchService);
