// Conversions of C strings to the library's wide string.
#include "string_conversion.h"

// Turns C strings into wide strings without reporting failure: narrow text that copyFrom rejects
// becomes "?", and a null wide pointer yields an empty string.
Kestrel400::SWCharString ConvertAnsiToSWCharString(const char* text) {
    Kestrel400::SWCharString result;
    if (!result.copyFrom(text)) result = Kestrel400::SWCharString(u"?");
    return result;
}

Kestrel400::SWCharString AnsiToSWCharString(const char* text) { return ConvertAnsiToSWCharString(text); }

Kestrel400::SWCharString WideToSWCharString(const OLECHAR* text) {
    return text ? Kestrel400::SWCharString(text) : Kestrel400::SWCharString();
}
