// The server retry loop of the file repository: an operation runs on the
// server the tracking chooses for its group; when that server fails (a broker
// system exception, the server errors 0x1912 and 0x1913, and for transfers
// the error codes 2, 3 and 20) it is reported and the operation starts again
// on the server chosen next, until the tracking has no other server.
#pragma once

#include <omniORB4/CORBA.h>

#include <new>
#include <utility>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "filerepo/filerepo_log.h"
#include "filerepo/fr_exception.h"
#include "filerepo/fs_factory_listener.h"

enum class FailOver {
    Query,       // a failed server is left; other failures are raised
    Transfer,    // also the codes 2, 3 and 20 of a transfer leave the server
    OpenWriter,  // a broker failure ends the operation (3, 46605)
};

// The first step of every try: on a retry the handle's server is reported
// failed; then the tracking's choice fills the handle. A choice of the server
// that just failed means there is no other: FRException (3, 46603, group).
void GetServerProp(FSFactoryListener_impl& tracker, bool first, const Kestrel400::SWCharString& group,
                   FRSProp& prop);

// The bound of a free that only tidies up after a failure.
constexpr unsigned long kQuietFreeTimeOutMs = 1000;

// Frees a reader or writer that is dropped after a failure, ignoring errors.
template <class Reference>
void FreeQuietly(Reference reference) {
    if (CORBA::is_nil(reference)) return;
    try {
        Broker::SetReferenceCallTimeOut(reference, kQuietFreeTimeOutMs);
        reference->free();
    } catch (...) {
        // the server failed already; nothing is left to do with it
    }
}

// Frees a reader after its transfer; a failure of the free is only traced.
void FreeAfterTransfer(PLX_PLXftp_FileSeqReader_ptr reader, const char* failureTrace);
// Frees a writer after a committed transfer; a broker failure is only traced.
void FreeAfterTransfer(PLX_PLXftp_FileSeqWriter_ptr writer, const char* failureTrace);

// Sends the content through the writer (send()), then with commit flushes and
// frees it; without commit the writer stays open and the answer is true. A
// failure frees the writer quietly and passes on.
template <class Send>
bool SendAndClose(PLX_PLXftp_FileSeqWriter_ptr writer, bool commit, Send&& send, const char* freeFailureTrace) {
    try {
        send();
        if (!commit) return true;
        writer->flush();
    } catch (...) {
        FreeQuietly(writer);
        throw;
    }
    FreeAfterTransfer(writer, freeFailureTrace);
    return false;
}

template <class Body>
auto WithServerRetry(FSFactoryListener_impl& tracker, const Kestrel400::SWCharString& group, FailOver kind,
                     Body&& body) -> decltype(body(std::declval<FRSProp&>())) {
    FRSProp prop;
    for (bool first = true;; first = false) {
        GetServerProp(tracker, first, group, prop);
        try {
            if (CORBA::is_nil(prop.proxy.in())) {
                FR_ASSERT("!CORBA_is_nil(prop.proxy)");
                throw FRException(1, 46605, group);
            }
            return body(prop);
        } catch (const PLX_plx_abuse& e) {
            if (!IsRetriedServerError(e.errCode)) throw ConvertPLXToFRException(e);
        } catch (const CORBA::SystemException&) {
            if (kind == FailOver::OpenWriter) throw FRException(3, 46605, group);
        } catch (const FRException& e) {
            if (kind == FailOver::Query || !IsRetriedFRCode(e.GetErrorCode())) throw;
        } catch (const std::bad_alloc&) {
            if (kind == FailOver::Query) throw FRException(2, 46609);
        } catch (...) {
            FR_ASSERT("false");
            throw FRException(1, 46606);
        }
    }
}

// The reader or writer with the client's time-out (twice the tracking's
// client time-out) on every call; a nil one stays nil.
PLX_PLXftp_FileSeqReader_ptr setReaderPolicies(const Kestrel400::SWCharString& serverName, CORBA::ORB_ptr orb,
                                               PLX_PLXftp_FileSeqReader_ptr reader, uint32_t timeOutMs);
PLX_PLXftp_FileSeqWriter_ptr setWriterPolicies(const Kestrel400::SWCharString& serverName, CORBA::ORB_ptr orb,
                                               PLX_PLXftp_FileSeqWriter_ptr writer, uint32_t timeOutMs);

// The 64-bit value of a server's two halves.
inline int64_t JoinInt64(const PLX_PLXfs_Int64sWire& w) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(w.MS)) << 32) | w.LS);
}
