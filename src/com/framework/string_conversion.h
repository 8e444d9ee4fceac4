// Narrow and wide C strings to the utility library's wide string, as the
// framework's raise, assertion and trace sites use them.
#pragma once

#include "comrt/types.h"
#include "kestrel/swcharstring.h"

// Narrow (UTF-8) text; text that cannot be converted gives "?". Null gives "".
Kestrel400::SWCharString ConvertAnsiToSWCharString(const char* text);
// The same, the form used for narrow source-file names and message texts.
Kestrel400::SWCharString AnsiToSWCharString(const char* text);
// A wide C string or a BSTR (up to its first NUL); null gives "".
Kestrel400::SWCharString WideToSWCharString(const OLECHAR* text);
