/*
 * Keeps a registry hive as a text file with a parsed tree cached in memory, and replaces the file
 * whole so that readers never meet a partial one. Refresh compares the file's identity with the
 * cached one and parses again only when they differ. Modify locks the hives, reads them again,
 * applies the change to clones, writes temporaries, renames them into place and only then makes
 * the clones the cache. Failed system calls pass through FailOn, which keeps a text for the caller
 * and prints each distinct problem once. File locks guard against other processes; threads of this
 * one must be kept apart by the caller.
 */
#include "registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "registry_text.h"

namespace comrt::registry {

namespace {

// The caller's fallback says whether a read or a write failed, for errors without a code of their
// own here.
LSTATUS StatusFromErrno(int error, LSTATUS otherwise) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case ENOMEM:
            return ERROR_OUTOFMEMORY;
        default:
            return otherwise;
    }
}

// "/a/b.reg" gives "/a", while "/a" and "b.reg" both give an empty string. That empty result is
// what ends the climb in MakeFolders and CanCreate.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Creates a folder and its parents with the given mode; errno tells why not.
bool MakeFolders(const std::string& folder, mode_t mode) {
    if (folder.empty()) return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        // stat succeeded, so errno has to be set by hand for the caller's message.
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    const std::string parent = FolderOf(folder);
    if (!parent.empty() && !MakeFolders(parent, mode)) return false;
    // Another process may create the folder between the stat and this call; EEXIST then counts as
    // success.
    return mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

// The folder on path's way that keeps it from being used (not a folder, or
// not searchable), else path itself.
std::string Culprit(const std::string& path, int error) {
    // Just these two errors can stem from a folder on the way.
    if (error != ENOTDIR && error != EACCES) return path;
    const std::string folder = FolderOf(path);
    // Walks from the top down: for /a/b/c.reg it tests /a, then /a/b, where find returns npos and
    // substr takes the whole folder. The first bad step is the one reported, and the break on npos
    // keeps end + 1 from wrapping around.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string step = folder.substr(0, end);
        struct stat st;
        if (stat(step.c_str(), &st) != 0) break;
        if (!S_ISDIR(st.st_mode) || access(step.c_str(), X_OK) != 0) return step;
        if (end == std::string::npos) break;
    }
    return path;
}

// Each distinct problem once per process.
void ReportOnce(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string>* reported = new std::set<std::string>;  // used until the process ends
    std::lock_guard<std::mutex> lock(mutex);
    if (reported->insert(text).second) std::fprintf(stderr, "comrt: %s\n", text.c_str());
}

// A folder on the way to path is writable: the nearest existing one.
bool CanCreate(const std::string& path) {
    // If /a/b does not exist, /a/b/c.reg is judged by /a, where MakeFolders would begin. Errors
    // other than ENOENT end the climb, since the state of the folder is then unknown.
    for (std::string folder = FolderOf(path); !folder.empty(); folder = FolderOf(folder)) {
        struct stat st;
        if (stat(folder.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
        if (errno != ENOENT) return false;
    }
    return access("/", W_OK | X_OK) == 0;
}

long long Nanoseconds(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Closes the lock files (which releases their locks) when it goes.
struct LockSet {
    std::vector<int> fds;
    ~LockSet() {
        for (int fd : fds) close(fd);
    }
};

// write may take only part of the text, so the loop continues from what is done. A signal is
// retried, and a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

HiveFile::HiveFile(std::u16string rootName, std::string path, Sharing sharing)
    : m_RootName(std::move(rootName)), m_Path(std::move(path)), m_Sharing(sharing) {}

bool HiveFile::Writable() const {
    struct stat st;
    if (stat(m_Path.c_str(), &st) == 0)
        return access(m_Path.c_str(), W_OK) == 0 && access(FolderOf(m_Path).c_str(), W_OK | X_OK) == 0;
    return errno == ENOENT && CanCreate(m_Path);
}

void HiveFile::Drop() {
    m_Loaded = false;
    m_Bad = false;
    m_Identity = Identity();
    m_Text.clear();
    m_Root.reset();
    m_Error.clear();
}

LSTATUS HiveFile::Fail(LSTATUS status, std::string message) {
    m_Error = std::move(message);
    return status;
}

// Takes the error as a parameter because Culprit makes system calls that overwrite errno. If /a/b
// is a plain file, using /a/b/c.reg fails with ENOTDIR, the message names /a/b as the folder, and
// the status is ERROR_PATH_NOT_FOUND.
LSTATUS HiveFile::FailOn(const std::string& path, int error, LSTATUS otherwise, bool isFolder) {
    const std::string culprit = Culprit(path, error);
    const char* reason = std::strerror(error);
    ReportOnce("registry " + std::string(culprit == path && !isFolder ? "file " : "folder ") + culprit +
               " cannot be used: " + reason);
    return Fail(StatusFromErrno(error, otherwise), culprit + ": " + reason);
}

LSTATUS HiveFile::StatFile(Identity& identity) {
    identity = Identity();
    struct stat st;
    if (stat(m_Path.c_str(), &st) != 0) {
        // An absent file is no error: it stands for an empty hive, with present left false.
        if (errno == ENOENT) return ERROR_SUCCESS;
        return FailOn(m_Path, errno, ERROR_CANTREAD);
    }
    identity.present = true;
    identity.dev = st.st_dev;
    identity.ino = st.st_ino;
    identity.size = st.st_size;
    identity.mtimeNs = Nanoseconds(st.st_mtim);
    identity.ctimeNs = Nanoseconds(st.st_ctim);
    return ERROR_SUCCESS;
}

LSTATUS HiveFile::ReadFile(std::string& text, Identity& identity) {
    text.clear();
    identity = Identity();
    const int fd = open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ERROR_SUCCESS;
        return FailOn(m_Path, errno, ERROR_CANTREAD);
    }
    struct stat st;
    // Taken from the open descriptor, so the identity belongs to the file being read even if
    // another process renames a new one over the path meanwhile.
    if (fstat(fd, &st) != 0) {
        // Saved before close, which may change errno.
        const int error = errno;
        close(fd);
        return FailOn(m_Path, error, ERROR_CANTREAD);
    }
    identity.present = true;
    identity.dev = st.st_dev;
    identity.ino = st.st_ino;
    identity.size = st.st_size;
    identity.mtimeNs = Nanoseconds(st.st_mtim);
    identity.ctimeNs = Nanoseconds(st.st_ctim);
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return FailOn(m_Path, error, ERROR_CANTREAD);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ERROR_SUCCESS;
}

LSTATUS HiveFile::Load(const std::string& text, const Identity& identity) {
    // Recorded before parsing, so that a bad file is remembered as well and Refresh does not parse
    // it again until it changes.
    m_Identity = identity;
    m_Text = text;
    // Built aside and installed only once the whole text has been accepted. An absent file yields
    // just this empty root.
    auto root = std::make_unique<RegKey>(m_RootName);
    if (identity.present) {
        try {
            std::vector<std::u16string> names;
            for (const auto& key : ParseRegText(text)) {
                SplitKeyPath(key.path, names);
                if (names.empty() || !SameName(names.front(), m_RootName))
                    throw RegTextError(key.line, "key outside this hive's root");
                if (key.remove) throw RegTextError(key.line, "key removal in a hive");
                // Paths in the tree start below the root: HKEY_LOCAL_MACHINE\Software\X becomes
                // Software, X.
                names.erase(names.begin());
                RegKey* node = root->Create(names);
                for (const auto& value : key.values) {
                    if (value.remove) throw RegTextError(value.line, "value removal in a hive");
                    node->SetValue(value.name, value.type, value.data);
                }
            }
        } catch (const RegTextError& error) {
            // The previous tree is given up as well, so callers must check the status before using
            // the root.
            m_Loaded = false;
            m_Bad = true;
            m_Root.reset();
            m_Error = m_Path + ", line " + std::to_string(error.Line()) + ": " + error.what();
            std::fprintf(stderr, "comrt: registry hive cannot be read: %s\n", m_Error.c_str());
            return ERROR_BADDB;
        }
    }
    m_Root = std::move(root);
    m_Loaded = true;
    m_Bad = false;
    m_Error.clear();
    return ERROR_SUCCESS;
}

LSTATUS HiveFile::Refresh() {
    Identity identity;
    if (const LSTATUS status = StatFile(identity); status != ERROR_SUCCESS) return status;
    if ((m_Loaded || m_Bad) && identity == m_Identity) return m_Bad ? ERROR_BADDB : ERROR_SUCCESS;
    std::string text;
    // ReadFile replaces the identity with its own, as the file may have changed since StatFile.
    if (const LSTATUS status = ReadFile(text, identity); status != ERROR_SUCCESS) return status;
    return Load(text, identity);
}

LSTATUS HiveFile::WriteTemporary(const std::string& text, std::string& temporary) {
    // In the same folder, so that rename stays within one file system. The name is fixed, which
    // works because Modify holds the hive's lock here.
    temporary = m_Path + ".tmp";
    mode_t mode = m_Sharing == Sharing::EveryUser ? 0644 : 0600;
    struct stat st;
    // An existing hive keeps its permissions; the default applies to a new one.
    if (stat(m_Path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // Opened for the owner alone; fchmod then sets the final mode regardless of the umask. O_TRUNC
    // clears what an interrupted run left behind.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return FailOn(temporary, errno, ERROR_CANTWRITE);
    // No fsync: as with the Windows registry, a change reaches the disk when the
    // system flushes it; the rename alone keeps every reader, and a process that
    // dies midway, from seeing a partial hive.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text);
    const int error = errno;
    // close comes first in the expression so that it runs even after a failed write; it can also
    // report a write error of its own.
    ok = (close(fd) == 0) && ok;
    if (!ok) {
        unlink(temporary.c_str());
        return FailOn(temporary, error, ERROR_CANTWRITE);
    }
    return ERROR_SUCCESS;
}

// With a hive whose file is not there yet, the change is first tried on what
// the files hold: one that changes nothing (a removal of what is not there)
// must not create the file, its folder or its lock file.
LSTATUS HiveFile::PreviewUnchanged(const std::vector<HiveFile*>& hives, const Change& change,
                                   bool& unchanged) {
    unchanged = false;
    bool anyMissing = false;
    for (HiveFile* hive : hives) {
        if (const LSTATUS status = hive->Refresh(); status != ERROR_SUCCESS) return status;
        anyMissing = anyMissing || !hive->m_Identity.present;
    }
    // When all files exist there is nothing to avoid creating, and the change runs just once,
    // under the locks.
    if (!anyMissing) return ERROR_SUCCESS;
    std::vector<std::unique_ptr<RegKey>> copies;
    std::vector<RegKey*> roots;
    for (HiveFile* hive : hives) {
        // Clones keep the trial out of the cached trees.
        copies.push_back(hive->m_Root->Clone());
        roots.push_back(copies.back().get());
    }
    bool changed = false;
    const LSTATUS status = change(roots, changed);
    unchanged = status != ERROR_SUCCESS || !changed;
    return status;
}

// The change may be called twice, on separate clones, so it must not rely on effects of its first
// call. Callers must list the hives in the same order everywhere: two processes locking them in
// opposite orders could wait for each other forever.
LSTATUS HiveFile::Modify(const std::vector<HiveFile*>& hives, const Change& change) {
    bool unchanged = false;
    if (const LSTATUS status = PreviewUnchanged(hives, change, unchanged);
        status != ERROR_SUCCESS || unchanged)
        return status;
    // Declared ahead of the work below, so every return path releases the locks.
    LockSet locks;
    for (HiveFile* hive : hives) {
        const bool everyUser = hive->m_Sharing == Sharing::EveryUser;
        const std::string folder = FolderOf(hive->m_Path);
        if (!MakeFolders(folder, everyUser ? 0755 : 0700))
            return hive->FailOn(folder, errno, ERROR_CANTWRITE, true);
        // The lock file is only locked, never written: one made by another
        // user serves through a read-only descriptor.
        const std::string lockPath = hive->m_Path + ".lock";
        // A separate file is locked because rename puts a new file at the hive's path, and a lock
        // on the old one would no longer keep others out.
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, everyUser ? 0644 : 0600);
        if (fd < 0 && errno == EACCES) fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return hive->FailOn(lockPath, errno, ERROR_CANTWRITE);
        locks.fds.push_back(fd);
        int rc;
        while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) return hive->FailOn(lockPath, errno, ERROR_CANTWRITE);
    }

    // What the files hold now, under the lock: another process may have
    // changed them since they were last read.
    std::vector<std::unique_ptr<RegKey>> copies;
    std::vector<RegKey*> roots;
    for (HiveFile* hive : hives) {
        std::string text;
        Identity identity;
        if (const LSTATUS status = hive->ReadFile(text, identity); status != ERROR_SUCCESS) return status;
        // Compares the content, so a file that was merely touched is not parsed again. Presence is
        // compared too, since an absent file and an empty one both read as "".
        const bool same = (hive->m_Loaded || hive->m_Bad) && identity.present == hive->m_Identity.present &&
                          text == hive->m_Text;
        if (!same) {
            if (const LSTATUS status = hive->Load(text, identity); status != ERROR_SUCCESS) return status;
        } else if (hive->m_Bad) {
            return ERROR_BADDB;
        } else {
            // Takes over the new times, so the next Refresh finds the cache current.
            hive->m_Identity = identity;
        }
        copies.push_back(hive->m_Root->Clone());
        roots.push_back(copies.back().get());
    }

    bool changed = false;
    // On failure or without a change, the clones are dropped and no hive file is written.
    if (const LSTATUS status = change(roots, changed); status != ERROR_SUCCESS || !changed) return status;

    std::vector<std::string> texts;
    std::vector<std::string> temporaries;
    auto discard = [&temporaries] {
        for (const auto& temporary : temporaries) unlink(temporary.c_str());
    };
    // All temporaries are written before the first rename, so a full disk at the second hive
    // leaves both hive files as they were.
    for (size_t i = 0; i < hives.size(); ++i) {
        // One flag covers all hives, so each is rewritten, even one the change left alone.
        texts.push_back(FormatRegHive(*copies[i]));
        std::string temporary;
        if (const LSTATUS status = hives[i]->WriteTemporary(texts.back(), temporary);
            status != ERROR_SUCCESS) {
            // WriteTemporary has already removed its own failed file; this removes those of the
            // earlier hives.
            discard();
            return status;
        }
        temporaries.push_back(temporary);
    }
    for (size_t i = 0; i < hives.size(); ++i) {
        HiveFile* hive = hives[i];
        if (rename(temporaries[i].c_str(), hive->m_Path.c_str()) != 0) {
            const int error = errno;
            // Temporaries before i have already become hive files, so the cleanup starts at i.
            for (size_t j = i; j < temporaries.size(); ++j) unlink(temporaries[j].c_str());
            return hive->FailOn(hive->m_Path, error, ERROR_CANTWRITE);
        }
        Identity identity;
        // Taken after the rename, as the path now leads to a different file; with the old identity
        // the next Refresh would read everything again.
        hive->StatFile(identity);
        hive->m_Identity = identity;
        hive->m_Text = std::move(texts[i]);
        // The clone becomes the cached tree and the old one is destroyed, so RegKey pointers
        // obtained before Modify are no longer valid.
        hive->m_Root = std::move(copies[i]);
        hive->m_Loaded = true;
        hive->m_Bad = false;
        hive->m_Error.clear();
    }
    return ERROR_SUCCESS;
}

}  // namespace comrt::registry
