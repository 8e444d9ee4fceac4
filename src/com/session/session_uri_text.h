// The session URI of a library session as text, whatever its length: the
// user session's SessionURI property, the service objects and the plug-in
// manager it hands out, and the re-binding of those after a reconnect all
// take it from here, so each sees the same whole URI.
#pragma once

#include "kestrel/swcharstring.h"

class IMdrSession;

// The session's URI; empty (and an assertion) when the session gives none
// in any buffer up to a megabyte of characters.
Kestrel400::SWCharString SessionURIText(IMdrSession& session);
