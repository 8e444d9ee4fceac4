// The manager's uploads from memory, from a local file or tree, or without
// content, under a path or a name the server makes unique, with commit or
// left open for a later commit. Every upload runs in the server retry loop:
// a failed server is left and the whole content is sent to the next one.
#include <memory>

#include "broker/wide_string.h"
#include "filerepo/chunk_transfer.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/filerepo_log.h"
#include "filerepo/frs_id_string.h"
#include "filerepo/local_files.h"
#include "filerepo/server_retry.h"
#include "kestrel/sfilesys.h"

using Kestrel400::SWCharString;

struct FileRepositoryMgr::Target {
    bool unique = false;
    SWCharString path;  // the destination path, or the folder of a unique name
    SWCharString prefix;
    SWCharString extension;

    // A destination path of a memory upload: without a leading "/", with a
    // file name (FRException 12, 46455).
    static Target Path(const SWCharString& destination);
    // The folder of a unique name: without a leading "/", with a trailing one.
    static Target Unique(const SWCharString& folder, const SWCharString& prefix, const SWCharString& extension);
};

struct FileRepositoryMgr::Content {
    enum Kind { Memory, LocalPath, None } kind = None;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    SWCharString localPath;

    static Content Bytes(const uint8_t* data, uint32_t size) { return {Memory, data, size, SWCharString()}; }
    static Content NoData(uint32_t size) { return {None, nullptr, size, SWCharString()}; }
    static Content Local(const SWCharString& path) { return {LocalPath, nullptr, 0, path}; }
};

namespace {

SWCharString StripLeadingSlash(const SWCharString& path) {
    return !path.isEmpty() && path[0] == u'/' ? path.substr(1) : path;
}

SWCharString WithTrailing(const SWCharString& path, char16_t slash) {
    return Kestrel400::AppendSlashToDir(path, slash);
}

// The URL an upload hands back names the group, not the server that took it.
void NormalizeServerName(FRSUrl& url) {
    const SWCharString group = FRSIDString::GroupOf(url.GetServer());
    if (group.equalsNoCase(u"Input") || group.equalsNoCase(u"Output")) url.SetServer(group);
}

}  // namespace

FileRepositoryMgr::Target FileRepositoryMgr::Target::Path(const SWCharString& destination) {
    Target target;
    target.path = StripLeadingSlash(destination);
    if (LocalFiles::FileNamePart(target.path).isEmpty()) throw FRException(12, 46455, destination);
    return target;
}

FileRepositoryMgr::Target FileRepositoryMgr::Target::Unique(const SWCharString& folder, const SWCharString& prefix,
                                                            const SWCharString& extension) {
    Target target;
    target.unique = true;
    target.path = WithTrailing(StripLeadingSlash(folder), u'/');
    target.prefix = prefix;
    target.extension = extension;
    return target;
}

FilePutInfo FileRepositoryMgr::putCore(const SWCharString& group, const Target& target, const Content& content,
                                       bool commit, FRSUrl& url, PLX_PLXftp_FileSeqWriter_var* writerOut) {
    double announced = 0;
    bool isFile = content.kind == Content::Memory;
    if (content.kind == Content::Memory || content.kind == Content::None) announced = static_cast<double>(content.size);
    if (content.kind == Content::LocalPath) {
        try {
            announced = static_cast<double>(LocalFiles::Size(content.localPath));
        } catch (const LocalFsFailure&) {
            throw FRException(5, 46630);
        }
        isFile = LocalFiles::IsFile(content.localPath);
    }
    const uint32_t timeOut = Tracker().GetClientTimeOut();
    return WithServerRetry(Tracker(), group, FailOver::Transfer, [&](FRSProp& prop) {
        CORBA::WString_var newUrl;
        PLX_PLXftp_FileSeqWriter_var writer;
        if (target.unique) {
            CORBA::WString_var folder = Broker::NewCorbaWString(target.path.str());
            CORBA::WString_var prefix = Broker::NewCorbaWString(target.prefix.str());
            CORBA::WString_var extension = Broker::NewCorbaWString(target.extension.str());
            writer = prop.proxy->putUnique(folder.in(), prefix.in(), extension.in(), announced, newUrl.out());
        } else {
            CORBA::WString_var path = Broker::NewCorbaWString(target.path.str());
            writer = prop.proxy->put(path.in(), announced, newUrl.out());
        }
        writer = setWriterPolicies(group, m_orb.in(), writer._retn(), timeOut);
        FilePutInfo info;
        try {
            try {
                url = FRSUrl(SWCharString(Broker::FromCorbaWString(newUrl.in())));
            } catch (const std::invalid_argument&) {
                url = FRSUrl();
            }
            NormalizeServerName(url);
            if (content.kind == Content::Memory) {
                ChunkTransfer::SendBytes(writer.in(), content.data, content.size);
            } else if (content.kind == Content::LocalPath && isFile) {
                std::unique_ptr<LocalFiles::Reader> file;
                try {
                    file = std::make_unique<LocalFiles::Reader>(content.localPath);
                } catch (const LocalFsFailure& e) {
                    FR_TRACE(u"FileRepositoryMgr::putFileToRemoteFile: %1\n", e.Text());
                    FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46471, {content.localPath}));
                    throw FRException(5, 46459, content.localPath);
                }
                try {
                    ChunkTransfer::SendFile(writer.in(), *file);
                } catch (const LocalFsFailure& e) {
                    FR_TRACE(u"FileRepositoryMgr::putFileToRemoteFile: %1\n", e.Text());
                    FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46472, {content.localPath}));
                    throw FRException(5, 46459, content.localPath);
                }
            }
            if (commit && isFile) writer->flush();
        } catch (const CORBA::SystemException&) {
            FreeQuietly(writer.in());
            throw FRException(3, 46605, group);
        } catch (...) {
            FreeQuietly(writer.in());
            throw;
        }
        if (!commit) {
            if (content.kind != Content::LocalPath || isFile) {
                info.m_frsName = group;
                info.m_url = url;
                CORBA::String_var ior = m_orb->object_to_string(writer.in());
                info.m_transferId = ior.in();
            }
            if (writerOut) *writerOut = writer._retn();
            return info;
        }
        // a directory item is put with no content: its writer is freed as it is
        if (!isFile) FreeQuietly(writer.in());
        if (isFile) {
            try {
                writer->free();
            } catch (const CORBA::SystemException&) {
                FR_TRACE(target.unique ? "FileRepositoryMgr::putUniqueOnRemoteServer: Cannot free writer after transfer\n"
                                       : "FileRepositoryMgr::putFileOnRemoteServer: Cannot free writer after transfer\n");
            } catch (const PLX_plx_abuse&) {
                FR_ASSERT("false");
                throw FRException(1, 46606);
            }
        }
        return info;
    });
}

FilePutInfo FileRepositoryMgr::putBytesCommitOrNotHelper(const SWCharString& group, const uint8_t* data, uint32_t size,
                                                         const SWCharString& destination, bool commit, FRSUrl& url) {
    return putCore(group, Target::Path(destination), Content::Bytes(data, size), commit, url, nullptr);
}

void FileRepositoryMgr::put(const SWCharString& group, const uint8_t* data, uint32_t size,
                            const SWCharString& destination, FRSUrl& url) {
    putBytesCommitOrNotHelper(group, data, size, destination, true, url);
}

FilePutInfo FileRepositoryMgr::putWithoutCommit(const SWCharString& group, const uint8_t* data, uint32_t size,
                                                const SWCharString& destination, FRSUrl& url) {
    return putBytesCommitOrNotHelper(group, data, size, destination, false, url);
}

FilePutInfo FileRepositoryMgr::putNonExistsWithoutCommit(const SWCharString& group, uint32_t size,
                                                         const SWCharString& destination, FRSUrl& url,
                                                         PLX_PLXftp_FileSeqWriter_var& writer) {
    return putCore(group, Target::Path(destination), Content::NoData(size), false, url, &writer);
}

FilePutInfo FileRepositoryMgr::putUniqueBytesHelper(const SWCharString& group, const uint8_t* data, uint32_t size,
                                                    const SWCharString& folder, const SWCharString& prefix,
                                                    const SWCharString& extension, bool commit, FRSUrl& url) {
    return putCore(group, Target::Unique(folder, prefix, extension), Content::Bytes(data, size), commit, url, nullptr);
}

void FileRepositoryMgr::putUnique(const SWCharString& group, const uint8_t* data, uint32_t size,
                                  const SWCharString& folder, const SWCharString& prefix,
                                  const SWCharString& extension, FRSUrl& url) {
    putUniqueBytesHelper(group, data, size, folder, prefix, extension, true, url);
}

FilePutInfo FileRepositoryMgr::putUniqueWithoutCommit(const SWCharString& group, const uint8_t* data, uint32_t size,
                                                      const SWCharString& folder, const SWCharString& prefix,
                                                      const SWCharString& extension, FRSUrl& url) {
    return putUniqueBytesHelper(group, data, size, folder, prefix, extension, false, url);
}

FilePutInfo FileRepositoryMgr::putUniqueNonExistsWithoutCommit(const SWCharString& group, uint32_t size,
                                                               const SWCharString& folder, const SWCharString& prefix,
                                                               const SWCharString& extension, FRSUrl& url,
                                                               PLX_PLXftp_FileSeqWriter_var& writer) {
    return putCore(group, Target::Unique(folder, prefix, extension), Content::NoData(size), false, url, &writer);
}

FilePutInfo FileRepositoryMgr::putFileCommitOrNotHelper(const SWCharString& group, const SWCharString& localPath,
                                                        const SWCharString& destination, bool commit, FRSUrl& url) {
    if (!LocalFiles::Exists(localPath)) throw FRException(6, 46406, destination, localPath);
    FilePutInfo info;
    SWCharString target = destination.isEmpty() ? localPath : destination;
    // the drive of a local path is dropped; the rest becomes the remote path
    if (target.length() >= 2 && target[1] == u':') target = target.substr(2);
    for (std::size_t i = 0; i < target.length(); ++i) {
        if (target[i] == u'\\') target[i] = u'/';
    }
    target = StripLeadingSlash(target).toLower();
    putHelper(group, localPath, target, true, commit, url, info, 0);
    return info;
}

void FileRepositoryMgr::putHelper(const SWCharString& group, const SWCharString& localPath,
                                  const SWCharString& destination, bool top, bool commit, FRSUrl& url,
                                  FilePutInfo& info, int depth) {
    std::vector<LocalFiles::Entry> entries;
    try {
        if (depth >= kMaxTreeDepth) throw LocalFsFailure("the local tree is too deep: " + localPath.toUTF8());
        entries = LocalFiles::List(localPath);
        for (const LocalFiles::Entry& entry : entries) {
            putHelper(group, WithTrailing(localPath, u'/') + entry.name, WithTrailing(destination, u'/') + entry.name,
                      false, commit, url, info, depth + 1);
        }
    } catch (const LocalFsFailure& e) {
        FR_TRACE(u"FileRepositoryMgr::putHelper: %1\n", e.Text());
        FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46464, {localPath}));
        throw FRException(5, 46454, localPath);
    }
    if (!entries.empty() && !top) return;
    SWCharString itemDestination = destination;
    if (LocalFiles::IsDir(localPath)) {
        itemDestination = WithTrailing(itemDestination, u'/');
    } else if (LocalFiles::FileNamePart(itemDestination).isEmpty()) {
        itemDestination += LocalFiles::FileNamePart(localPath);
    }
    Target target;
    target.path = itemDestination;
    info = putCore(group, target, Content::Local(localPath), commit, url, nullptr);
}

void FileRepositoryMgr::put(const SWCharString& group, const SWCharString& localPath, const SWCharString& destination,
                            FRSUrl& url) {
    FR_TRACE("FileRepositoryObject::put");
    putFileCommitOrNotHelper(group, localPath, destination, true, url);
}

FilePutInfo FileRepositoryMgr::putWithoutCommit(const SWCharString& group, const SWCharString& localPath,
                                                const SWCharString& destination, FRSUrl& url) {
    if (LocalFiles::IsDir(localPath)) throw FRException(17, 46654, group);
    return putFileCommitOrNotHelper(group, localPath, destination, false, url);
}

FilePutInfo FileRepositoryMgr::putUniqueCommitOrNotHelper(const SWCharString& group, const SWCharString& localPath,
                                                          const SWCharString& folder, const SWCharString& prefix,
                                                          const SWCharString& extension, bool commit, FRSUrl& url) {
    if (!LocalFiles::Exists(localPath)) throw FRException(6, 46406, folder, localPath);
    if (LocalFiles::IsDir(localPath)) throw FRException(17, 46654, group);
    return putCore(group, Target::Unique(folder, prefix, extension), Content::Local(localPath), commit, url, nullptr);
}

void FileRepositoryMgr::putUnique(const SWCharString& group, const SWCharString& localPath, const SWCharString& folder,
                                  const SWCharString& prefix, const SWCharString& extension, FRSUrl& url) {
    putUniqueCommitOrNotHelper(group, localPath, folder, prefix, extension, true, url);
}

FilePutInfo FileRepositoryMgr::putUniqueWithoutCommit(const SWCharString& group, const SWCharString& localPath,
                                                      const SWCharString& folder, const SWCharString& prefix,
                                                      const SWCharString& extension, FRSUrl& url) {
    return putUniqueCommitOrNotHelper(group, localPath, folder, prefix, extension, false, url);
}
