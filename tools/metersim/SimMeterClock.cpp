/*
 * Runs a meter's clock as a base time plus the time elapsed since it was set. Fields are converted
 * to seconds as if they were UTC, so no time zone or daylight saving change disturbs the
 * arithmetic; computerTime() alone reads local time.
 */
#include "SimMeterClock.h"

#include "MalClock.h"

namespace {

time_t fromFields(const MeterDateTime& at) {
  struct tm f = {};
  f.tm_year = at.year - 1900;
  f.tm_mon = at.month - 1;
  f.tm_mday = at.day;
  f.tm_hour = at.hour;
  f.tm_min = at.minute;
  f.tm_sec = at.second;
  return timegm(&f);
}

MeterDateTime toFields(time_t t, bool local) {
  struct tm f = {};
  if (local) {
    localtime_r(&t, &f);
  } else {
    gmtime_r(&t, &f);
  }
  return {f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec};
}

}  // namespace

SimMeterClock::SimMeterClock(std::function<int64_t()> nowMs) : nowMs_(std::move(nowMs)) { set(MeterDateTime{}); }

int64_t SimMeterClock::elapsedBaseMs() const { return nowMs_ ? nowMs_() : MalClock::instance()->nowMs(); }

void SimMeterClock::set(const MeterDateTime& at) {
  base_ = fromFields(at);
  startMs_ = elapsedBaseMs();
}

MeterDateTime SimMeterClock::now() const {
  const int64_t elapsed = elapsedBaseMs() - startMs_;
  // Set to 12:00:00 and read 90,500 ms later, the clock shows 12:01:30; the part second is cut
  // off.
  return toFields(base_ + static_cast<time_t>(elapsed / 1000), false);
}

int64_t SimMeterClock::secondsOf(const MeterDateTime& at) { return fromFields(at); }

MeterDateTime SimMeterClock::fieldsOf(int64_t seconds) { return toFields(static_cast<time_t>(seconds), false); }

// timegm normalises fields that are out of range, so an impossible date comes back different:
// 2025-02-30 returns as 2025-03-02.
bool SimMeterClock::isValid(const MeterDateTime& at) { return toFields(fromFields(at), false) == at; }

MeterDateTime SimMeterClock::computerTime(int offsetMinutes) {
  return toFields(time(nullptr) + static_cast<time_t>(offsetMinutes) * 60, true);
}
