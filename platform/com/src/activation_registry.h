// What class activation reads from HKEY_CLASSES_ROOT.
#pragma once

#include <optional>
#include <string>

#include "comrt/types.h"

namespace comrt::activation {

// The default value of HKEY_CLASSES_ROOT\subKey as text (REG_SZ, or
// REG_EXPAND_SZ with its %VARIABLES% expanded); nothing when the key or its
// default value is missing or not text.
std::optional<std::u16string> ReadClassesDefault(const std::u16string& subKey);

// "CLSID\{...}" followed by the given tail ("\InprocServer32", ...).
std::u16string ClassKeyName(REFCLSID clsid, const char16_t* tail);

}  // namespace comrt::activation
