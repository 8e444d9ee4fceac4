// VariantChangeType(Ex): coercion between the VARIANT types the runtime knows.
// Text is locale-neutral: decimal numbers with '.' as the decimal point, and
// dates as "YYYY-MM-DD", "hh:mm:ss" or both. Rounding to an integer (or to
// currency's four decimals) is half to even. Objects are coerced through their
// default value (DISPID_VALUE).
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "comrt/bstr.h"
#include "comrt/interfaces.h"
#include "comrt/variant.h"
#include "variant_internal.h"

namespace {

using Int128 = __int128;

// Converts a VARIANT from one type to another. The entry point checks both types, resolves a
// reference into a borrowed view and has the value coerced into a separate result, which replaces
// the destination only after everything succeeded. Most conversions between plain values pass
// through Number, an intermediate form that keeps integers, currency and decimal text exact until
// the target's range and rounding are applied. Text sources are parsed into that form or into a
// date, while objects are asked for their default value, which is coerced in turn.
constexpr int kMaxObjectDepth = 4;
constexpr LONGLONG kCurrencyScale = 10000;
constexpr double kMinDate = -657434.0;           // 100-01-01
constexpr double kMaxDateExclusive = 2958466.0;  // 10000-01-01
constexpr int64_t kDateEpochFromCivil = -25569;  // 1899-12-30 in days since 1970-01-01

// ---- Numbers ---------------------------------------------------------------

// A number read from a VARIANT or a text.
struct Number {
    // Tells which of the fields below hold the value. Text serves parsed strings and DECIMALs
    // alike, so their digits are not squeezed through a double.
    enum class Kind { Integer, Real, Currency, Text } kind = Kind::Integer;
    Int128 integer = 0;     // Integer
    double real = 0;        // Real
    LONGLONG currency = 0;  // Currency: scaled by 10,000
    bool fromBool = false;  // Integer from VT_BOOL: wraps into unsigned types
    // Text: the value is digits (no leading zeros) times 10^exponent.
    bool negative = false;
    // Empty means zero. Trailing zeros are moved into the exponent as well, so "1200" is held as
    // "12" with exponent 2, and "0.05" as "5" with exponent -2.
    std::string digits;
    long exponent = 0;
    std::string ascii;  // the text as read, for floating-point parsing
};

// The floor makes the fraction non-negative for negative input too: 2.5 gives 2, 3.5 gives 4, and
// -2.5 has floor -3, which is odd, so it gives -2.
double RoundHalfEven(double x) {
    const double down = std::floor(x);
    const double fraction = x - down;
    if (fraction > 0.5) return down + 1;
    if (fraction < 0.5) return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

// Zero or a negative n gives 1. An Int128 holds powers up to 10^38, and callers have to stay below
// that.
Int128 Pow10(int n) {
    Int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The integer nearest to value * 10^scale, ties to even; nullopt when it is
// far beyond any 64-bit range.
std::optional<Int128> ScaledInteger(const Number& n, int scale) {
    // Far above any 64-bit value yet well inside Int128, so the cast below is defined and the
    // caller's range check settles the rest.
    constexpr double kLimit = 1e30;
    switch (n.kind) {
        case Number::Kind::Integer:
            return n.integer * Pow10(scale);
        case Number::Kind::Real: {
            const double scaled = n.real * static_cast<double>(Pow10(scale));
            if (!(std::fabs(scaled) < kLimit)) return std::nullopt;  // NaN included
            return static_cast<Int128>(RoundHalfEven(scaled));
        }
        case Number::Kind::Currency: {
            if (scale >= 4) return static_cast<Int128>(n.currency) * Pow10(scale - 4);
            // Division truncates toward zero, so the remainder is rounded by its magnitude and the
            // sign is added back. For scale 0, 25000 (2.5) leaves quotient 2 and a tie, which
            // stays 2; -35000 (-3.5) goes from -3 to -4.
            const Int128 divisor = Pow10(4 - scale);
            Int128 quotient = n.currency / divisor;
            const Int128 remainder = n.currency % divisor;
            const Int128 twice = 2 * (remainder < 0 ? -remainder : remainder);
            const int sign = n.currency < 0 ? -1 : 1;
            if (twice > divisor || (twice == divisor && quotient % 2 != 0)) quotient += sign;
            return quotient;
        }
        case Number::Kind::Text: {
            const long exponent = n.exponent + scale;
            const long length = static_cast<long>(n.digits.size());
            if (length == 0) return Int128(0);
            // The digits before the decimal point would exceed 30, which no caller's range could
            // take; the limit also keeps the sum and Pow10 below from overflowing.
            if (length + exponent > 30) return std::nullopt;
            Int128 value = 0;
            // How many of the digits lie before the decimal point. "25" with exponent -1 gives 1:
            // value becomes 2 and the digit 5 is the fraction. A negative count means there are
            // zeros right after the point, as in 0.05.
            const long integerDigits = exponent >= 0 ? length : length + exponent;
            for (long i = 0; i < integerDigits; ++i) value = value * 10 + (n.digits[i] - '0');
            if (exponent > 0) value *= Pow10(static_cast<int>(exponent));
            if (exponent < 0 && integerDigits >= 0) {
                // Round on the fraction's digits; a fraction below 0.1 never rounds up.
                const int leading = n.digits[integerDigits] - '0';
                bool rest = false;
                for (long i = integerDigits + 1; i < length; ++i) rest = rest || n.digits[i] != '0';
                // A tie goes to the even neighbour, and any nonzero digit after the 5 breaks the
                // tie: 2.5 gives 2, while 2.51 and 3.5 give 3 and 4.
                if (leading > 5 || (leading == 5 && (rest || value % 2 != 0))) value += 1;
            }
            return n.negative ? -value : value;
        }
    }
    return std::nullopt;
}

// Gives nullopt only for text whose magnitude is too large for a double, which callers report as
// an overflow.
std::optional<double> RealOf(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Integer:
            return static_cast<double>(n.integer);
        case Number::Kind::Real:
            return n.real;
        case Number::Kind::Currency:
            return static_cast<double>(n.currency) / kCurrencyScale;
        case Number::Kind::Text: {
            double value = 0;
            const auto result = std::from_chars(n.ascii.data(), n.ascii.data() + n.ascii.size(), value);
            // from_chars reports the same error for too large and too small. The decimal point's
            // position tells them apart: "1e-400" has 1 + -400 < 0 and becomes zero, while "1e400"
            // fails.
            if (result.ec == std::errc::result_out_of_range &&
                static_cast<long>(n.digits.size()) + n.exponent < 0)
                return n.negative ? -0.0 : 0.0;  // too small for a double, not too large
            if (result.ec != std::errc()) return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

// Compares without rounding, so 0.1 is not zero. For text, empty digits are enough, because
// neither leading nor trailing zeros are stored.
bool IsZero(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Integer:
            return n.integer == 0;
        case Number::Kind::Real:
            return n.real == 0;
        case Number::Kind::Currency:
            return n.currency == 0;
        case Number::Kind::Text:
            return n.digits.empty();
    }
    return true;
}

// ---- Text ------------------------------------------------------------------

std::u16string_view TextOf(BSTR bstr) { return {bstr == nullptr ? u"" : bstr, SysStringLen(bstr)}; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// [sign] digits [. digits] [(e|E) [sign] digits], with surrounding blanks.
std::optional<Number> ParseNumber(std::u16string_view text) {
    text = Trim(text);
    Number n;
    n.kind = Number::Kind::Text;
    size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) n.negative = text[i++] == u'-';
    bool anyDigit = false;
    bool inFraction = false;
    long fractionDigits = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            // Leading zeros are skipped here but still counted as fraction digits below, so "0.05"
            // stores "5" with two fraction digits.
            if (!(n.digits.empty() && c == u'0')) n.digits.push_back(static_cast<char>(c));
            if (inFraction) ++fractionDigits;
        } else if (c == u'.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    // Refuses a lone sign or point, while "5." and ".5" pass.
    if (!anyDigit) return std::nullopt;
    long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negativeExponent = text[i++] == u'-';
        if (i == text.size()) return std::nullopt;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - u'0');
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    // Leading zeros of the fraction were dropped with the integer's ones; keep
    // the scale right by counting the fraction's digits against what is left.
    n.exponent = exponent - fractionDigits;
    while (!n.digits.empty() && n.digits.back() == '0') {
        n.digits.pop_back();
        ++n.exponent;
    }
    // The narrowing loses nothing, since the grammar has admitted only ASCII characters by now.
    for (char16_t c : text) n.ascii.push_back(static_cast<char>(c));
    // from_chars takes neither blanks nor a '+' sign.
    const size_t first = n.ascii.find_first_not_of(" \t\r\n");
    n.ascii = n.ascii.substr(first, n.ascii.find_last_not_of(" \t\r\n") - first + 1);
    if (n.ascii.front() == '+') n.ascii.erase(0, 1);
    return n;
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string IntegerText(Int128 value) {
    const bool negative = value < 0;
    // Negating as unsigned is defined even for the most negative value, whose magnitude does not
    // fit the signed type.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) text.insert(text.begin(), '-');
    return text;
}

// Up to `precision` significant digits; an exponent ("1E+20") for very large
// or very small magnitudes.
std::string RealText(double value, int precision) {
    // With 15 digits, 0.1 + 0.2 reads "0.3". The general format turns to an exponent below 0.0001
    // or once the precision is exceeded, so 0.00001 reads "1E-05".
    if (value == 0) return "0";  // -0 included
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::string CurrencyText(LONGLONG currency) {
    const bool negative = currency < 0;
    // Subtracting from zero as unsigned also handles the smallest LONGLONG, which cannot be
    // negated.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(currency) : static_cast<uint64_t>(currency);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / kCurrencyScale);
    // Adding 10000 and then dropping the first character keeps the fraction's leading zeros:
    // 120500 leaves 500, which becomes "10500", then "0500", and the result is "12.05".
    std::string fraction = std::to_string(magnitude % kCurrencyScale + kCurrencyScale).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

// ---- Dates -----------------------------------------------------------------

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, through the same March-based eras. January and February belong to
// the preceding counted year, so one is added back for them at the end.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// NaN fails both comparisons and so is invalid. This must hold before DateText casts a date to an
// integer.
bool IsValidDate(double date) { return date >= kMinDate && date < kMaxDateExclusive; }

// The whole part counts days from 1899-12-30; the fraction's magnitude is the
// time of day, also before that day.
std::string DateText(double date) {
    // Truncation toward zero splits -1.25 into day -1 and time 0.25, that is 1899-12-29 06:00:00;
    // a floor would give the wrong day and time.
    int64_t days = static_cast<int64_t>(std::trunc(date));
    int64_t seconds =
        static_cast<int64_t>(std::llround(std::fabs(date - static_cast<double>(days)) * 86400.0));
    // Rounding to whole seconds can reach 24:00:00, which becomes midnight of the next day. Adding
    // a day is right for negative dates too, since the time of day runs forward there as well.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    char buffer[40];
    std::string text;
    if (days != 0) {
        int64_t y;
        unsigned m, d;
        CivilFromDays(days + kDateEpochFromCivil, y, m, d);
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
        text = buffer;
    }
    // Midnight is left out after a date. Day 0 has no date part, so it prints just the time: 0.5
    // gives "12:00:00", 0 gives "00:00:00", and 2.5 gives "1900-01-01 12:00:00".
    if (seconds != 0 || days == 0) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        if (!text.empty()) text += ' ';
        text += buffer;
    }
    return text;
}

// Takes exactly width digits and moves i past them. On failure i may have moved part of the way,
// so the caller has to give up on the text.
bool ReadFixed(std::u16string_view text, size_t& i, size_t width, unsigned& value) {
    value = 0;
    for (size_t k = 0; k < width; ++k, ++i) {
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return false;
        value = value * 10 + (text[i] - u'0');
    }
    return true;
}

bool Expect(std::u16string_view text, size_t& i, char16_t c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
}

// "YYYY-MM-DD", "hh:mm[:ss]" or the date, a blank or 'T', and the time.
std::optional<double> ParseDate(std::u16string_view text) {
    text = Trim(text);
    size_t i = 0;
    double days = 0;
    bool haveDate = false;
    if (text.size() >= 10 && text[4] == u'-') {
        unsigned y, m, d;
        if (!ReadFixed(text, i, 4, y) || !Expect(text, i, u'-') || !ReadFixed(text, i, 2, m) ||
            !Expect(text, i, u'-') || !ReadFixed(text, i, 2, d))
            return std::nullopt;
        // A day of 0 has to be stopped here, because DaysFromCivil subtracts 1 from it in unsigned
        // arithmetic. Days beyond the month's end are left to the round trip below.
        if (y < 100 || m < 1 || m > 12 || d < 1) return std::nullopt;
        int64_t cy;
        unsigned cm, cd;
        const int64_t civil = DaysFromCivil(y, m, d);
        // Converting there and back exposes days the month does not have: 2001-02-30 returns as
        // 2001-03-02, so the month differs.
        CivilFromDays(civil, cy, cm, cd);
        if (cm != m || cd != d) return std::nullopt;  // 2001-02-30
        days = static_cast<double>(civil - kDateEpochFromCivil);
        haveDate = true;
        if (i == text.size()) return days;
        if (text[i] != u' ' && text[i] != u'T') return std::nullopt;
        ++i;
    }
    unsigned h, mi, s = 0;
    if (!ReadFixed(text, i, 2, h) || !Expect(text, i, u':') || !ReadFixed(text, i, 2, mi))
        return std::nullopt;
    // Seconds are optional, but whatever follows the minutes must be a colon and two digits, with
    // nothing after them.
    if (i < text.size() && (!Expect(text, i, u':') || !ReadFixed(text, i, 2, s))) return std::nullopt;
    if (i != text.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const double time = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    if (!haveDate) return time;
    // Before day 0 the time is subtracted, since the fraction's magnitude is the time of day:
    // 1899-12-29 06:00 is -1 - 0.25 = -1.25. DateText reads it back the same way.
    return days < 0 ? days - time : days + time;
}

// ---- Decimals --------------------------------------------------------------

// A DECIMAL is a 96-bit magnitude, a sign and a power of ten (0..28) to divide by.
using UInt128 = unsigned __int128;
constexpr UInt128 kMaxDecimal = (UInt128(1) << 96) - 1;
constexpr int kMaxDecimalScale = 28;
// The largest magnitude, 79228162514264337593543950335, has 29 digits, but not every 29-digit
// number fits, so callers have to compare the value too.
constexpr size_t kMaxDecimalDigits = 29;

DECIMAL DecimalOf(const VARIANT& v) {
    DECIMAL d;
    std::memcpy(&d, &v, sizeof d);  // it overlays the VARIANT, vt included
    return d;
}

// Only the top bit of the sign byte may be set; it marks a negative value.
bool IsValidDecimal(const DECIMAL& d) { return d.scale <= kMaxDecimalScale && (d.sign & 0x7F) == 0; }

std::string UnsignedText(UInt128 value) {
    std::string text;
    for (; value != 0; value /= 10)
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    return text;  // empty for zero
}

// Gives the same form that ParseNumber yields, so both share the later steps. Magnitude 150 with
// scale 2 becomes digits "15" with exponent -1 and the text "15e-1".
Number DecimalNumber(const DECIMAL& d) {
    Number n;
    n.kind = Number::Kind::Text;
    n.negative = (d.sign & 0x80) != 0;
    n.digits = UnsignedText((UInt128(d.Hi32) << 64) | d.Lo64);
    n.exponent = -static_cast<long>(d.scale);
    while (!n.digits.empty() && n.digits.back() == '0') {
        n.digits.pop_back();
        ++n.exponent;
    }
    n.ascii = (n.negative ? "-" : "") + (n.digits.empty() ? std::string("0") : n.digits) + "e" +
              std::to_string(n.exponent);
    return n;
}

// The first `keep` digits, rounded half to even on what is dropped.
std::string RoundedDigits(const std::string& digits, size_t keep) {
    if (keep >= digits.size()) return digits;
    std::string kept = digits.substr(0, keep);
    const int first = digits[keep] - '0';
    const bool rest = digits.find_first_not_of('0', keep + 1) != std::string::npos;
    const bool odd = !kept.empty() && (kept.back() - '0') % 2 != 0;
    if (first > 5 || (first == 5 && (rest || odd))) {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    return kept;
}

UInt128 DigitsValue(const std::string& digits) {
    UInt128 value = 0;
    for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

// The magnitude must be below 2^96, as higher bits would be cut off. Zero is stored without sign
// or scale. The reserved field lies over vt, so setting it gives the VARIANT its type.
HRESULT StoreDecimal(VARIANT& out, bool negative, UInt128 magnitude, int scale) {
    DECIMAL d{};
    d.wReserved = VT_DECIMAL;
    d.scale = static_cast<BYTE>(magnitude == 0 ? 0 : scale);
    d.sign = negative && magnitude != 0 ? 0x80 : 0;
    d.Hi32 = static_cast<ULONG>(magnitude >> 64);
    d.Lo64 = static_cast<ULONGLONG>(magnitude);
    std::memcpy(static_cast<void*>(&out), &d, sizeof d);
    return S_OK;
}

// Digits times 10^exponent as a DECIMAL: digits beyond its precision are
// rounded off half to even (always from the digits given, never twice); an
// integer part too large is an overflow.
HRESULT TextToDecimal(const Number& n, VARIANT& out) {
    std::string digits = n.digits;
    long exponent = n.exponent;
    if (digits.empty()) return StoreDecimal(out, false, 0, 0);
    if (exponent > 0) {
        // A positive exponent becomes real zeros, and this check bounds how many: "1e28" needs 29
        // digits and goes on, while "1e29" needs 30 and overflows.
        if (digits.size() + static_cast<size_t>(exponent) > kMaxDecimalDigits) return DISP_E_OVERFLOW;
        digits.append(static_cast<size_t>(exponent), '0');
        exponent = 0;
    }
    const long scale = -exponent;
    const long length = static_cast<long>(digits.size());
    // The least number of digits to drop so that the scale is at most 28 and at most 29 digits
    // remain.
    long drop = std::max(scale - kMaxDecimalScale, length - static_cast<long>(kMaxDecimalDigits));
    // One digit more is dropped per pass until the value fits, and never more than the fraction
    // has. 7.9228162514264337593543950336 has 29 digits but is one above the maximum, so the
    // second pass stores 7.922816251426433759354395034 with scale 27.
    for (drop = std::max(drop, 0L); drop <= scale; ++drop) {
        if (drop > length) return StoreDecimal(out, false, 0, 0);
        const std::string kept = RoundedDigits(digits, static_cast<size_t>(length - drop));
        if (kept.empty()) return StoreDecimal(out, false, 0, 0);
        // The length is tested first because a carry may have added a digit; it also keeps
        // DigitsValue within 128 bits.
        if (kept.size() <= kMaxDecimalDigits && DigitsValue(kept) <= kMaxDecimal)
            return StoreDecimal(out, n.negative, DigitsValue(kept), static_cast<int>(scale - drop));
    }
    return DISP_E_OVERFLOW;
}

std::string DecimalText(const DECIMAL& d) {
    std::string digits = UnsignedText((UInt128(d.Hi32) << 64) | d.Lo64);
    if (digits.empty()) return "0";
    // Pads so that at least one digit stands before the point: magnitude 5 with scale 2 becomes
    // "005" and reads "0.05".
    if (digits.size() <= d.scale) digits.insert(0, d.scale + 1 - digits.size(), '0');
    std::string text = digits.substr(0, digits.size() - d.scale);
    std::string fraction = digits.substr(digits.size() - d.scale);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return ((d.sign & 0x80) != 0 ? "-" : "") + text;
}

// ---- Coercion --------------------------------------------------------------

struct Range {
    Int128 min;
    Int128 max;
};

// Also serves as the test for an integer target. False sends VT_BOOL, VT_CY and the floating-point
// types to their own handling.
bool IntegerRange(VARTYPE vt, Range& range) {
    switch (vt) {
        case VT_I1:
            range = {INT8_MIN, INT8_MAX};
            return true;
        case VT_UI1:
            range = {0, UINT8_MAX};
            return true;
        case VT_I2:
            range = {INT16_MIN, INT16_MAX};
            return true;
        case VT_UI2:
            range = {0, UINT16_MAX};
            return true;
        case VT_I4:
        case VT_INT:
            range = {INT32_MIN, INT32_MAX};
            return true;
        case VT_UI4:
        case VT_UINT:
            range = {0, UINT32_MAX};
            return true;
        case VT_I8:
            range = {INT64_MIN, INT64_MAX};
            return true;
        case VT_UI8:
            range = {0, static_cast<Int128>(UINT64_MAX)};
            return true;
        default:
            return false;
    }
}

// The number a numeric VARIANT (or VT_EMPTY) holds; false for other types.
bool NumberOf(const VARIANT& v, Number& n) {
    n = Number();
    switch (v.vt) {
        case VT_EMPTY:
            n.integer = 0;
            return true;
        case VT_I1:
            n.integer = v.cVal;
            return true;
        case VT_UI1:
            n.integer = v.bVal;
            return true;
        case VT_I2:
            n.integer = v.iVal;
            return true;
        case VT_UI2:
            n.integer = v.uiVal;
            return true;
        case VT_I4:
            n.integer = v.lVal;
            return true;
        case VT_UI4:
            n.integer = v.ulVal;
            return true;
        case VT_INT:
            n.integer = v.intVal;
            return true;
        case VT_UINT:
            n.integer = v.uintVal;
            return true;
        case VT_I8:
            n.integer = v.llVal;
            return true;
        case VT_UI8:
            n.integer = v.ullVal;
            return true;
        case VT_BOOL:
            n.integer = v.boolVal;
            n.fromBool = true;
            return true;
        case VT_R4:
            n.kind = Number::Kind::Real;
            n.real = v.fltVal;
            return true;
        case VT_R8:
            n.kind = Number::Kind::Real;
            n.real = v.dblVal;
            return true;
        case VT_DATE:
            n.kind = Number::Kind::Real;
            n.real = v.date;
            return true;
        case VT_CY:
            n.kind = Number::Kind::Currency;
            n.currency = v.cyVal.int64;
            return true;
        case VT_DECIMAL:
            n = DecimalNumber(DecimalOf(v));
            return true;
        default:
            return false;
    }
}

// The value must already be within the type's range, because the casts simply cut off higher bits.
// Zeroing llVal first leaves no stray bytes beside a narrow value.
void StoreInteger(VARIANT& out, VARTYPE vt, Int128 value) {
    out.vt = vt;
    out.llVal = 0;
    switch (vt) {
        case VT_I1:
            out.cVal = static_cast<CHAR>(value);
            break;
        case VT_UI1:
            out.bVal = static_cast<BYTE>(value);
            break;
        case VT_I2:
            out.iVal = static_cast<SHORT>(value);
            break;
        case VT_UI2:
            out.uiVal = static_cast<USHORT>(value);
            break;
        case VT_I4:
            out.lVal = static_cast<LONG>(value);
            break;
        case VT_INT:
            out.intVal = static_cast<INT>(value);
            break;
        case VT_UI4:
            out.ulVal = static_cast<ULONG>(value);
            break;
        case VT_UINT:
            out.uintVal = static_cast<UINT>(value);
            break;
        case VT_I8:
            out.llVal = static_cast<LONGLONG>(value);
            break;
        case VT_UI8:
            out.ullVal = static_cast<ULONGLONG>(value);
            break;
        default:
            break;
    }
}

// Writes to out only on success. Rounding comes before the range check, so for VT_UI1 254.5 gives
// 254, while 255.5 rounds to 256 and overflows.
HRESULT NumberToType(const Number& n, VARTYPE vt, VARIANT& out) {
    Range range;
    if (IntegerRange(vt, range)) {
        std::optional<Int128> value = ScaledInteger(n, 0);
        if (!value) return DISP_E_OVERFLOW;
        // True is -1: all bits set in an unsigned type too.
        if (n.fromBool && range.min == 0 && *value < 0) *value = range.max;
        if (*value < range.min || *value > range.max) return DISP_E_OVERFLOW;
        StoreInteger(out, vt, *value);
        return S_OK;
    }
    switch (vt) {
        case VT_CY: {
            // Currency keeps four decimals: the text "1.23455" is 12345.5 when scaled, a tie that
            // goes to the even 12346.
            const std::optional<Int128> value = ScaledInteger(n, 4);
            if (!value || *value < INT64_MIN || *value > INT64_MAX) return DISP_E_OVERFLOW;
            out.vt = VT_CY;
            out.cyVal.int64 = static_cast<LONGLONG>(*value);
            return S_OK;
        }
        case VT_R8:
        case VT_R4:
        case VT_DATE: {
            const std::optional<double> value = RealOf(n);
            if (!value) return DISP_E_OVERFLOW;
            if (vt == VT_R4) {
                // Infinity and NaN pass through to VT_R4; only finite values beyond the float
                // range are an overflow.
                if (std::isfinite(*value) && std::fabs(*value) > FLT_MAX) return DISP_E_OVERFLOW;
                out.vt = VT_R4;
                out.fltVal = static_cast<float>(*value);
            } else if (vt == VT_DATE) {
                if (!IsValidDate(*value)) return DISP_E_OVERFLOW;
                out.vt = VT_DATE;
                out.date = *value;
            } else {
                out.vt = VT_R8;
                out.dblVal = *value;
            }
            return S_OK;
        }
        case VT_BOOL:
            out.vt = VT_BOOL;
            // Any nonzero number is true, with no rounding or range check, so 0.1 is true.
            out.boolVal = IsZero(n) ? VARIANT_FALSE : VARIANT_TRUE;
            return S_OK;
        case VT_DECIMAL:
            switch (n.kind) {
                case Number::Kind::Text:
                    return TextToDecimal(n, out);
                case Number::Kind::Integer:
                    // Negating after the conversion to unsigned gives the magnitude without signed
                    // overflow.
                    return StoreDecimal(out, n.integer < 0,
                                        n.integer < 0 ? -UInt128(n.integer) : UInt128(n.integer), 0);
                case Number::Kind::Currency:
                    // Currency is already scaled by 10,000, so its raw value with scale 4 is
                    // exact: 15000 stands for 1.5.
                    return StoreDecimal(out, n.currency < 0,
                                        n.currency < 0 ? -UInt128(n.currency) : UInt128(n.currency), 4);
                case Number::Kind::Real: {
                    // As many digits as the text form shows.
                    if (!std::isfinite(n.real)) return DISP_E_OVERFLOW;
                    // Going through 15-digit text drops the binary tail of a double: 0.1 becomes
                    // magnitude 1 with scale 1 and not a long run of digits.
                    const std::string text = RealText(n.real, 15);
                    const std::optional<Number> parsed =
                        ParseNumber(std::u16string(text.begin(), text.end()));
                    if (!parsed) return DISP_E_OVERFLOW;
                    return TextToDecimal(*parsed, out);
                }
            }
            return DISP_E_TYPEMISMATCH;
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// The caller's out becomes the owner of the new string, and its type is set only once the
// allocation has succeeded. The length is passed because a view need not end in a zero.
HRESULT StoreText(VARIANT& out, std::u16string_view text) {
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (bstr == nullptr) return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    out.bstrVal = bstr;
    return S_OK;
}

HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT& out) {
    Number n;
    switch (v.vt) {
        case VT_EMPTY:
            return StoreText(out, u"");
        case VT_BOOL:
            if ((flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) != 0)
                return StoreText(out, v.boolVal != 0 ? u"True" : u"False");
            return StoreText(out, v.boolVal != 0 ? u"-1" : u"0");
        case VT_R4:
            // A float carries about seven reliable digits; more would show the noise of its
            // widening to double.
            return StoreText(out, Widen(RealText(v.fltVal, 7)));
        case VT_R8:
            return StoreText(out, Widen(RealText(v.dblVal, 15)));
        case VT_CY:
            return StoreText(out, Widen(CurrencyText(v.cyVal.int64)));
        case VT_DECIMAL:
            return StoreText(out, Widen(DecimalText(DecimalOf(v))));
        case VT_DATE:
            if (!IsValidDate(v.date)) return DISP_E_OVERFLOW;
            return StoreText(out, Widen(DateText(v.date)));
        default:
            // Just the integer types arrive here with a number, as the other numeric types have
            // their own cases above. That is why n.integer can be read without looking at the
            // kind.
            if (!NumberOf(v, n)) return DISP_E_TYPEMISMATCH;
            return StoreText(out, Widen(IntegerText(n.integer)));
    }
}

// The word has to be in lower case already, since only the text is folded, and only for ASCII
// letters.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != word[i]) return false;
    }
    return true;
}

HRESULT FromText(BSTR bstr, VARTYPE vt, VARIANT& out) {
    const std::u16string_view text = Trim(TextOf(bstr));
    // Dates accept only the date and time forms, so a plain number such as "1.5" is a type
    // mismatch here.
    if (vt == VT_DATE) {
        const std::optional<double> date = ParseDate(text);
        if (!date) return DISP_E_TYPEMISMATCH;
        if (!IsValidDate(*date)) return DISP_E_OVERFLOW;
        out.vt = VT_DATE;
        out.date = *date;
        return S_OK;
    }
    if (vt == VT_BOOL && (EqualsIgnoringCase(text, u"true") || EqualsIgnoringCase(text, u"false"))) {
        out.vt = VT_BOOL;
        // The text is known to be one of the two words, so its length alone tells "true" from
        // "false".
        out.boolVal = text.size() == 4 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Empty or blank text is no number and gives a mismatch, unlike VT_EMPTY, which counts as
    // zero. VT_BOOL also comes here for text such as "-1".
    const std::optional<Number> n = ParseNumber(text);
    if (!n) return DISP_E_TYPEMISMATCH;
    return NumberToType(*n, vt, out);
}

HRESULT Coerce(const VARIANT& v, VARTYPE vt, LCID lcid, USHORT flags, VARIANT& out, int depth);

// An object's default value: IDispatch::Invoke of DISPID_VALUE as a property get.
HRESULT FromObject(const VARIANT& v, VARTYPE vt, LCID lcid, USHORT flags, VARIANT& out, int depth) {
    // A default value may be another object, even the same one, so the depth limit ends what could
    // be endless recursion: objects at depths 0 to 3 are asked, and one at depth 4 is a mismatch.
    if ((flags & VARIANT_NOVALUEPROP) != 0 || depth >= kMaxObjectDepth || v.punkVal == nullptr)
        return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = nullptr;
    if (v.vt == VT_DISPATCH) {
        dispatch = v.pdispVal;
        // Takes a reference of its own, so that the one Release below balances this branch as well
        // as QueryInterface.
        dispatch->AddRef();
    } else if (FAILED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
               dispatch == nullptr) {
        return DISP_E_TYPEMISMATCH;
    }
    DISPPARAMS noArguments{nullptr, nullptr, 0, 0};
    EXCEPINFO exception;
    // The strings are freed below whether or not Invoke filled them in, so they must start as
    // null.
    std::memset(&exception, 0, sizeof exception);
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &noArguments, &value,
                                  &exception, nullptr);
    dispatch->Release();
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    VARIANT view;
    hr = comrt::automation::DereferenceView(value, view);
    // The view borrows from value, so value can be cleared only after the coercion has copied or
    // counted what it keeps.
    if (SUCCEEDED(hr)) hr = Coerce(view, vt, lcid, flags, out, depth + 1);
    VariantClear(&value);
    return hr;
}

// Asks for the wanted interface and does not read a default value. VT_EMPTY and a null pointer
// both give a null object of the wanted type.
HRESULT ToObject(const VARIANT& v, VARTYPE vt, VARIANT& out) {
    if (v.vt == VT_EMPTY) {
        out.vt = vt;
        out.punkVal = nullptr;
        return S_OK;
    }
    if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    void* object = nullptr;
    if (v.punkVal != nullptr) {
        const HRESULT hr =
            v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &object);
        if (FAILED(hr)) return vt == VT_DISPATCH ? E_NOINTERFACE : hr;
    }
    out.vt = vt;
    // QueryInterface has already counted this reference, so it passes to out without an AddRef.
    // The field byref shares its storage with the object pointers.
    out.byref = object;
    return S_OK;
}

// Coerces a value (no VT_BYREF) into out, which receives a new value only on success.
HRESULT Coerce(const VARIANT& v, VARTYPE vt, LCID lcid, USHORT flags, VARIANT& out, int depth) {
    // Comes before the same-type shortcut, so that a malformed DECIMAL is not copied either.
    if (v.vt == VT_DECIMAL && !IsValidDecimal(DecimalOf(v))) return E_INVALIDARG;
    // The copy clears out first, so out must be initialised even though it is empty. This is also
    // the one way an array converts: to its own type.
    if (v.vt == vt) return VariantCopy(&out, &v);
    if (vt == VT_EMPTY) {
        out.vt = VT_EMPTY;
        return S_OK;
    }
    if (vt == VT_NULL) {
        if (v.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        out.vt = VT_NULL;
        return S_OK;
    }
    // The wanted type is tested before the source's type, so an object turned into another object
    // type keeps its identity and is not replaced by its default value.
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToObject(v, vt, out);
    if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return FromObject(v, vt, lcid, flags, out, depth);
    if ((vt & VT_ARRAY) != 0 || (v.vt & VT_ARRAY) != 0) return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) return ToText(v, flags, out);
    if (v.vt == VT_BSTR) return FromText(v.bstrVal, vt, out);
    Number n;
    if (!NumberOf(v, n)) return DISP_E_TYPEMISMATCH;  // VT_NULL, VT_ERROR
    return NumberToType(n, vt, out);
}

bool IsValidTarget(VARTYPE vt) {
    if ((vt & VT_BYREF) != 0) return false;
    return comrt::automation::IsValidVariantType(vt);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt) {
    if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
    if (!comrt::automation::IsValidVariantType(pvarSrc->vt) || !IsValidTarget(vt)) return DISP_E_BADVARTYPE;
    // Nothing to do in place. A reference never matches here, because the target type cannot carry
    // VT_BYREF.
    if (pvargDest == pvarSrc && pvarSrc->vt == vt) return S_OK;
    VARIANT view;
    HRESULT hr = comrt::automation::DereferenceView(*pvarSrc, view);
    if (FAILED(hr)) return hr;
    VARIANT result;
    VariantInit(&result);
    hr = Coerce(view, vt, lcid, wFlags, result, 0);
    // The result needs no clearing here, as a failed coercion leaves nothing in it. The
    // destination still has its old value.
    if (FAILED(hr)) return hr;
    // Only now is the destination given up: it may be the source itself, or
    // hold what the source refers to.
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *pvargDest = result;
    return S_OK;
}

// The locale reaches only an object's Invoke; the conversion of text and numbers here does not use
// it.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
