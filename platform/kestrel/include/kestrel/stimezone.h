// STimeZone: a time zone whose offsets and daylight-saving rules come from the
// system's time-zone database (TZif files below $TZDIR, else
// /usr/share/zoneinfo). A zone is named by a database name ("Europe/Berlin"),
// by one of the zone texts of the resource table (message ids 46000 to 46146,
// each mapped to one database zone), or is TZ_Local: the zone of the TZ
// environment variable (a database name, with or without a leading ':', or a
// POSIX rule text), else /etc/localtime, else UTC.
//
// Times are seconds since 1970-01-01 00:00:00 UTC; offsets are east of UTC.
// A zone that cannot be found or read is UTC and answers IsValid() false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kestrel/swcharstring.h"

namespace Kestrel400 {

struct SZoneRules;

class STimeZone {
  public:
    enum EZone { TZ_UTC, TZ_Local };

    STimeZone();  // UTC
    STimeZone(EZone zone);
    // A zone text of the resource table or a database name.
    explicit STimeZone(const SWCharString& name);

    // The zone of resource id (46000..46146); false (out untouched) for another id.
    static bool FromResourceId(unsigned int id, STimeZone& out);
    // The database zone that a resource id stands for; empty for another id.
    static std::string DatabaseNameOf(unsigned int id);
    // The resource id whose text is name; 0 when no zone text matches.
    static unsigned int ResourceIdOf(const SWCharString& name);

    bool IsValid() const;
    const std::string& DatabaseName() const;

    // Offset in seconds east of UTC at utcSeconds, and whether it is daylight-saving time.
    int OffsetAt(int64_t utcSeconds, bool* daylight = nullptr) const;
    // The abbreviation in effect at utcSeconds ("CET", "CEST").
    SWCharString NameAt(int64_t utcSeconds) const;
    // The UTC time of a wall-clock time of this zone. A wall time that a
    // daylight-saving change skips is read with the offset before the change;
    // one that occurs twice, as the earlier of the two.
    int64_t ToUtc(int64_t localSeconds) const;

    // Standard (not daylight-saving) offset now, in minutes east of UTC.
    int StandardOffset() const;
    // The abbreviation in effect now.
    SWCharString GetName() const;
    // Whether the zone changes to daylight-saving time in the year around now.
    bool DSTEnabled() const;
    // The same questions at a given time.
    int StandardOffsetAt(int64_t utcSeconds) const;
    bool DSTEnabledAt(int64_t utcSeconds) const;

  private:
    explicit STimeZone(std::shared_ptr<const SZoneRules> rules);
    std::shared_ptr<const SZoneRules> m_rules;
};

}  // namespace Kestrel400
