// SFileSys: file-system queries on paths as the registry holds them.
// A path may use "\" or "/" between its parts; both are turned into "/".
#pragma once

#include <string>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

class SFileSys {
  public:
    // The native (UTF-8, "/"-separated) form of a path.
    static std::string NativePath(const SWCharString& path);
    // Whether something exists at the path (a dangling link does not).
    static bool exists(const SWCharString& path);
    // Whether the path names a regular file (or a link to one).
    static bool isFile(const SWCharString& path);
    static bool isDirectory(const SWCharString& path);
};

// dir with slash at its end (added when missing; an empty dir stays empty).
SWCharString AppendSlashToDir(const SWCharString& dir, char16_t slash = u'\\');
// dir and name joined by one separator ("\" unless dir already ends in "/"
// or "\"); an empty dir gives name.
SWCharString MakePath(const SWCharString& dir, const SWCharString& name);

}  // namespace Kestrel400
