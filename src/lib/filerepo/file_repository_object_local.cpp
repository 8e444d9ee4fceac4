// Copy and overwrite between local disk and the repository. Names that a
// server lists become parts of local paths only when they are plain names
// (no separator, no "." or ".."), every file is written beside its target and
// renamed into place, and walks stop at a depth and a number of entries.
#include <memory>

#include "filerepo/chunk_transfer.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/file_repository_object.h"
#include "filerepo/filerepo_log.h"
#include "filerepo/fr_exception.h"
#include "filerepo/local_files.h"
#include "filerepo/server_retry.h"

using Kestrel400::SWCharString;

namespace {

// The most entries one copy of a remote tree looks at.
constexpr uint64_t kMaxTreeEntries = 1000000;

SWCharString WithSlash(const SWCharString& path) {
    if (!path.isEmpty() && LocalFiles::IsSeparator(path[path.length() - 1])) return path;
    return path + u'/';
}

SWCharString RemoteDir(const SWCharString& path) {
    if (!path.isEmpty() && path[path.length() - 1] == u'/') return path;
    return path + u'/';
}

}  // namespace

void FileRepositoryObject::copyto(const SWCharString& localPath, bool overwrite) {
    CheckValid();
    CheckReadable();
    SWCharString target = localPath;
    if (target.isEmpty()) {
        try {
            target = WithSlash(LocalFiles::CurrentDirectory());
        } catch (const LocalFsFailure&) {
            throw FRException(6, 46626, SWCharString());
        }
    }
    const bool remoteDir = isDir();
    try {
        if (remoteDir) {
            FR_TRACE(u"FileRepositoryObject::copyto: Getting directory %1\n", m_urlText);
            target = WithSlash(target);
            if (LocalFiles::IsFile(target.left(target.length() - 1))) throw FRException(6, 46461, localPath);
            LocalFiles::MakeDirectories(target);
        } else if (LocalFiles::FileNamePart(target).isEmpty()) {
            const SWCharString name = m_url.GetFilename();
            if (!LocalFiles::IsSafeEntryName(name)) throw FRException(6, 46461, localPath);
            target += name;
        }
    } catch (const LocalFsFailure& e) {
        FR_TRACE(u"FileRepositoryObject::copyto: %1\n", e.Text());
        FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46464, {target}));
        throw FRException(5, 46454, target);
    }
    uint64_t budget = kMaxTreeEntries;
    bool ok = false;
    try {
        ok = copyTreeFromRemoteServer(m_url.GetPath(), target, isDir(), overwrite, 0, budget);
    } catch (const FRException&) {
        throw;
    } catch (...) {
        throw FRException(1, 46606);
    }
    if (!ok) throw FRException(13, 46621, m_urlText);
    // only a copy that succeeded names the local copy a later overwrite sends
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_localFilePath = target;
    m_copied = true;
}

bool FileRepositoryObject::copyTreeFromRemoteServer(const SWCharString& remotePath, const SWCharString& localPath,
                                                    bool isDirectory, bool overwrite, int depth, uint64_t& budget) {
    if (isDirectory) {
        try {
            if (depth >= kMaxTreeDepth) throw FRException(13, 46621, remotePath);
            if (LocalFiles::IsLink(localPath)) throw FRException(6, 46461, localPath);
            const SWCharString dir = RemoteDir(remotePath);
            const Kestrel400::SIArray<FileProp> entries = m_owner->listing(m_serverName, dir + u"*.*");
            if (entries.size() > budget) throw FRException(13, 46621, dir);
            budget -= entries.size();
            bool ok = true;
            for (const FileProp& entry : entries) {
                if (!LocalFiles::IsSafeEntryName(entry.name)) throw FRException(13, 46621, dir + entry.name);
                if (entry.IsDir()) {
                    ok = copyTreeFromRemoteServer(dir + entry.name + u'/', WithSlash(localPath) + entry.name + u'/',
                                                  true, overwrite, depth + 1, budget) && ok;
                } else {
                    ok = copyTreeFromRemoteServer(dir + entry.name, WithSlash(localPath) + entry.name, false,
                                                  overwrite, depth + 1, budget) && ok;
                }
                if (!ok) return false;
            }
            if (!entries.empty()) return ok;
        } catch (const LocalFsFailure&) {
            FR_LOG(kFRWalkFailed, 2, kFRLogCategory, FRResourceText(46417));
            return false;
        } catch (const FRException& e) {
            FR_LOG(kFRWalkFailed, 2, kFRLogCategory, e.GetMessage());
            return false;
        } catch (...) {
            throw FRException(1, 46606);
        }
    }
    if (!overwrite && LocalFiles::Exists(isDirectory ? localPath.left(localPath.length() - 1) : localPath))
        throw FRException(11, 46447, localPath);
    getFileFromRemoteServer(remotePath, localPath, isDirectory);
    return true;
}

void FileRepositoryObject::getFileFromRemoteServer(const SWCharString& remotePath, const SWCharString& localPath,
                                                   bool directoriesOnly) {
    const FRSUrl url(m_serverName, remotePath);
    const SWCharString dir = LocalFiles::DirectoryPart(localPath);
    try {
        if (!dir.isEmpty()) LocalFiles::MakeDirectories(dir);
    } catch (const LocalFsFailure&) {
        throw FRException(5, 46620, dir);
    }
    if (directoriesOnly) return;
    WithServerRetry(*m_tracker, m_serverName, FailOver::Transfer, [&](FRSProp& prop) {
        CORBA::WString_var p = Broker::NewCorbaWString(url.MakeURL().str());
        PLX_PLXftp_FileSeqReader_var reader =
            setReaderPolicies(m_serverName, m_orb.in(), prop.proxy->get(p.in()), TimeOut());
        std::unique_ptr<LocalFiles::AtomicWriter> file;
        try {
            file = std::make_unique<LocalFiles::AtomicWriter>(localPath);
        } catch (const LocalFsFailure& e) {
            FreeQuietly(reader.in());
            FR_TRACE(u"FileRepositoryObject::getRemoteFileToFile: %1\n", e.Text());
            FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46471, {localPath}));
            throw FRException(5, 46459, localPath);
        }
        try {
            getRemoteFileToFile(reader.in(), *file, localPath);
        } catch (...) {
            FreeQuietly(reader.in());
            throw;
        }
        FreeAfterTransfer(reader.in(), "FileRepositoryObject::getFileFromRemoteServer: Cannot free reader after transfer\n");
    });
}

void FileRepositoryObject::getRemoteFileToFile(PLX_PLXftp_FileSeqReader_ptr reader, LocalFiles::AtomicWriter& file,
                                               const SWCharString& localPath) {
    try {
        ChunkTransfer::ReceiveToFile(reader, file);
        file.Commit();
    } catch (const LocalFsFailure& e) {
        FR_TRACE(u"FileRepositoryObject::getRemoteFileToFile: %1\n", e.Text());
        FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46473, {localPath}));
        throw FRException(5, 46607, localPath);
    } catch (const CORBA::SystemException&) {
        throw FRException(3, 46605, m_serverName);
    }
}

void FileRepositoryObject::overwrite(const SWCharString& localPath) { overwriteCommitOrNotHelper(localPath, true); }

FilePutInfo FileRepositoryObject::overwriteWithoutCommit(const SWCharString& localPath) {
    if (isDir()) throw FRException(17, 46654, m_serverName);
    return overwriteCommitOrNotHelper(localPath, false);
}

FilePutInfo FileRepositoryObject::overwriteCommitOrNotHelper(const SWCharString& localPath, bool commit) {
    CheckValid();
    CheckWritable();
    SWCharString source = localPath;
    if (source.isEmpty()) {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (!m_copied) throw FRException(12, 46604);
        source = m_localFilePath;
    }
    if (isDir()) {
        FR_TRACE(u"FileRepositoryObject::overwrite: Overwriting directory %1\n", m_urlText);
        if (!LocalFiles::IsDir(source)) throw FRException(6, 46626, source);
    } else {
        if (LocalFiles::FileNamePart(source).isEmpty()) throw FRException(12, 46625, source);
        if (!LocalFiles::IsFile(source)) throw FRException(6, 46625, source);
    }
    FilePutInfo info;
    if (!overwriteTreeOnRemoteServer(source, m_url, commit, info, 0)) throw FRException(14, 46622, m_urlText);
    return info;
}

bool FileRepositoryObject::overwriteTreeOnRemoteServer(const SWCharString& localPath, const FRSUrl& url, bool commit,
                                                       FilePutInfo& info, int depth) {
    try {
        if (depth >= kMaxTreeDepth) throw FRException(14, 46622, url.MakeURL());
        const bool isFile = LocalFiles::IsFile(localPath);
        bool ok = true;
        for (const LocalFiles::Entry& entry : LocalFiles::List(localPath)) {
            FRSUrl child = url;
            child.SetDir(url.GetDir() + url.GetFilename());
            child.SetFilename(entry.name);
            // every child is sent; the overwrite fails when any of them failed
            ok = overwriteTreeOnRemoteServer(WithSlash(localPath) + entry.name, child, commit, info, depth + 1) && ok;
        }
        if (isFile) overwriteFileOnRemoteServer(url, localPath, commit, info);
        return ok;
    } catch (const LocalFsFailure&) {
        FR_LOG(kFRWalkFailed, 2, kFRLogCategory, FRResourceText(46406, {url.MakeURL(), localPath}));
        return false;
    } catch (const FRException& e) {
        FR_LOG(kFRWalkFailed, 2, kFRLogCategory, e.GetMessage());
        return false;
    } catch (...) {
        throw FRException(1, 46606);
    }
}

void FileRepositoryObject::overwriteFileOnRemoteServer(const FRSUrl& url, const SWCharString& localPath, bool commit,
                                                       FilePutInfo& info) {
    double size = 0;
    try {
        size = static_cast<double>(LocalFiles::Size(localPath));
    } catch (const LocalFsFailure&) {
        throw FRException(5, 46630);
    }
    info = WithServerRetry(*m_tracker, m_serverName, FailOver::Transfer, [&](FRSProp& prop) {
        CORBA::WString_var p = Broker::NewCorbaWString(url.MakeURL().str());
        PLX_PLXftp_FileSeqWriter_var writer =
            setWriterPolicies(m_serverName, m_orb.in(), prop.proxy->checkout(p.in(), size), TimeOut());
        const bool open = SendAndClose(
            writer.in(), commit,
            [&] {
                std::unique_ptr<LocalFiles::Reader> file;
                try {
                    file = std::make_unique<LocalFiles::Reader>(localPath);
                } catch (const LocalFsFailure& e) {
                    FR_TRACE(u"FileRepositoryObject::overwriteFileOnRemoteServer: %1\n", e.Text());
                    FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46471, {localPath}));
                    throw FRException(5, 46459, localPath);
                }
                try {
                    ChunkTransfer::SendFile(writer.in(), *file);
                } catch (const LocalFsFailure& e) {
                    FR_TRACE(u"FileRepositoryObject::overwriteFileOnRemoteServer: %1\n", e.Text());
                    FR_LOG(kFROperationFailed, 0, kFRLogCategory, FRResourceText(46472, {localPath}));
                    throw FRException(5, 46601, localPath);
                }
            },
            "FileRepositoryObject::overwriteFileOnRemoteServer: Cannot free writer after transfer\n");
        return open ? OpenTransfer(writer.in()) : FilePutInfo();
    });
}
