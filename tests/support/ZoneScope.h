#pragma once
// Puts the process in a time zone for the life of the object (C library and ICU alike), then
// back in UTC.
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <ctime>

namespace vantrel::testing {

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) { set(zone); }
  ~ZoneScope() { set("UTC"); }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  static void set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
  }
};

}  // namespace vantrel::testing
