// The code sets through which the broker marshals strings in memory (anys,
// encapsulations) before an ORB has started.
#pragma once

namespace Plxlibhelper400 {

// omniORB marshals the strings of anys and encapsulations in memory through
// process-wide code sets that ORB_init fills in; before that they are null,
// and reading or copying a wide string would fail. This gives them the values
// the broker layer configures (UTF-8 for 8-bit text, which the system keeps
// as UTF-8, and UTF-16 for wide text) when nothing set them yet; ORB_init
// sets them anew.
void EnsureAnyCodeSets();

}  // namespace Plxlibhelper400
