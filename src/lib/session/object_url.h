// The object URL lives in the utility library, where the file repository's
// commit identifiers read it too.
#pragma once

#include "kestrel/object_url.h"
