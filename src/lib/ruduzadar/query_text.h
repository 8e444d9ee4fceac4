// Pieces of query text made from caller-given texts. A property name joins a
// query only when it is identifier-shaped, so that no caller text can change
// what the query does; a quoted value has its single quotes doubled.
#pragma once

#include "kestrel/swcharstring.h"

// A letter or '_' first, then letters, digits and '_' (ASCII only).
bool IsQueryIdentifier(const Kestrel400::SWCharString& name);
// An identifier, or two joined by one '.' (a property of an inner bag).
bool IsQueryPropertyName(const Kestrel400::SWCharString& name);
// The value between single quotes, each single quote inside doubled.
Kestrel400::SWCharString QuoteQueryValue(const Kestrel400::SWCharString& value);
