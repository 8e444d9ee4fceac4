#include "plxhelper/any_to_variant.h"

#include <string>

#include "broker/wide_string.h"
#include "comrt/bstr.h"
#include "comrt/safearray.h"
#include "comrt/variant.h"
#include "kestrel/swcharstring.h"
#include "names.h"

namespace Plxlibhelper400 {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(long y, long m, long d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool DateOf(const PLX::dateTime& t, DATE& out) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.msInDay < 0 || t.msInDay >= 86400000)
        return false;
    // DATE counts days from 1899-12-30, which is 25569 days before 1970-01-01.
    const double days = static_cast<double>(DaysFromCivil(t.year, t.month, t.day) + 25569);
    const double fraction = static_cast<double>(t.msInDay) / 86400000.0;
    // Before 1899-12-30 the fraction counts away from zero, as DATE does.
    out = days >= 0 ? days + fraction : days - fraction;
    return true;
}

BSTR NewBstr(const Kestrel400::SWCharString& text) {
    return SysAllocStringLen(text.c_str(), static_cast<UINT>(text.length()));
}

// The value into v (empty before); false when it is none of the kinds the
// header lists.
bool Convert(const CORBA::Any& value, VARIANT& v) {
    CORBA::TypeCode_var type = value.type();
    CORBA::Boolean b;
    CORBA::Octet o;
    CORBA::Char c;
    CORBA::Short s;
    CORBA::UShort us;
    CORBA::Long l;
    CORBA::ULong ul;
    CORBA::LongLong ll;
    CORBA::ULongLong ull;
    CORBA::Float f;
    CORBA::Double d;
    const char* narrow = nullptr;
    const CORBA::WChar* wide = nullptr;
    const PLX::dateTime* when = nullptr;
    const PLX::SeqNames* names = nullptr;
    if (type->kind() == CORBA::tk_null || type->kind() == CORBA::tk_void) {
        v.vt = VT_EMPTY;
    } else if (value >>= CORBA::Any::to_boolean(b)) {
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (value >>= CORBA::Any::to_octet(o)) {
        v.vt = VT_UI1;
        v.bVal = o;
    } else if (value >>= CORBA::Any::to_char(c)) {
        v.vt = VT_I1;
        v.cVal = static_cast<CHAR>(c);
    } else if (value >>= s) {
        v.vt = VT_I2;
        v.iVal = s;
    } else if (value >>= us) {
        v.vt = VT_UI2;
        v.uiVal = us;
    } else if (value >>= l) {
        v.vt = VT_I4;
        v.lVal = l;
    } else if (value >>= ul) {
        v.vt = VT_UI4;
        v.ulVal = ul;
    } else if (value >>= ll) {
        v.vt = VT_I8;
        v.llVal = ll;
    } else if (value >>= ull) {
        v.vt = VT_UI8;
        v.ullVal = ull;
    } else if (value >>= f) {
        v.vt = VT_R4;
        v.fltVal = f;
    } else if (value >>= d) {
        v.vt = VT_R8;
        v.dblVal = d;
    } else if (value >>= narrow) {
        v.vt = VT_BSTR;
        v.bstrVal = NewBstr(Kestrel400::SWCharString(narrow ? narrow : ""));
        if (!v.bstrVal) return false;
    } else if (value >>= wide) {
        v.vt = VT_BSTR;
        v.bstrVal = NewBstr(Kestrel400::SWCharString(Broker::FromCorbaWString(wide)));
        if (!v.bstrVal) return false;
    } else if (value >>= when) {
        DATE date = 0;
        if (!when || !DateOf(*when, date)) return false;
        v.vt = VT_DATE;
        v.date = date;
    } else if (value >>= names) {
        if (!names) return false;
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, names->length());
        if (!array) return false;
        for (CORBA::ULong i = 0; i < names->length(); ++i) {
            BSTR item = NewBstr(Kestrel400::SWCharString(Broker::FromCorbaWString((*names)[i].in())));
            LONG index = static_cast<LONG>(i);
            const HRESULT hr = SafeArrayPutElement(array, &index, item);
            SysFreeString(item);
            if (FAILED(hr)) {
                SafeArrayDestroy(array);
                return false;
            }
        }
        v.vt = VT_ARRAY | VT_BSTR;
        v.parray = array;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool sicCORBA_AnyToVARIANT(const CORBA::Any& value, VARIANT* out) {
    if (!out) return false;
    VARIANT v;
    VariantInit(&v);
    try {
        if (!Convert(value, v)) {
            VariantClear(&v);
            return false;
        }
    } catch (const CORBA::Exception&) {
        // A value the broker cannot read (a server's string without its
        // terminating zero, say) is refused like any other.
        VariantClear(&v);
        return false;
    }
    VariantClear(out);
    *out = v;
    return true;
}

}  // namespace Plxlibhelper400
