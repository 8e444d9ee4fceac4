// What the VARIANT and SAFEARRAY code share inside the runtime.
#pragma once

#include "comrt/types.h"

namespace comrt::automation {

// Whether vt may be held by a VARIANT (with VT_BYREF / VT_ARRAY as allowed).
bool IsValidVariantType(VARTYPE vt);

// Bytes of one value of a base type as a SAFEARRAY element or the target of a
// VT_BYREF pointer; 0 for a type that cannot be stored that way.
ULONG ValueSize(VARTYPE baseType);

// A shallow, non-owning view of what a VARIANT holds: VT_BYREF is followed
// (for VT_BYREF|VT_VARIANT to the VARIANT referred to, which must not itself be
// VT_BYREF|VT_VARIANT), so the view never has VT_BYREF set. The view borrows
// strings, interfaces and arrays from the original: never clear it.
HRESULT DereferenceView(const VARIANT& source, VARIANT& view);

// A copy of a BSTR with the same byte length; a null BSTR stays null.
// Returns false when memory runs out.
bool CopyBstr(BSTR source, BSTR& copy);

}  // namespace comrt::automation
