// A fixed clock and local zone for the schedule and processing tests, and
// InfoObjects whose scheduling bag holds given properties.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestrel/sdatetime.h"
#include "ruduzadar/info_object.h"
#include "ruduzadar/schedule_info.h"

namespace ScheduleTest {

using Kestrel400::SDate;
using Kestrel400::SDateTime;
using Kestrel400::STime;
using Kestrel400::STimeZone;
using Kestrel400::SWCharString;

inline constexpr unsigned int kBerlinId = 46004;
inline constexpr unsigned int kNewYorkId = 46122;
inline constexpr unsigned int kTokyoId = 46072;

inline STimeZone Zone(unsigned int id) {
    STimeZone zone;
    STimeZone::FromResourceId(id, zone);
    return zone;
}

// Local zone Europe/Berlin and the given clock for each test.
class ScheduleSuite : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) m_oldTz = tz, m_hadTz = true;
        setenv("TZ", "Europe/Berlin", 1);
        SetNow(SDateTime(SDate(2024, 5, 15), STime(10, 20, 30, 456), STimeZone()));
    }
    void TearDown() override {
        SDateTime::SetClock(nullptr);
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
    }
    static void SetNow(const SDateTime& now) {
        const int64_t ms = now.UtcMilliseconds();
        SDateTime::SetClock([ms] { return ms; });
    }

    // An object whose schedule keeps the zone given (none: the local zone).
    static CInfoObjectPtr Parent(unsigned int zoneId = 0) {
        CInfoObjectPtr o(new CInfoObject(nullptr));
        o->SetObjectId(77);
        if (zoneId) {
            o->SetPropBool(ScheduleProps::kKeepOwnTimeZone, true);
            o->GetSchedulingBag()->SetPropLong(ScheduleProps::kTimeZoneId, static_cast<int32_t>(zoneId));
        }
        return o;
    }

    static SDateTime Start(CScheduleInfo& s) { return s.GetStartTime(); }

  private:
    std::string m_oldTz;
    bool m_hadTz = false;
};

}  // namespace ScheduleTest
