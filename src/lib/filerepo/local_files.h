// Local files of the transfers. Paths may use "\" or "/" between their parts.
// A file that a transfer writes goes to a new file beside the target and is
// renamed into place only when all of it was written, so a failed transfer
// leaves the old file whole. The new file has the mode of the file it
// replaces (its owner and group too where the process may), or 0666 less the
// umask when there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestrel/swcharstring.h"

// A local file-system failure with its text (the errno text and the path).
class LocalFsFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    Kestrel400::SWCharString Text() const { return Kestrel400::SWCharString(what()); }
};

namespace LocalFiles {

bool IsSeparator(char16_t c);
// The part after the last separator ("" for a path that ends in one).
Kestrel400::SWCharString FileNamePart(const Kestrel400::SWCharString& path);
// The part up to and with the last separator.
Kestrel400::SWCharString DirectoryPart(const Kestrel400::SWCharString& path);
// Whether a name from a server may become one part of a local path: not
// empty, not "." or "..", without a separator or NUL, at most 255 bytes.
bool IsSafeEntryName(const Kestrel400::SWCharString& name);

bool Exists(const Kestrel400::SWCharString& path);
bool IsDir(const Kestrel400::SWCharString& path);
bool IsFile(const Kestrel400::SWCharString& path);
// Whether the path is a symbolic link (not followed).
bool IsLink(const Kestrel400::SWCharString& path);
int64_t Size(const Kestrel400::SWCharString& path);  // throws LocalFsFailure
Kestrel400::SWCharString CurrentDirectory();          // throws LocalFsFailure
// Creates every missing directory of the chain (0777 less the umask).
void MakeDirectories(const Kestrel400::SWCharString& path);  // throws LocalFsFailure

struct Entry {
    Kestrel400::SWCharString name;
    bool isDir = false;
};
// The entries of a directory without "." and ".."; a file has none.
std::vector<Entry> List(const Kestrel400::SWCharString& path);  // throws LocalFsFailure

class Reader {
  public:
    explicit Reader(const Kestrel400::SWCharString& path);  // throws LocalFsFailure
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // Up to count bytes; 0 at the end. Throws LocalFsFailure.
    std::size_t Read(void* buffer, std::size_t count);

  private:
    int m_fd;
};

class AtomicWriter {
  public:
    explicit AtomicWriter(const Kestrel400::SWCharString& target);  // throws LocalFsFailure
    ~AtomicWriter();  // a writer not committed removes its file
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    // Writes all count bytes (short writes are continued). Throws LocalFsFailure.
    void Write(const void* data, std::size_t count);
    // Renames the new file into place. Throws LocalFsFailure.
    void Commit();

  private:
    std::string m_target;
    std::string m_temp;
    int m_fd;
};

}  // namespace LocalFiles
