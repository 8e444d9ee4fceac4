// Zone rules from TZif files (the 64-bit section of version 2 and later, the
// 32-bit one of version 1) and from POSIX rule texts (the TZif footer, or the
// TZ environment variable).
#include "kestrel/stimezone.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "kestrel/sdatetime.h"
#include "kestrel/sresmanager.h"
#include "time_zone_table.h"

namespace Kestrel400 {

namespace {

// One day-of-year rule of a POSIX text: Mm.w.d, Jn (1..365, no 29 February) or n (0..365).
struct SPosixDate {
    enum Kind { MonthWeekDay, JulianNoLeap, JulianZero } kind = MonthWeekDay;
    int month = 0, week = 0, weekday = 0, day = 0;
    // Can be negative or longer than a day, since ParseClock accepts up to 167 hours with either
    // sign; the change may then fall outside its nominal day.
    int seconds = 7200;  // local wall time of the change
};

struct SPosixRule {
    std::string stdName, dstName;
    // The text counts hours west, so parsing flips the sign: EST5 gives -18000.
    int stdOffset = 0;  // seconds east
    int dstOffset = 0;
    bool hasDst = false;
    SPosixDate start, end;
};

struct SLocalType {
    int offset = 0;
    bool daylight = false;
    std::string abbreviation;
};

}  // namespace

// A zone's whole rule set, filled by a loader and then shared read-only. Between the first and
// last transition the table decides; from the last one on the footer does, if there is one.
struct SZoneRules {
    std::string name;
    // When false, the lists are empty and TypeAt answers with UTC.
    bool valid = false;
    std::vector<int64_t> transitions;
    // Runs parallel to transitions: entry k is the index into types for the span that starts at
    // transitions[k].
    std::vector<uint8_t> typeOfTransition;
    std::vector<SLocalType> types;
    std::optional<SPosixRule> footer;
};

namespace {

// Both limits are checked on the header before ReadBody sizes its vectors, so a corrupt count
// cannot cause a huge allocation.
constexpr int kMaxTransitions = 100000;
constexpr int kMaxTypes = 256;

// --- POSIX rule texts

bool ParseName(const std::string& s, size_t& i, std::string& out) {
    out.clear();
    if (i < s.size() && s[i] == '<') {
        const size_t close = s.find('>', i);
        if (close == std::string::npos) return false;
        out = s.substr(i + 1, close - i - 1);
        i = close + 1;
        return !out.empty();
    }
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) out += s[i++];
    return out.size() >= 3;
}

// Advances i past the digits read. The limit is tested after each digit, so a long run of digits
// is refused before out can overflow.
bool ParseNumber(const std::string& s, size_t& i, int& out, int maxValue) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        out = out * 10 + (s[i++] - '0');
        if (out > maxValue) return false;
    }
    return true;
}

// [+-]hh[:mm[:ss]] in seconds.
bool ParseClock(const std::string& s, size_t& i, int& seconds) {
    int sign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
    int h = 0, m = 0, sec = 0;
    if (!ParseNumber(s, i, h, 167)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!ParseNumber(s, i, m, 59)) return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!ParseNumber(s, i, sec, 59)) return false;
        }
    }
    // The sign covers the whole value: -3:30 gives -12600, not -9000.
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
}

bool ParseDate(const std::string& s, size_t& i, SPosixDate& out) {
    if (i < s.size() && s[i] == 'M') {
        ++i;
        out.kind = SPosixDate::MonthWeekDay;
        if (!ParseNumber(s, i, out.month, 12) || out.month < 1 || i >= s.size() || s[i++] != '.') return false;
        if (!ParseNumber(s, i, out.week, 5) || out.week < 1 || i >= s.size() || s[i++] != '.') return false;
        if (!ParseNumber(s, i, out.weekday, 6)) return false;
    } else if (i < s.size() && s[i] == 'J') {
        ++i;
        out.kind = SPosixDate::JulianNoLeap;
        if (!ParseNumber(s, i, out.day, 365) || out.day < 1) return false;
    } else {
        out.kind = SPosixDate::JulianZero;
        if (!ParseNumber(s, i, out.day, 365)) return false;
    }
    out.seconds = 7200;
    if (i < s.size() && s[i] == '/') {
        ++i;
        if (!ParseClock(s, i, out.seconds)) return false;
    }
    return true;
}

std::optional<SPosixRule> ParsePosixRule(const std::string& s) {
    SPosixRule rule;
    size_t i = 0;
    int offsetWest = 0;
    if (!ParseName(s, i, rule.stdName) || !ParseClock(s, i, offsetWest)) return std::nullopt;
    rule.stdOffset = -offsetWest;
    if (i == s.size()) return rule;
    if (!ParseName(s, i, rule.dstName)) return std::nullopt;
    rule.hasDst = true;
    // Daylight time is an hour ahead of standard unless the text gives its own offset: EST5EDT
    // yields -18000 and -14400.
    rule.dstOffset = rule.stdOffset + 3600;
    if (i < s.size() && s[i] != ',') {
        if (!ParseClock(s, i, offsetWest)) return std::nullopt;
        rule.dstOffset = -offsetWest;
    }
    if (i == s.size()) {
        // No dates: the rules of the United States.
        rule.start = {SPosixDate::MonthWeekDay, 3, 2, 0, 0, 7200};
        rule.end = {SPosixDate::MonthWeekDay, 11, 1, 0, 0, 7200};
        return rule;
    }
    // Once a comma follows the names, both dates are required and i must reach the end, so
    // trailing text invalidates the whole rule.
    if (s[i++] != ',' || !ParseDate(s, i, rule.start) || i >= s.size() || s[i++] != ',' ||
        !ParseDate(s, i, rule.end) || i != s.size())
        return std::nullopt;
    return rule;
}

// Seconds from the start of year (local) to the rule's change.
int64_t DateInYear(const SPosixDate& d, int year) {
    int64_t dayOfYear = 0;
    switch (d.kind) {
        case SPosixDate::JulianNoLeap:
            dayOfYear = d.day - 1;
            // J days leave out 29 February: J60 is always 1 March, which is day index 59 in a
            // common year and 60 in a leap year.
            if (IsLeapYear(year) && d.day >= 60) ++dayOfYear;
            break;
        case SPosixDate::JulianZero:
            dayOfYear = d.day;
            break;
        case SPosixDate::MonthWeekDay: {
            const int64_t first = DaysFromCivil(year, d.month, 1);
            const int firstWeekday = WeekdayOfDays(first);
            // Finds the first matching weekday, then moves on by whole weeks. M3.2.0 in a March
            // that starts on weekday 5 gives 1 + 2 + 7 = 10. Week 5 means the last such weekday
            // and may overshoot, which the loop below corrects: M10.5.0 in an October that starts
            // on weekday 2 gives 34, then 27.
            int day = 1 + (d.weekday - firstWeekday + 7) % 7 + (d.week - 1) * 7;
            const int last = DaysInMonth(year, d.month);
            while (day > last) day -= 7;
            dayOfYear = DaysFromCivil(year, d.month, day) - DaysFromCivil(year, 1, 1);
            break;
        }
    }
    return dayOfYear * 86400 + d.seconds;
}

SLocalType PosixTypeAt(const SPosixRule& rule, int64_t t) {
    SLocalType standard{rule.stdOffset, false, rule.stdName};
    if (!rule.hasDst) return standard;
    SLocalType daylight{rule.dstOffset, true, rule.dstName};
    int year = 0, month = 0, day = 0;
    CivilFromDays(FloorDiv(t + rule.stdOffset, 86400), year, month, day);
    // Check this year and its neighbours, so that changes near new year count.
    for (int y : {year - 1, year, year + 1}) {
        const int64_t yearStart = DaysFromCivil(y, 1, 1) * 86400;
        // Each change is written in the wall time in force just before it, so the start uses the
        // standard offset and the end the daylight one. For EST5EDT, 02:00 becomes 07:00 UTC at
        // the start and 06:00 UTC at the end.
        const int64_t startUtc = yearStart + DateInYear(rule.start, y) - rule.stdOffset;
        const int64_t endUtc = yearStart + DateInYear(rule.end, y) - rule.dstOffset;
        if (startUtc < endUtc) {
            if (t >= startUtc && t < endUtc) return daylight;
        } else if (y == year && (t >= startUtc || t < endUtc)) {
            return daylight;  // southern hemisphere: daylight time spans the new year
        }
    }
    return standard;
}

// --- TZif files

struct SReader {
    const std::string& data;
    size_t pos = 0;
    // Stays false after the first short read; later reads return 0 without moving, so callers can
    // read a run of fields and test once.
    bool ok = true;
    bool Need(size_t n) {
        if (!ok || data.size() - pos < n) ok = false;
        return ok;
    }
    int64_t Be(int bytes) {
        if (!Need(bytes)) return 0;
        uint64_t v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | static_cast<unsigned char>(data[pos++]);
        // Sign-extends 32-bit values, as needed for offsets west of Greenwich and times before
        // 1970.
        if (bytes == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
        return static_cast<int64_t>(v);
    }
    void Skip(uint64_t n) {
        if (!Need(n)) return;
        pos += n;
    }
};

struct SHeader {
    int version = 0;
    int64_t isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

bool ReadHeader(SReader& r, SHeader& h) {
    if (!r.Need(44) || r.data.compare(r.pos, 4, "TZif") != 0) return false;
    h.version = r.data[r.pos + 4] == 0 ? 1 : r.data[r.pos + 4] - '0';
    r.pos += 20;
    h.isut = r.Be(4);
    h.isstd = r.Be(4);
    h.leap = r.Be(4);
    h.time = r.Be(4);
    h.type = r.Be(4);
    h.chars = r.Be(4);
    return r.ok && h.time >= 0 && h.time <= kMaxTransitions && h.type >= 1 && h.type <= kMaxTypes &&
           h.chars >= 0 && h.chars <= 4096 && h.leap >= 0 && h.leap <= 1000 && h.isut >= 0 &&
           h.isut <= h.type && h.isstd >= 0 && h.isstd <= h.type;
}

// Reads the arrays in the order the file stores them, so the steps cannot be swapped. timeBytes, 4
// or 8, sets the width of transition times and of the time in leap records. A false result can
// leave z partly filled; LoadFile then resets it.
bool ReadBody(SReader& r, const SHeader& h, int timeBytes, SZoneRules& z) {
    z.transitions.resize(static_cast<size_t>(h.time));
    for (auto& t : z.transitions) t = r.Be(timeBytes);
    z.typeOfTransition.resize(static_cast<size_t>(h.time));
    for (auto& ix : z.typeOfTransition) {
        ix = static_cast<uint8_t>(r.Be(1));
        if (ix >= h.type) return false;
    }
    struct Raw {
        int offset;
        bool dst;
        int abbr;
    };
    std::vector<Raw> raw(static_cast<size_t>(h.type));
    for (auto& t : raw) {
        t.offset = static_cast<int>(r.Be(4));
        t.dst = r.Be(1) != 0;
        t.abbr = static_cast<int>(r.Be(1));
    }
    if (!r.Need(static_cast<size_t>(h.chars))) return false;
    const std::string chars = r.data.substr(r.pos, static_cast<size_t>(h.chars));
    r.pos += static_cast<size_t>(h.chars);
    r.Skip(static_cast<uint64_t>(h.leap) * (timeBytes + 4) + h.isstd + h.isut);
    if (!r.ok) return false;
    z.types.clear();
    for (const Raw& t : raw) {
        // The index must lie inside chars; the abbreviation then runs to the next null, at the
        // latest the one that ends the string.
        if (t.offset < -26 * 3600 || t.offset > 26 * 3600 || t.abbr >= h.chars) return false;
        z.types.push_back({t.offset, t.dst, std::string(chars.c_str() + t.abbr)});
    }
    return true;
}

bool ParseTzif(const std::string& data, SZoneRules& z) {
    SReader r{data};
    SHeader h;
    if (!ReadHeader(r, h)) return false;
    if (h.version < 2) return ReadBody(r, h, 4, z);
    // Steps over the 32-bit body: 4 + 1 bytes per transition, 6 per type, 8 per leap record and 1
    // per remaining item.
    r.Skip(static_cast<uint64_t>(h.time) * 5 + h.type * 6 + h.chars + h.leap * 8 + h.isstd + h.isut);
    if (!r.ok || !ReadHeader(r, h) || !ReadBody(r, h, 8, z)) return false;
    if (r.pos < data.size() && data[r.pos] == '\n') {
        const size_t end = data.find('\n', r.pos + 1);
        // A footer that does not parse stays empty without failing the zone; the last transition's
        // type then applies from there on.
        if (end != std::string::npos && end > r.pos + 1) z.footer = ParsePosixRule(data.substr(r.pos + 1, end - r.pos - 1));
    }
    return true;
}

// The name is appended to a directory path, so absolute names and names with an empty or dotted
// part are refused: America/New_York passes, a/../b does not.
bool IsSafeDatabaseName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '/') return false;
    size_t start = 0;
    // The <= lets a trailing slash produce one more, empty part, which is refused.
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+') return false;
        start = slash + 1;
    }
    return true;
}

std::string ZoneDirectory() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? std::string(dir) : std::string("/usr/share/zoneinfo");
}

std::shared_ptr<const SZoneRules> LoadFile(const std::string& path, const std::string& name) {
    auto z = std::make_shared<SZoneRules>();
    z->name = name;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.size() <= (4u << 20) && ParseTzif(data, *z)) z->valid = true;
    }
    // Drops whatever a failed parse left behind but keeps the name.
    if (!z->valid) *z = SZoneRules{name, false, {}, {}, {}, {}};
    return z;
}

std::shared_ptr<const SZoneRules> Utc() {
    static const auto utc = [] {
        auto z = std::make_shared<SZoneRules>();
        z->name = "UTC";
        z->valid = true;
        z->types.push_back({0, false, "UTC"});
        return std::shared_ptr<const SZoneRules>(z);
    }();
    return utc;
}

// Zone files, read once per process.
std::shared_ptr<const SZoneRules> CachedFile(const std::string& path, const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const SZoneRules>> cache;
    // Held during the load too, so threads wanting the same file do not read it twice. Failures
    // are cached as well: a file that appears later under a path already tried is not noticed by
    // this process.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(path, LoadFile(path, name)).first;
    return it->second;
}

std::shared_ptr<const SZoneRules> LoadDatabaseZone(const std::string& name) {
    if (!IsSafeDatabaseName(name)) {
        auto invalid = std::make_shared<SZoneRules>();
        invalid->name = name;
        return invalid;
    }
    return CachedFile(ZoneDirectory() + "/" + name, name);
}

std::shared_ptr<const SZoneRules> LocalZone() {
    const char* tz = std::getenv("TZ");
    if (tz && *tz) {
        // A leading colon is dropped. The text is tried as a database name first and as a rule
        // text second; if neither fits, the result is UTC, not /etc/localtime.
        std::string text(tz[0] == ':' ? tz + 1 : tz);
        auto z = LoadDatabaseZone(text);
        if (z->valid) return z;
        if (auto rule = ParsePosixRule(text)) {
            auto posix = std::make_shared<SZoneRules>();
            posix->name = text;
            posix->valid = true;
            posix->types.push_back({rule->stdOffset, false, rule->stdName});
            // With no transitions in this rule set, TypeAt answers from the footer for every time.
            posix->footer = rule;
            return posix;
        }
        return Utc();
    }
    auto z = CachedFile("/etc/localtime", "localtime");
    return z->valid ? z : Utc();
}

SLocalType TypeAt(const SZoneRules& z, int64_t t) {
    // Before the first transition the first standard type applies, or the first type of all if
    // each one is daylight.
    if (z.transitions.empty() || t < z.transitions.front()) {
        if (z.transitions.empty() && z.footer) return PosixTypeAt(*z.footer, t);
        for (const SLocalType& type : z.types)
            if (!type.daylight) return type;
        return z.types.empty() ? SLocalType{0, false, "UTC"} : z.types.front();
    }
    if (t >= z.transitions.back() && z.footer) return PosixTypeAt(*z.footer, t);
    // Finds the first transition after t, so the one before it is in force, and a t equal to a
    // transition already gets the new type. The early return above guarantees that the subtraction
    // has an entry to land on.
    const auto it = std::upper_bound(z.transitions.begin(), z.transitions.end(), t);
    return z.types[z.typeOfTransition[static_cast<size_t>(it - z.transitions.begin()) - 1]];
}

}  // namespace

STimeZone::STimeZone() : m_rules(Utc()) {}

STimeZone::STimeZone(EZone zone) : m_rules(zone == TZ_Local ? LocalZone() : Utc()) {}

STimeZone::STimeZone(const SWCharString& name) {
    const unsigned int id = ResourceIdOf(name);
    // A known display name is mapped to its database name; other text is tried as a database name
    // itself.
    m_rules = LoadDatabaseZone(id ? DatabaseNameOf(id) : name.toUTF8());
}

STimeZone::STimeZone(std::shared_ptr<const SZoneRules> rules) : m_rules(std::move(rules)) {}

// True means that the id is in the table; IsValid tells whether its rules loaded. On false, out is
// left alone.
bool STimeZone::FromResourceId(unsigned int id, STimeZone& out) {
    const std::string name = DatabaseNameOf(id);
    if (name.empty()) return false;
    out = STimeZone(LoadDatabaseZone(name));
    return true;
}

std::string STimeZone::DatabaseNameOf(unsigned int id) {
    for (const STimeZoneEntry& e : TimeZoneTable())
        if (e.resourceId == id) return e.databaseName;
    return std::string();
}

// Compares each entry's English text and then its text in the thread's locale, so the result for a
// translated name can depend on the calling thread. Returns 0 for no match.
unsigned int STimeZone::ResourceIdOf(const SWCharString& name) {
    if (name.isEmpty()) return 0;
    size_t count = 0;
    const SResMessage* messages = SResManager::EnglishMessages(&count);
    for (const STimeZoneEntry& e : TimeZoneTable()) {
        const SResMessage* end = messages + count;
        const SResMessage* m = std::lower_bound(messages, end, e.resourceId,
                                                [](const SResMessage& a, unsigned int id) { return a.id < id; });
        if (m != end && m->id == e.resourceId && name == SWCharString(m->text)) return e.resourceId;
        if (SResManager::LoadStringW(e.resourceId) == name) return e.resourceId;
    }
    return 0;
}

// Needs no null test, since the loaders return a rule set even when they fail.
bool STimeZone::IsValid() const { return m_rules->valid; }
const std::string& STimeZone::DatabaseName() const { return m_rules->name; }

int STimeZone::OffsetAt(int64_t utcSeconds, bool* daylight) const {
    const SLocalType type = TypeAt(*m_rules, utcSeconds);
    if (daylight) *daylight = type.daylight;
    return type.offset;
}

SWCharString STimeZone::NameAt(int64_t utcSeconds) const {
    return SWCharString(TypeAt(*m_rules, utcSeconds).abbreviation);
}

int64_t STimeZone::ToUtc(int64_t localSeconds) const {
    // The offsets in effect a day either side bound the candidates.
    const int before = OffsetAt(localSeconds - 86400);
    const int after = OffsetAt(localSeconds + 86400);
    // For 01:30 on the night New York's clocks go back, before is -14400 and first is 05:30 UTC.
    // That offset still holds then, so the earlier of the two readings is returned.
    const int64_t first = localSeconds - before;
    if (OffsetAt(first) == before) return first;  // earlier reading (or no change)
    const int64_t second = localSeconds - after;
    if (OffsetAt(second) == after) return second;
    // For 02:30 on the night they go forward, first is 07:30 UTC and second 06:30 UTC; neither
    // confirms its offset, and the result reads 03:30 on the new clock.
    return first;  // skipped wall time: the offset before the change
}

// Returns minutes, unlike OffsetAt, which returns seconds. In daylight time it looks for the
// standard offset that belongs to that period.
int STimeZone::StandardOffsetAt(int64_t utcSeconds) const {
    bool daylight = false;
    const int offset = OffsetAt(utcSeconds, &daylight);
    if (!daylight) return offset / 60;
    const SZoneRules& z = *m_rules;
    // The same condition under which TypeAt answers from the footer, so both take their offsets
    // from one source.
    if (z.footer && (z.transitions.empty() || utcSeconds >= z.transitions.back())) return z.footer->stdOffset / 60;
    // Walks back to the nearest standard period that began by utcSeconds. A zone's standard offset
    // can change over the years, so picking just any standard type could give the wrong one.
    for (size_t k = z.transitions.size(); k-- > 0;) {
        if (z.transitions[k] > utcSeconds) continue;
        const SLocalType& type = z.types[z.typeOfTransition[k]];
        if (!type.daylight) return type.offset / 60;
    }
    return offset / 60;
}

bool STimeZone::DSTEnabledAt(int64_t utcSeconds) const {
    // Any daylight-saving time within half a year either side.
    for (int64_t step = -183; step <= 183; step += 7)
        if (TypeAt(*m_rules, utcSeconds + step * 86400).daylight) return true;
    return false;
}

int STimeZone::StandardOffset() const { return StandardOffsetAt(SDateTime::CurrentUtcSeconds()); }
SWCharString STimeZone::GetName() const { return NameAt(SDateTime::CurrentUtcSeconds()); }
bool STimeZone::DSTEnabled() const { return DSTEnabledAt(SDateTime::CurrentUtcSeconds()); }

}  // namespace Kestrel400
