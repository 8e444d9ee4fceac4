// A hive kept in a file: read when first needed and again whenever the file
// changed (another process wrote it); changed under an advisory lock on a
// lock file beside it, re-reading the file under the lock, then writing a
// temporary file and renaming it into place, so that concurrent processes
// lose no update and a reader always sees a whole file. A file that cannot
// be parsed makes every call on the hive fail (ERROR_BADDB) and is never
// written over. The file, its folder and its lock file are made only by a
// change that changes something. Why a hive cannot be used is said once per
// process on standard error.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comrt/registry.h"
#include "registry_hive.h"

namespace comrt::registry {

class HiveFile {
  public:
    // Who may read what a change creates: the machine's hive is readable by
    // every user, the user's by its owner alone.
    enum class Sharing { EveryUser, OwnerOnly };

    // rootName: "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER"; path: the file.
    HiveFile(std::u16string rootName, std::string path, Sharing sharing = Sharing::OwnerOnly);
    HiveFile(const HiveFile&) = delete;
    HiveFile& operator=(const HiveFile&) = delete;

    const std::u16string& RootName() const { return m_RootName; }
    const std::string& Path() const { return m_Path; }
    // Why the hive is unusable: "<file>, line <n>: <reason>", or an I/O fault.
    const std::string& Error() const { return m_Error; }

    // Brings the tree up to date with the file; ERROR_SUCCESS, ERROR_BADDB
    // (unparsable) or the error of reading it.
    LSTATUS Refresh();
    // The tree as last read; valid after a successful Refresh.
    const RegKey& Root() const { return *m_Root; }

    // Changes the hive as it stands in the file: `change` gets a copy of the
    // tree and says whether it changed it; a changed tree is written back.
    // Nothing is written when `change` fails or changes nothing.
    using Change = std::function<LSTATUS(std::vector<RegKey*>& roots, bool& changed)>;
    static LSTATUS Modify(const std::vector<HiveFile*>& hives, const Change& change);

    // Forgets what was read.
    void Drop();

    // Whether this process may change the hive: the file, or for a hive not
    // made yet the nearest existing folder on its path, is writable.
    bool Writable() const;

  private:
    struct Identity {
        bool present = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        long long ctimeNs = 0;
        bool operator==(const Identity&) const = default;
    };

    LSTATUS Load(const std::string& text, const Identity& identity);
    LSTATUS ReadFile(std::string& text, Identity& identity);
    LSTATUS StatFile(Identity& identity);
    LSTATUS WriteTemporary(const std::string& text, std::string& temporary);
    LSTATUS Fail(LSTATUS status, std::string message);
    // Fails with the system's reason for path (the hive, its lock or
    // temporary file, or a folder on the way) and reports it.
    LSTATUS FailOn(const std::string& path, int error, LSTATUS otherwise, bool isFolder = false);
    static LSTATUS PreviewUnchanged(const std::vector<HiveFile*>& hives, const Change& change,
                                    bool& unchanged);

    std::u16string m_RootName;
    std::string m_Path;
    Sharing m_Sharing;
    bool m_Loaded = false;  // m_Root reflects m_Identity
    bool m_Bad = false;     // the file as of m_Identity cannot be used
    Identity m_Identity;
    std::string m_Text;  // the file's text as last read or written
    std::unique_ptr<RegKey> m_Root;
    std::string m_Error;
};

}  // namespace comrt::registry
