#pragma once
#include <cstddef>
#include <cstdint>

// Local date and time as the meter link carries it: a four-digit year (unlike the year-2000
// fields of the meter records), then month 1-12, day, hour, minute and second; 8 bytes.
#pragma pack(push, 1)
struct malTime {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(malTime) == 8);
static_assert(offsetof(malTime, month) == 2 && offsetof(malTime, second) == 6);
