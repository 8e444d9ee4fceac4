// FileRepositoryObject: one file or directory on the file repository servers
// of a server group, named by its frs URL. It reads the file whole or as a
// stream, overwrites it from memory, hands out a writer for a later commit,
// removes it, and moves it or a whole tree between the repository and local
// disk. Every remote operation runs in the server retry loop, so a failed
// server is left for another one of the group.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "filerepo/file_put_info.h"
#include "filerepo/frs_url.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"

class FileRepositoryMgr;
class FSFactoryListener_impl;
namespace LocalFiles {
class AtomicWriter;
}

class FileRepositoryObject : public Kestrel400::CRefCount {
  public:
    enum : uint16_t { Readable = 1, Writable = 2 };
    // The chunk size of every transfer.
    static constexpr uint32_t kChunk = 65536;

    FileRepositoryObject(CORBA::ORB_ptr orb, const Kestrel400::SWCharString& serverName, const FRSUrl& url,
                         uint16_t flags, FileRepositoryMgr* owner, FSFactoryListener_impl* tracker);
    ~FileRepositoryObject() override;

    bool isReadable() const;
    bool isWritable() const;
    bool isDir();
    Kestrel400::SWCharString getLocalFilePath() const;
    FRSUrl getUrl() const { return m_url; }
    int64_t size();
    uint32_t getSize();
    void remove();

    // Memory transfers. size: in, the room in the buffer; out, the bytes copied.
    void copyto(uint8_t* buffer, uint32_t& size);
    // The next count bytes of the stream (fewer only at its end, which closes it).
    void copytoPartial(uint8_t* buffer, uint32_t& count);
    void overwrite(const uint8_t* buffer, uint32_t length);
    FilePutInfo overwriteWithoutCommit(const uint8_t* buffer, uint32_t length);
    FilePutInfo overwriteWithoutCommitAndGet(PLX_PLXftp_FileSeqWriter_var& writer);
    // Sends through a writer the caller holds (its reference is handed over).
    void writeWithWriter(const uint8_t* buffer, uint32_t length, bool commit, PLX_PLXftp_FileSeqWriter_ptr writer,
                         FilePutInfo& info);
    uint32_t getFileFromRemoteServer(const Kestrel400::SWCharString& path, uint8_t* buffer, uint32_t size);
    void getFileFromRemoteServerPartial(const Kestrel400::SWCharString& path, uint8_t* buffer, uint32_t& count);
    void freePartialReader();

    // Local transfers.
    void copyto(const Kestrel400::SWCharString& localPath, bool overwrite);
    void overwrite(const Kestrel400::SWCharString& localPath);
    FilePutInfo overwriteWithoutCommit(const Kestrel400::SWCharString& localPath);

  private:
    void CheckValid() const;
    void CheckReadable() const;
    void CheckWritable() const;
    FilePutInfo overwriteBufferCommitOrNotHelper(const uint8_t* buffer, uint32_t length, bool commit);
    FilePutInfo overwriteCommitOrNotHelper(const Kestrel400::SWCharString& localPath, bool commit);
    bool copyTreeFromRemoteServer(const Kestrel400::SWCharString& remotePath, const Kestrel400::SWCharString& localPath,
                                  bool isDirectory, bool overwrite, int depth, uint64_t& budget);
    void getFileFromRemoteServer(const Kestrel400::SWCharString& remotePath, const Kestrel400::SWCharString& localPath,
                                 bool directoriesOnly);
    void getRemoteFileToFile(PLX_PLXftp_FileSeqReader_ptr reader, LocalFiles::AtomicWriter& file,
                             const Kestrel400::SWCharString& localPath);
    bool overwriteTreeOnRemoteServer(const Kestrel400::SWCharString& localPath, const FRSUrl& url, bool commit,
                                     FilePutInfo& info, int depth);
    void overwriteFileOnRemoteServer(const FRSUrl& url, const Kestrel400::SWCharString& localPath, bool commit,
                                     FilePutInfo& info);
    FilePutInfo OpenTransfer(PLX_PLXftp_FileSeqWriter_ptr writer) const;
    uint32_t TimeOut() const;
    void ClosePartialReader(bool freeIt);
    void DropPending();
    // Copies up to room bytes of the kept chunk to buffer; the number copied.
    uint32_t TakePending(uint8_t* buffer, uint32_t room);

    Kestrel400::SWCharString m_serverName;
    FRSUrl m_url;
    Kestrel400::SWCharString m_urlText;
    Kestrel400::SWCharString m_localFilePath;
    uint16_t m_flags;
    bool m_valid = true;
    bool m_copied = false;
    CORBA::ORB_var m_orb;
    Kestrel400::CSmartRefCountPtr<FileRepositoryMgr> m_owner;
    FSFactoryListener_impl* m_tracker;
    mutable std::mutex m_stateLock;  // m_valid, m_copied, m_localFilePath
    std::recursive_mutex m_readerLock;
    PLX_PLXftp_FileSeqReader_var m_partialReader;
    uint64_t m_partialPos = 0;        // bytes the stream delivered to the caller
    // The last chunk, when it did not fit into the read that received it, and
    // where its bytes not delivered yet begin.
    std::unique_ptr<PLX_PLXftp_byteStream> m_pending;
    std::size_t m_pendingAt = 0;
};
