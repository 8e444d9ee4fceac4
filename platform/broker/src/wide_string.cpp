/*
 * Copies text between UTF-16 strings and CORBA wide strings one code unit at a time, so a
 * surrogate pair stays two units.
 */
#include "broker/wide_string.h"

namespace Broker {

CORBA::WChar* NewCorbaWString(std::u16string_view text) {
  // wstring_alloc adds room for the terminator itself. The caller owns the result and frees it
  // with CORBA::wstring_free.
  CORBA::WChar* out = CORBA::wstring_alloc(static_cast<CORBA::ULong>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<CORBA::WChar>(text[i]);
  }
  out[text.size()] = 0;
  return out;
}

std::u16string FromCorbaWString(const CORBA::WChar* text) {
  std::u16string out;
  if (!text) return out;
  for (const CORBA::WChar* p = text; *p; ++p) {
    // Keeps the low 16 bits, as WChar can be wider than char16_t.
    out.push_back(static_cast<char16_t>(static_cast<unsigned long>(*p) & 0xFFFFu));
  }
  return out;
}

}  // namespace Broker
