// The session URI of a library session as text, whatever its length: the
// user session's SessionURI property, the service objects and the plug-in
// manager it hands out, and the re-binding of those after a reconnect all
// take it from here, so each sees the same whole URI. Trace lines show it
// with its session handle masked.
#pragma once

#include "comrt/types.h"
#include "kestrel/swcharstring.h"

class IMdrSession;

// The session's URI; empty (and an assertion) when the session gives none
// in any buffer up to a megabyte of characters.
Kestrel400::SWCharString SessionURIText(IMdrSession& session);

// A session URI out-parameter as its trace line shows it: "" for none or the
// empty text, the URI with its session handle masked as every session trace
// masks a handle (its leading digits, then asterisks), and only asterisks for
// a text that is no object URL.
Kestrel400::SWCharString TraceStringFromOutSessionURI(const BSTR* uri);
