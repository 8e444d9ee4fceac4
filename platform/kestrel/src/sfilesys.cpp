// File-system queries.
#include "kestrel/sfilesys.h"

#include <sys/stat.h>

namespace Kestrel400 {

// Replacing byte by byte works in UTF-8 because no byte of a multi-byte character equals a
// backslash.
std::string SFileSys::NativePath(const SWCharString& path) {
    std::string native = path.toUTF8();
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

namespace {
bool Stat(const SWCharString& path, struct stat& st) {
    if (path.isEmpty()) return false;
    // Follows symbolic links, so a dangling link counts as missing. Any other failure, such as a
    // directory that may not be searched, reads as missing too.
    return ::stat(SFileSys::NativePath(path).c_str(), &st) == 0;
}
}  // namespace

bool SFileSys::exists(const SWCharString& path) {
    struct stat st;
    return Stat(path, st);
}

bool SFileSys::isFile(const SWCharString& path) {
    struct stat st;
    return Stat(path, st) && S_ISREG(st.st_mode);
}

bool SFileSys::isDirectory(const SWCharString& path) {
    struct stat st;
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

SWCharString AppendSlashToDir(const SWCharString& dir, char16_t slash) {
    if (dir.isEmpty()) return dir;
    const char16_t last = dir[dir.length() - 1];
    if (last == u'\\' || last == u'/') return dir;
    return dir + slash;
}

SWCharString MakePath(const SWCharString& dir, const SWCharString& name) {
    // Returns the name alone; a separator in front of it would turn a relative name into a rooted
    // one.
    if (dir.isEmpty()) return name;
    return AppendSlashToDir(dir, u'\\') + name;
}

}  // namespace Kestrel400
