/*
 * Wraps the POSIX file calls that transfers need. Paths are turned into native form before they
 * reach the system, and a failing call ends in Fail, which turns errno into a LocalFsFailure.
 * Reader hands out a file piece by piece. AtomicWriter spreads one replacement over its lifetime:
 * the constructor creates a hidden file beside the target, Write fills it, Commit closes and
 * renames it, and the destructor removes whatever was not committed.
 */
#include "filerepo/local_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "filerepo/random_text.h"
#include "kestrel/sfilesys.h"

using Kestrel400::SWCharString;

namespace LocalFiles {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

std::string Native(const SWCharString& path) { return Kestrel400::SFileSys::NativePath(path); }

// The reason in the text comes from errno at the time of the call. Code that finds a problem
// without a failing system call therefore sets errno first, as MakeDirectories does with ENOTDIR.
[[noreturn]] void Fail(const char* what, const std::string& path) {
    throw LocalFsFailure(std::string(what) + " " + path + ": " + std::strerror(errno));
}

}  // namespace

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// i stands one past the character tested, so the unsigned counter can run down to 0 without
// wrapping. For "a\b.txt" the separator at index 1 is met with i = 2, and substr(2) gives "b.txt".
SWCharString FileNamePart(const SWCharString& path) {
    for (std::size_t i = path.length(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return path.substr(i);
    }
    return path;
}

// Same scan as FileNamePart, so the two results joined give the path again: "a\b.txt" splits into
// "a\" and "b.txt". Without a separator this part is empty.
SWCharString DirectoryPart(const SWCharString& path) {
    for (std::size_t i = path.length(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return path.left(i);
    }
    return SWCharString();
}

bool IsSafeEntryName(const SWCharString& name) {
    if (name.isEmpty() || name == SWCharString(u".") || name == SWCharString(u"..")) return false;
    for (char16_t c : name) {
        if (IsSeparator(c) || c == 0) return false;
    }
    // The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and are
    // refused.
    return name.toUTF8().size() <= 255;
}

bool Exists(const SWCharString& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still exists here.
    return !path.isEmpty() && ::lstat(Native(path).c_str(), &st) == 0;
}
bool IsDir(const SWCharString& path) { return Kestrel400::SFileSys::isDirectory(path); }
bool IsFile(const SWCharString& path) { return Kestrel400::SFileSys::isFile(path); }
bool IsLink(const SWCharString& path) {
    struct stat st;
    // With a trailing slash lstat would follow the link and report the directory behind it, so
    // "link/" is cut to "link" first. The size test keeps the root "/" from becoming empty.
    std::string native = Native(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t Size(const SWCharString& path) {
    struct stat st;
    const std::string native = Native(path);
    // stat follows links, so a link gives the size of the file it points to.
    if (::stat(native.c_str(), &st) != 0) Fail("cannot read the size of", native);
    return static_cast<int64_t>(st.st_size);
}

SWCharString CurrentDirectory() {
    // Given a null buffer and size 0, getcwd allocates the text with malloc, hence free as the
    // deleter.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) Fail("cannot read the current directory", "");
    return SWCharString(cwd.get());
}

void MakeDirectories(const SWCharString& path) {
    const std::string native = Native(path);
    std::string prefix;
    std::size_t pos = 0;
    // Each round handles a prefix that is one part longer. "/a/b" gives "" (skipped, the root),
    // then "/a", then "/a/b"; after the last part pos is one past the size and the loop ends.
    while (pos <= native.size()) {
        std::size_t slash = native.find('/', pos);
        if (slash == std::string::npos) slash = native.size();
        prefix = native.substr(0, slash);
        pos = slash + 1;
        if (prefix.empty()) continue;
        // EEXIST is no failure: the directory may be there already, or another process may have
        // made it a moment ago. The stat below then makes sure that the name is a directory and
        // not a file.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) Fail("cannot create the directory", prefix);
        struct stat st;
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            // stat succeeds on a regular file and then leaves no errno of its own, so the reason
            // is set by hand.
            errno = ENOTDIR;
            Fail("cannot create the directory", prefix);
        }
    }
}

std::vector<Entry> List(const SWCharString& path) {
    std::vector<Entry> entries;
    const std::string native = Native(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) Fail("cannot list", native);
    if (!S_ISDIR(st.st_mode)) return entries;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(native.c_str()));
    if (!dir) Fail("cannot list", native);
    std::string base = native;
    if (base.empty() || base.back() != '/') base += '/';
    errno = 0;
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat entry;
        // stat follows links, so a link to a directory is listed as a directory.
        const bool isDir = ::stat((base + name).c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
        entries.push_back({SWCharString(name), isDir});
    }
    if (errno != 0) Fail("cannot list", native);
    return entries;
}

Reader::Reader(const SWCharString& path) : m_fd(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC)) {
    if (m_fd < 0) Fail("cannot open", Native(path));
}

Reader::~Reader() { ::close(m_fd); }

// Only a read interrupted by a signal is repeated. A result shorter than count is not yet the end
// of the file; callers go on until they get 0.
std::size_t Reader::Read(void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) Fail("cannot read", "");
    }
}

namespace {

// Gives a file that is to replace an existing regular file that file's
// permission bits and, where the process may, its owner and group. Bits of a
// group the file could not be given are dropped, so no one reads the new
// file who could not read the old one. Set-id bits are never copied.
// False when the mode cannot be set.
bool TakeOverMode(int fd, const std::string& existing) {
    struct stat old;
    if (::stat(existing.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return true;  // a new file: the umask's mode
    mode_t mode = old.st_mode & 0777;
    // Changing the owner usually needs privilege, and a refused call changes nothing. The second
    // try leaves the owner alone (-1) and asks for the group only, which a process may set to one
    // it belongs to.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    struct stat now;
    // The group is read back rather than inferred from the calls above. If it differs, an old mode
    // of 0640 becomes 0600.
    if (::fstat(fd, &now) != 0 || now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(0070);
    return ::fchmod(fd, mode) == 0;
}

}  // namespace

// The new file lies in the target's own directory because rename cannot cross file systems. For
// "/d/a.txt" it is "/d/.a.txt.part-" and 12 hexadecimal digits. O_EXCL refuses a name already
// taken; only that case draws another name, up to 16 times, while other errors end the loop at
// once.
AtomicWriter::AtomicWriter(const SWCharString& target) : m_target(Native(target)), m_fd(-1) {
    const std::size_t slash = m_target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        try {
            m_temp = dir + "." + name + ".part-" + RandomHex(6);
        } catch (const std::runtime_error&) {
            // RandomHex reports by exception, so errno is given a value for the Fail below.
            errno = EAGAIN;
            break;
        }
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) Fail("cannot create a file beside", m_target);
    // before any byte is written, so the content is never more readable than the old file
    if (!TakeOverMode(m_fd, m_target)) {
        // The destructor does not run when a constructor throws, so the file is closed and removed
        // here. Both calls may change errno, which is why it is saved for the message.
        const int error = errno;
        ::close(m_fd);
        ::unlink(m_temp.c_str());
        errno = error;
        Fail("cannot set the mode of a file beside", m_target);
    }
}

// m_fd is -1 once Commit has taken the descriptor, and m_temp is empty once the rename succeeded,
// so after a commit nothing is left to do here.
AtomicWriter::~AtomicWriter() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

void AtomicWriter::Write(const void* data, std::size_t count) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", m_target);
        }
        // A write that takes nothing would repeat this loop forever, so it is turned into an I/O
        // error.
        if (n == 0) {
            errno = EIO;
            Fail("cannot write", m_target);
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

// Call once, after the last Write: the descriptor is gone afterwards.
void AtomicWriter::Commit() {
    const int fd = m_fd;
    // Cleared before the close, so the destructor cannot close the same number again, even when
    // close fails.
    m_fd = -1;
    if (::close(fd) != 0) Fail("cannot write", m_target);
    // rename swaps the name in one step: whoever opens the target gets the old file or the new
    // one. m_temp is cleared only afterwards, so a failed rename still leaves the destructor a
    // file to remove.
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) Fail("cannot replace", m_target);
    m_temp.clear();
}

}  // namespace LocalFiles
