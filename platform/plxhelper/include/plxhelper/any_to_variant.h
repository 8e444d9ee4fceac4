// sicCORBA_AnyToVARIANT: the value of a broker any as an Automation VARIANT.
//   boolean -> VT_BOOL, octet -> VT_UI1, char -> VT_I1, short -> VT_I2,
//   unsigned short -> VT_UI2, long -> VT_I4, unsigned long -> VT_UI4,
//   long long -> VT_I8, unsigned long long -> VT_UI8, float -> VT_R4,
//   double -> VT_R8, string (UTF-8) and wstring -> VT_BSTR,
//   PLX dateTime -> VT_DATE (the date and the milliseconds in the day as given),
//   a sequence of wide strings (PLX SeqNames) -> VT_ARRAY | VT_BSTR,
//   an empty any -> VT_EMPTY.
// Any other content gives false and leaves the VARIANT untouched; on success
// the VARIANT's previous content is cleared first.
#pragma once

#include <omniORB4/CORBA.h>

#include "comrt/types.h"

namespace Plxlibhelper400 {

bool sicCORBA_AnyToVARIANT(const CORBA::Any& value, VARIANT* out);

}  // namespace Plxlibhelper400
