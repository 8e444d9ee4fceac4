// SIBatch2: the serialised rights-2 batch of one rights-2 implementation.
// It keeps the request records not yet sent, the reply of the last send and
// whether a batch is open, and sends the records as one octet sequence
// through the session's batch channel.
//
// Its lock (re-entrant) guards every member; a send holds it across the
// remote call, which the broker's call time-out bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "names.h"
#include "rights/batch_process.h"
#include "rights/rights2_stream_writer.h"

class SIBatch2 : public Kestrel400::CS_Wrapper {
  public:
    // Takes a reference of its own on channel (null: every send is refused).
    explicit SIBatch2(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel);
    ~SIBatch2() override;

    void SetBatching(bool batching);
    bool IsBatching() const;
    size_t GetRequestSize() const;
    void ClearRequest();
    void ClearReply();

    // Appends request records: append(Rights2RequestWriter&) runs under the lock.
    template <class Append>
    void AppendRequest(Append append) {
        Kestrel400::CS_Lock guard(*this);
        append(m_writer);
    }
    // read(const uint8_t* bytes, size_t length) on the reply of the last send
    // (no bytes when there was none), under the lock; answers its result.
    template <class Read>
    auto ReadReply(Read read) const {
        Kestrel400::CS_Lock guard(*this);
        static const uint8_t kNone = 0;
        if (!m_reply) return read(&kNone, size_t{0});
        return read(m_reply->length() ? m_reply->get_buffer() : &kNone, size_t{m_reply->length()});
    }

    // Frees the last reply, sends the request records and keeps the reply;
    // the request is emptied once the send succeeded. Failures are
    // GenericClientException (broker and server exceptions mapped); on one
    // the request is kept, for the caller to drop or to send again. A channel
    // that does not carry serialised batches (the older session forms) is
    // refused with PLX_E_NOT_IMPLEMENTED: nothing reaches the server there.
    void Process();

  private:
    void Send();

    Kestrel400::CSmartRefCountPtr<BatchProcess> m_channel;
    std::vector<uint8_t> m_request;
    Rights2RequestWriter m_writer;
    std::unique_ptr<PLX_PLXs_Buffer> m_reply;
    bool m_batching = false;
};
