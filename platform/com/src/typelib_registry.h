// Registry helpers of type-library loading and registration.
#pragma once

#include <string>

#include "comrt/registry.h"
#include "comrt/types.h"

namespace comrt_tlb {

std::u16string GuidText(REFGUID guid);         // "{XXXXXXXX-...}"
std::u16string HexText(ULONG value);           // lower-case hex, as version and locale keys are written
std::u16string VersionText(WORD major, WORD minor);
// The default or a named REG_SZ value of a key; false when missing.
bool ReadString(HKEY root, const std::u16string& key, const OLECHAR* name, std::u16string* out);
LSTATUS WriteString(HKEY root, const std::u16string& key, const OLECHAR* name, const std::u16string& value);

}  // namespace comrt_tlb
