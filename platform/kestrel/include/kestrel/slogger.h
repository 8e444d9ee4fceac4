// SLogger: the library's logger. This is its process-wide start and stop and
// the sink every line goes through; trace levels and the per-file switches
// build on it. Lines are UTF-8 text without a line end. The default sink
// writes each line to standard error.
#pragma once

#include <functional>
#include <string>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

class SLogger {
  public:
    typedef std::function<void(int level, const std::string& line)> Sink;

    // Counted: every Initialize is matched by a Terminate.
    static void Initialize();
    static void Terminate();
    static bool IsInitialized();

    // Replaces the sink (an empty one restores the default); answers the previous one.
    static Sink SetSink(Sink sink);
    static void Write(int level, const SWCharString& line);
    static void Write(int level, const char* utf8Line);
};

}  // namespace Kestrel400
