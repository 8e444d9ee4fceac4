// Wide strings between UTF-16 (the system's strings and BSTRs) and omniORB's
// CORBA::WChar strings, whose wchar_t is 4 bytes wide on this platform. The
// wire carries UTF-16, so each UTF-16 code unit travels in one wchar_t: this
// round-trips every string, surrogate pairs included, without decoding.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>
#include <string_view>

namespace Broker {

// A new omniORB wide string holding the code units; the caller owns it
// (CORBA::wstring_free, or a CORBA::WString_var).
CORBA::WChar* NewCorbaWString(std::u16string_view text);
inline CORBA::WChar* NewCorbaWString(const char16_t* text) {
  return NewCorbaWString(text ? std::u16string_view(text) : std::u16string_view());
}

// The code units of an omniORB wide string; null gives the empty string.
// Values above 0xFFFF (which no UTF-16 peer sends) are cut to their low
// 16 bits.
std::u16string FromCorbaWString(const CORBA::WChar* text);

}  // namespace Broker
