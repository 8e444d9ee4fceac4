/*
 * Collects serialised request records and sends them as one buffer, keeping the server's reply for
 * later reading. Process drives a send: it drops the old reply, lets Send copy the records out and
 * take the new reply, and empties the request last. Whether a batch is open is merely stored here;
 * Process does not look at it.
 */
#include "rights/rights2_batch.h"

#include <cstring>

#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"

using Kestrel400::CS_Lock;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::SIMessageParams;

namespace {

[[noreturn]] void RefuseChannel(int line) {
    const Kestrel400::SWCharString text(
        u"The server does not take rights-2 requests: the session's batch channel carries no "
        u"serialised batches.");
    SIMessageParams params;
    params.Add(text);
    Plxlibhelper400::ThrowGenericClientException(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED,
                                                 Plxlibhelper400::PLX_MSG_PASSTHROUGH, params, text, __FILE__,
                                                 line);
}

}  // namespace

// The writer appends to m_request itself, so m_request must be declared before m_writer and is
// emptied in place, never replaced.
SIBatch2::SIBatch2(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel)
    : m_channel(channel), m_writer(m_request) {}

SIBatch2::~SIBatch2() = default;

void SIBatch2::SetBatching(bool batching) {
    CS_Lock guard(*this);
    m_batching = batching;
}

bool SIBatch2::IsBatching() const {
    CS_Lock guard(*this);
    return m_batching;
}

size_t SIBatch2::GetRequestSize() const {
    CS_Lock guard(*this);
    return m_request.size();
}

void SIBatch2::ClearRequest() {
    CS_Lock guard(*this);
    m_request.clear();
}

void SIBatch2::ClearReply() {
    CS_Lock guard(*this);
    m_reply.reset();
}

void SIBatch2::Process() {
    CS_Lock guard(*this);
    // Dropped before the send, so that after a failure ReadReply finds no bytes instead of the
    // previous answer. The nested lock relies on re-entrance.
    ClearReply();
    try {
        Send();
    } catch (const GenericClientException&) {
        throw;
    } catch (const CORBA::SystemException& e) {
        Plxlibhelper400::MapThrowCORBASystem(e, __FILE__, __LINE__);
    } catch (const PLX_plx_abuse& e) {
        Plxlibhelper400::MapThrowServer(e, __FILE__, __LINE__);
    } catch (const CORBA::Exception&) {
        // CORBA's system and user exceptions derive from CORBA::Exception, so this handler has to
        // come after the specific ones.
        THROW_GENERIC_CLIENT_EXCEPTION(Plxlibhelper400::PLX_E_SESSION_UNKNOWN, 42253, SIMessageParams(),
                                       u"An unknown exception was thrown by the server");
    }
    m_request.clear();
}

void SIBatch2::Send() {
    if (!m_channel) RefuseChannel(__LINE__);
    PLX_PLXs_Buffer request(static_cast<CORBA::ULong>(m_request.size()));
    // The constructor argument sets the sequence's maximum only; its length stays 0 until it is
    // set here.
    request.length(static_cast<CORBA::ULong>(m_request.size()));
    if (!m_request.empty()) std::memcpy(request.get_buffer(), m_request.data(), m_request.size());
    PLX_PLXs_Buffer* reply = nullptr;
    m_channel->processSerializedBatch(request, reply);
    // The older channel forms return at once and bring no reply back.
    if (!reply) RefuseChannel(__LINE__);
    // From here m_reply owns the buffer and frees it on the next ClearReply.
    m_reply.reset(reply);
}
