#include "filerepo/file_repository_object.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "filerepo/chunk_transfer.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/filerepo_log.h"
#include "filerepo/fr_exception.h"
#include "filerepo/server_retry.h"

using Kestrel400::SWCharString;

FileRepositoryObject::FileRepositoryObject(CORBA::ORB_ptr orb, const SWCharString& serverName, const FRSUrl& url,
                                           uint16_t flags, FileRepositoryMgr* owner, FSFactoryListener_impl* tracker)
    : m_serverName(serverName),
      m_url(url),
      m_urlText(url.MakeURL()),
      m_flags(flags),
      m_orb(CORBA::ORB::_duplicate(orb)),
      m_owner(Kestrel400::CSmartRefCountPtr<FileRepositoryMgr>::AddRef(owner)),
      m_tracker(tracker) {}

FileRepositoryObject::~FileRepositoryObject() {
    try {
        freePartialReader();
    } catch (const FRException&) {
        // the stream's server failed; nothing is left to free
    }
}

void FileRepositoryObject::CheckValid() const {
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (!m_valid) throw FRException(16, 46611);
}

void FileRepositoryObject::CheckReadable() const {
    if (!(m_flags & Readable)) throw FRException(7, 46604);
}

void FileRepositoryObject::CheckWritable() const {
    if (!(m_flags & Writable)) throw FRException(7, 46604);
}

bool FileRepositoryObject::isReadable() const {
    CheckValid();
    return (m_flags & Readable) != 0;
}

bool FileRepositoryObject::isWritable() const {
    CheckValid();
    return (m_flags & Writable) != 0;
}

SWCharString FileRepositoryObject::getLocalFilePath() const {
    CheckValid();
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_localFilePath.isEmpty() ? SWCharString(u"UNDEFINED") : m_localFilePath;
}

uint32_t FileRepositoryObject::TimeOut() const { return m_tracker->GetClientTimeOut(); }

bool FileRepositoryObject::isDir() {
    CheckValid();
    return WithServerRetry(*m_tracker, m_serverName, FailOver::Query, [&](FRSProp& prop) {
        CORBA::WString_var path = Broker::NewCorbaWString(m_urlText.str());
        return prop.proxy->isDir(path.in()) != 0;
    });
}

int64_t FileRepositoryObject::size() {
    return WithServerRetry(*m_tracker, m_serverName, FailOver::Transfer, [&](FRSProp& prop) {
        CORBA::WString_var path = Broker::NewCorbaWString(m_urlText.str());
        return JoinInt64(prop.proxy->size(path.in()));
    });
}

uint32_t FileRepositoryObject::getSize() {
    const int64_t value = size();
    // a size that does not fit, or a negative one, is no 32-bit size
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) throw FRException(15, 46913);
    return static_cast<uint32_t>(value);
}

void FileRepositoryObject::remove() {
    CheckValid();
    WithServerRetry(*m_tracker, m_serverName, FailOver::Query, [&](FRSProp& prop) {
        CORBA::WString_var path = Broker::NewCorbaWString(m_urlText.str());
        prop.proxy->remove(path.in());
    });
    // invalid only once the server removed it
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_valid = false;
}

uint32_t FileRepositoryObject::getFileFromRemoteServer(const SWCharString& path, uint8_t* buffer, uint32_t size) {
    FR_TRACE(u"FileRepositoryObject::getFileFromRemoteServer: Copying file %1 remotely into buffer\n", path);
    if (size == 0) return 0;
    return WithServerRetry(*m_tracker, m_serverName, FailOver::Transfer, [&](FRSProp& prop) {
        CORBA::WString_var p = Broker::NewCorbaWString(path.str());
        PLX_PLXftp_FileSeqReader_var reader =
            setReaderPolicies(m_serverName, m_orb.in(), prop.proxy->get(p.in()), TimeOut());
        uint64_t copied = 0;
        try {
            copied = ChunkTransfer::ReceiveToBuffer(reader.in(), buffer, size);
        } catch (...) {
            FreeQuietly(reader.in());
            throw;
        }
        FreeAfterTransfer(reader.in(), "FileRepositoryObject::getFileFromRemoteServer: Cannot free reader after transfer\n");
        return static_cast<uint32_t>(copied);
    });
}

void FileRepositoryObject::copyto(uint8_t* buffer, uint32_t& size) {
    CheckValid();
    CheckReadable();
    if (isDir()) throw FRException(17, 46627);
    if (size == 0) return;
    size = getFileFromRemoteServer(m_urlText, buffer, size);
}

void FileRepositoryObject::ClosePartialReader(bool freeIt) {
    if (freeIt && !CORBA::is_nil(m_partialReader.in()))
        FreeAfterTransfer(m_partialReader.in(),
                          "FileRepositoryObject::getFileFromRemoteServerPartial: Cannot free reader after transfer\n");
    m_partialReader = PLX_PLXftp_FileSeqReader::_nil();
    m_partialPos = 0;
    DropPending();
}

void FileRepositoryObject::DropPending() {
    m_pending.reset();
    m_pendingAt = 0;
}

uint32_t FileRepositoryObject::TakePending(uint8_t* buffer, uint32_t room) {
    if (!m_pending) return 0;
    const std::size_t left = m_pending->length() - m_pendingAt;
    const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(room, left));
    std::memcpy(buffer, m_pending->get_buffer() + m_pendingAt, n);
    m_pendingAt += n;
    if (m_pendingAt == m_pending->length()) DropPending();
    return n;
}

void FileRepositoryObject::getFileFromRemoteServerPartial(const SWCharString& path, uint8_t* buffer,
                                                          uint32_t& count) {
    FR_TRACE(u"FileRepositoryObject::getFileFromRemoteServerPartial: Copying the next %1 bytes in file %2 remotely into buffer\n",
             static_cast<int32_t>(count), path);
    if (count == 0) return;
    std::lock_guard<std::recursive_mutex> guard(m_readerLock);
    bool firstTry = true;
    const uint32_t delivered = WithServerRetry(*m_tracker, m_serverName, FailOver::Transfer, [&](FRSProp& prop) {
        if (!firstTry || CORBA::is_nil(m_partialReader.in())) {
            if (!CORBA::is_nil(m_partialReader.in())) FreeQuietly(m_partialReader.in());
            m_partialReader = PLX_PLXftp_FileSeqReader::_nil();
            DropPending();
            if (firstTry) m_partialPos = 0;
            CORBA::WString_var p = Broker::NewCorbaWString(path.str());
            m_partialReader = setReaderPolicies(m_serverName, m_orb.in(), prop.proxy->get(p.in()), TimeOut());
            if (m_partialPos > 0) {
                // the stream goes on where it stopped; a position the
                // reader cannot seek to exactly is not guessed at
                if (m_partialPos > static_cast<uint64_t>(std::numeric_limits<CORBA::Long>::max()))
                    throw FRException(15, 46913);
                m_partialReader->seek(static_cast<CORBA::Long>(m_partialPos));
            }
        }
        firstTry = false;
        // Each byte is copied once, from the broker's buffer into the
        // caller's; only the part of a chunk that does not fit is kept.
        uint32_t filled = TakePending(buffer, count);
        int empty = 0;
        while (filled < count) {
            if (m_partialReader->eof()) break;
            PLX_PLXftp_byteStream_var chunk = m_partialReader->getContentImmediate();
            const CORBA::ULong length = chunk->length();
            if (length == 0) {
                if (++empty > ChunkTransfer::kMaxEmptyChunks) throw FRException(3, 46605, m_serverName);
                continue;
            }
            empty = 0;
            const uint32_t room = count - filled;
            const uint32_t n = std::min<uint32_t>(room, length);
            std::memcpy(buffer + filled, chunk->get_buffer(), n);
            filled += n;
            if (n < length) {
                m_pending.reset(chunk._retn());
                m_pendingAt = n;
            }
        }
        m_partialPos += filled;
        return filled;
    });
    FR_TRACE(u"FileRepositoryObject::getFileFromRemoteServerPartial: Read %1 bytes to return to client",
             static_cast<int32_t>(delivered));
    if (delivered < count) {
        FR_TRACE("FileRepositoryObject::getFileFromRemoteServerPartial: bytes read < count, freeing reader");
        ClosePartialReader(true);
    }
    count = delivered;
}

void FileRepositoryObject::copytoPartial(uint8_t* buffer, uint32_t& count) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_readerLock);
        if (CORBA::is_nil(m_partialReader.in())) {
            CheckValid();
            CheckReadable();
            if (isDir()) throw FRException(17, 46627);
            if (count == 0) return;
            if (count != kChunk) {
                FR_ASSERT("false", "FileRepositoryObject::copytoPartial: Streaming support only works in 64K chunk size");
                throw FRException(17, 46627);
            }
        }
    }
    getFileFromRemoteServerPartial(m_urlText, buffer, count);
}

void FileRepositoryObject::freePartialReader() {
    std::lock_guard<std::recursive_mutex> guard(m_readerLock);
    if (!CORBA::is_nil(m_partialReader.in())) ClosePartialReader(true);
}

FilePutInfo FileRepositoryObject::OpenTransfer(PLX_PLXftp_FileSeqWriter_ptr writer) const {
    FilePutInfo info;
    info.m_frsName = m_serverName;
    info.m_url = m_url;
    CORBA::String_var ior = m_orb->object_to_string(writer);
    info.m_transferId = ior.in();
    return info;
}

FilePutInfo FileRepositoryObject::overwriteBufferCommitOrNotHelper(const uint8_t* buffer, uint32_t length,
                                                                   bool commit) {
    FR_TRACE(u"FileRepositoryObject::overwrite: Overwriting file %1 remotely from a buffer\n", m_urlText);
    return WithServerRetry(*m_tracker, m_serverName, FailOver::Transfer, [&](FRSProp& prop) {
        CORBA::WString_var p = Broker::NewCorbaWString(m_urlText.str());
        PLX_PLXftp_FileSeqWriter_var writer = setWriterPolicies(
            m_serverName, m_orb.in(), prop.proxy->checkout(p.in(), static_cast<CORBA::Double>(length)), TimeOut());
        if (SendAndClose(
                writer.in(), commit, [&] { ChunkTransfer::SendBytes(writer.in(), buffer, length); },
                "FileRepositoryObject::overwrite: Cannot free writer after transfer\n"))
            return OpenTransfer(writer.in());
        return FilePutInfo();
    });
}

void FileRepositoryObject::overwrite(const uint8_t* buffer, uint32_t length) {
    CheckValid();
    if (isDir()) throw FRException(17, 46627);
    CheckWritable();
    overwriteBufferCommitOrNotHelper(buffer, length, true);
}

FilePutInfo FileRepositoryObject::overwriteWithoutCommit(const uint8_t* buffer, uint32_t length) {
    CheckValid();
    if (isDir()) throw FRException(17, 46627);
    CheckWritable();
    return overwriteBufferCommitOrNotHelper(buffer, length, false);
}

FilePutInfo FileRepositoryObject::overwriteWithoutCommitAndGet(PLX_PLXftp_FileSeqWriter_var& writer) {
    if (isDir()) throw FRException(17, 46654, m_serverName);
    CheckValid();
    CheckWritable();
    FR_TRACE("FileRepositoryObject::overwriteWithoutCommitAndGet");
    return WithServerRetry(*m_tracker, m_serverName, FailOver::OpenWriter, [&](FRSProp& prop) {
        CORBA::WString_var p = Broker::NewCorbaWString(m_urlText.str());
        writer = setWriterPolicies(m_serverName, m_orb.in(), prop.proxy->checkout(p.in(), 0.0), TimeOut());
        return OpenTransfer(writer.in());
    });
}

void FileRepositoryObject::writeWithWriter(const uint8_t* buffer, uint32_t length, bool commit,
                                           PLX_PLXftp_FileSeqWriter_ptr writerIn, FilePutInfo& info) {
    PLX_PLXftp_FileSeqWriter_var writer = writerIn;
    if (CORBA::is_nil(writer.in())) throw FRException(1, 46605);
    // The writer lives on the server that holds the content written so far:
    // a failure is never retried elsewhere or sent again through it.
    try {
        ChunkTransfer::SendBytes(writer.in(), buffer, length);
        if (commit) {
            writer->flush();
            writer->free();
        } else {
            info = OpenTransfer(writer.in());
        }
    } catch (const PLX_plx_abuse& e) {
        throw ConvertPLXToFRException(e);
    } catch (const CORBA::SystemException&) {
        throw FRException(3, 46605, m_serverName);
    }
}
