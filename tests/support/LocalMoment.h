#pragma once
// Instants given as the wall clock of the process's time zone, for tests that must hold in any
// zone (they also run in zones east and west of UTC with daylight-saving changes).
#include <ctime>

namespace vantrel_test {

// The instant the computer's clock shows as the given date and time. Of the two instants that a
// change back from daylight-saving time shows alike, `later` takes the second; -1 when the zone
// skips that time.
inline time_t localMoment(int year, int month, int day, int hour, int minute, int second = 0, bool later = false) {
  time_t found = -1;
  for (int dst : {0, 1}) {
    struct tm t {};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    t.tm_isdst = dst;
    const time_t moment = mktime(&t);
    struct tm back {};
    if (moment == -1 || localtime_r(&moment, &back) == nullptr) continue;
    if (back.tm_mday != day || back.tm_hour != hour || back.tm_min != minute || back.tm_sec != second) continue;
    if (found == -1 || (later ? moment > found : moment < found)) found = moment;
  }
  return found;
}

}  // namespace vantrel_test
