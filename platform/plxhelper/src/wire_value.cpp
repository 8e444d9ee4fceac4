/*
 * Implements a value that holds one of several kinds of data in m_v, and the date conversions that
 * go with it. Calendar fields become a day count through DaysFromCivil, are shifted by kOleEpoch
 * and get the time of day as a fraction; FromOleDate goes the other way through CivilFromDays. The
 * value functions switch on kind() and then read the accessor that matches it. Equals and
 * CompareWireValues never convert between kinds.
 */
#include "plxhelper/wire_value.h"

#include <cmath>

#include "any_codec.h"
#include "plxhelper/wire_object.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

namespace Plxlibhelper400 {
namespace {

constexpr int32_t kMsPerDay = 86400000;

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end of a year and January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1 and year of era 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here; 1 May gives (153 * 2 + 2) / 5 = 61, the 31 days of March plus the 30
    // of April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365, so the last day of a leap year does not
    // spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

unsigned DaysInMonth(int64_t y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Works out to -25569, so OLE day 25569 is 1970-01-01.
const int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

PLX_dateTime CWireDateTime::ToWire() const {
    PLX_dateTime dt;
    dt.year = year;
    dt.month = month;
    dt.day = day;
    dt.msInDay = msInDay;
    return dt;
}

bool CWireDateTime::ToOleDate(DATE& out) const {
    // The month is checked before DaysInMonth uses it as a table index. On failure out is left
    // untouched.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, month) ||
        msInDay < 0 || msInDay >= kMsPerDay)
        return false;
    const int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch;
    const double frac = static_cast<double>(msInDay) / kMsPerDay;
    // Before the epoch the time of day is subtracted, since an OLE date carries it as a magnitude:
    // 1899-12-29 06:00 is day -1 with fraction 0.25, stored as -1.25.
    out = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
    return true;
}

bool CWireDateTime::FromOleDate(DATE value, CWireDateTime& out) {
    // The bounds are the day numbers of 0100-01-01 and 10000-01-01, the upper one excluded. NaN
    // makes both comparisons false, so it needs the finite test.
    if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0) return false;
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    int64_t ms = static_cast<int64_t>(std::llround(frac * kMsPerDay));
    if (ms >= kMsPerDay) {  // rounding reached midnight of the next day
        ms -= kMsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(static_cast<int64_t>(whole) + kOleEpoch, y, m, d);
    out.year = static_cast<int16_t>(y);
    out.month = static_cast<int16_t>(m);
    out.day = static_cast<int16_t>(d);
    out.msInDay = static_cast<int32_t>(ms);
    return true;
}

CWireValue::CWireValue() = default;
CWireValue::CWireValue(const SWCharString& s) : m_v(s) {}
CWireValue::CWireValue(SWCharString&& s) noexcept : m_v(std::move(s)) {}
// Without this overload a string pointer would convert to bool and select that constructor.
CWireValue::CWireValue(const char16_t* s) : m_v(SWCharString(s)) {}
CWireValue::CWireValue(int32_t l) : m_v(l) {}
CWireValue::CWireValue(bool b) : m_v(b) {}
CWireValue::CWireValue(const CWireDateTime& dt) : m_v(dt) {}
CWireValue::CWireValue(const CORBA::Any& any) : m_v(std::make_shared<const CORBA::Any>(any)) {}
// A null bag leaves m_v at its default, so Equals and CompareWireValues can dereference bag()
// without a null check.
CWireValue::CWireValue(const CSmartRefCountPtr<CPropWireObject>& bag) {
    if (bag) m_v = bag;
}
CWireValue::CWireValue(const CWireValue&) = default;
CWireValue::CWireValue(CWireValue&&) noexcept = default;
CWireValue& CWireValue::operator=(const CWireValue&) = default;
CWireValue& CWireValue::operator=(CWireValue&&) noexcept = default;
CWireValue::~CWireValue() = default;

unsigned int CWireValue::GetType() const {
    switch (kind()) {
        case EWirePropKind::String:
            return CORBA::tk_wstring;
        case EWirePropKind::Long:
            return CORBA::tk_long;
        case EWirePropKind::Bool:
            return CORBA::tk_boolean;
        case EWirePropKind::DateTime:
            return CORBA::tk_struct;
        case EWirePropKind::Bag:
            return CORBA::tk_sequence;
        case EWirePropKind::Any: {
            // Reports the type inside the Any, so an Any holding a long answers tk_long just as a
            // Long does.
            CORBA::TypeCode_var tc = any()->type();
            return static_cast<unsigned int>(tc->kind());
        }
        case EWirePropKind::None:
            break;
    }
    return CORBA::tk_null;
}

bool CWireValue::Equals(const CWireValue& other) const {
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case EWirePropKind::None:
            return true;
        case EWirePropKind::String:
            return *string() == *other.string();
        case EWirePropKind::Long:
            return *longValue() == *other.longValue();
        case EWirePropKind::Bool:
            return *boolValue() == *other.boolValue();
        case EWirePropKind::DateTime:
            return *dateTime() == *other.dateTime();
        case EWirePropKind::Any:
            // Two Anys are equal when their encoded forms are equal.
            return EncodeAny(*any()) == EncodeAny(*other.any());
        case EWirePropKind::Bag:
            return bag()->Equals(*other.bag());
    }
    return false;
}

int CompareWireValues(const CWireValue& a, const CWireValue& b) {
    // Kinds are ordered by their enumerator values, so renumbering EWirePropKind changes the sort
    // order.
    if (a.kind() != b.kind()) return static_cast<int>(a.kind()) < static_cast<int>(b.kind()) ? -1 : 1;
    auto sign = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (a.kind()) {
        case EWirePropKind::None:
            return 0;
        case EWirePropKind::String:
            return a.string()->compare(*b.string());
        case EWirePropKind::Long:
            return sign(*a.longValue(), *b.longValue());
        case EWirePropKind::Bool:
            return sign(*a.boolValue(), *b.boolValue());
        case EWirePropKind::DateTime:
            return sign(*a.dateTime(), *b.dateTime());
        case EWirePropKind::Any: {
            const auto x = EncodeAny(*a.any()), y = EncodeAny(*b.any());
            return sign(x, y);
        }
        case EWirePropKind::Bag:
            // Bags are ordered by their URL text, whereas Equals asks the bag itself.
            return sign(a.bag()->MakeURLW().str(), b.bag()->MakeURLW().str());
    }
    return 0;
}

}  // namespace Plxlibhelper400
