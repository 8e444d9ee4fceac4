/*
 * Holds the parts of the retry loop that need no template: choosing a server, freeing readers and
 * writers, and setting time-outs on references.
 */
#include "filerepo/server_retry.h"

using Kestrel400::SWCharString;

void GetServerProp(FSFactoryListener_impl& tracker, bool first, const SWCharString& group, FRSProp& prop) {
    try {
        SWCharString failed;
        // prop still describes the failed server at this point. It must be reported, and its name
        // kept, before GetFileStore overwrites prop with the next choice.
        if (!first) {
            FRSKey key;
            key.group = group;
            key.startTime = prop.startTime;
            key.serverName = prop.serverName;
            tracker.ReportServerFailure(key);
            failed = prop.serverName;
        }
        tracker.GetFileStore(group, prop);
        if (!first && prop.serverName == failed) throw FRException(3, 46603, group);
    } catch (const FRException&) {
        // Keeps the codes of the tracking and the 46603 above intact; other exceptions become
        // 46606.
        throw;
    } catch (...) {
        FR_ASSERT("false");
        throw FRException(1, 46606);
    }
}

void FreeAfterTransfer(PLX_PLXftp_FileSeqReader_ptr reader, const char* failureTrace) {
    try {
        reader->free();
    } catch (const CORBA::SystemException&) {
        FR_TRACE(failureTrace);
    } catch (const PLX_plx_abuse&) {
        FR_TRACE(failureTrace);
    }
}

// Unlike the reader's form, this one lets a PLX_plx_abuse from the server reach the caller.
void FreeAfterTransfer(PLX_PLXftp_FileSeqWriter_ptr writer, const char* failureTrace) {
    try {
        writer->free();
    } catch (const CORBA::SystemException&) {
        FR_TRACE(failureTrace);
    }
}

namespace {

// With a 64-bit unsigned long, 3000000000 doubles to 6000000000 and is capped at 4294967295.
unsigned long Doubled(uint32_t timeOutMs) {
    const unsigned long doubled = 2ul * timeOutMs;
    return doubled > 0xFFFFFFFFul ? 0xFFFFFFFFul : doubled;
}

}  // namespace

// Returns the pointer it was given, not a duplicate, so there is still just one reference to
// release.
PLX_PLXftp_FileSeqReader_ptr setReaderPolicies(const SWCharString&, CORBA::ORB_ptr,
                                               PLX_PLXftp_FileSeqReader_ptr reader, uint32_t timeOutMs) {
    if (CORBA::is_nil(reader)) return reader;
    Broker::SetReferenceCallTimeOut(reader, Doubled(timeOutMs));
    return reader;
}

PLX_PLXftp_FileSeqWriter_ptr setWriterPolicies(const SWCharString&, CORBA::ORB_ptr,
                                               PLX_PLXftp_FileSeqWriter_ptr writer, uint32_t timeOutMs) {
    if (CORBA::is_nil(writer)) return writer;
    Broker::SetReferenceCallTimeOut(writer, Doubled(timeOutMs));
    return writer;
}
