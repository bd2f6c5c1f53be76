#pragma once
// Fixtures of the report engine tests: a bundle with a small string table whose texts show their
// placeholders, a fixed "today", and a builder that writes records into the UI device data.
#include <gtest/gtest.h>

#include <string>

#include "stDeviceObject.h"

namespace reporttest {

// Today for every test: 3 March 2024.
constexpr int kTodayYear = 2024, kTodayMonth = 3, kTodayDay = 3;

struct Day {
  int year, month, day;
};
// Today plus n days.
Day dayFromToday(int n);

// Writes records into the UI device data, from device entry 0 on, in the order they are added.
class DeviceBuilder {
 public:
  // Clears the UI device data: a mg/dL meter with the advanced calculator shown, grams entry.
  DeviceBuilder();
  stDeviceObject& device() { return d_; }

  DeviceBuilder& glucose(Day day, int hour, int minute, int mgdl, int marking = 0, int tagMask = 0, int table = 0);
  DeviceBuilder& ketone(Day day, int hour, int minute, int value);
  DeviceBuilder& controlSolution(Day day, int hour, int minute, int mgdl);
  // A calculator dose; every amount in half units, carbohydrate in grams (or half servings).
  DeviceBuilder& calcDose(Day day, int hour, int minute, int total, int meal, int correction, int iob,
                          int override = 0, int carbs = 0);
  // Logged insulin: acting type 1 long-acting (basal field), else rapid-acting (bolus field).
  DeviceBuilder& logged(Day day, int hour, int minute, int acting, int halfUnits);
  DeviceBuilder& kind3(Day day, int hour, int minute, int halfUnits);
  int count() const { return next_; }

 private:
  int slot(int kind, Day day, int hour, int minute);
  stDeviceObject& d_;
  int next_ = 0;
};

// Device F1, the small meter many report tests start from: a mg/dL meter with three readings,
// one calculator dose, one long-acting and one rapid-acting dose over 1 and 2 March 2024.
void buildF1(DeviceBuilder& builder);

// One breakfast counted by hand: a reading of 110 before it at 06:30 (marked before meal); the
// meal at 07:00, a calculator dose of 4.0 units meal and 1.0 correction insulin with 50 g;
// logged rapid-acting doses of 2.5 units at 07:10 and 0.5 at 07:15 (the last minute that counts
// with the meal) and 1.5 at 07:16 (too late); readings 30, 60, 61, 120, 180 and 181 minutes
// after the meal: 150, 170, 190, 160, 140 and 300. The first hour after it holds 150 and 170
// (mean 160 at 45 minutes), the second 190 and 160 (175 at 90.5), the third 140 (at 180); the
// bolus is 4.0 + 2.5 + 0.5 = 7.0 units.
void buildBreakfastOnTheHours(DeviceBuilder& builder, Day day);

}  // namespace reporttest

#include <initializer_list>

#include "CReportTable.h"

namespace reporttest {
// Expects cells 0.. of one table row; `tolerance` absorbs the float arithmetic of the figures.
void expectRow(const CReportTable& table, size_t row, std::initializer_list<double> cells, double tolerance = 1e-3);
}  // namespace reporttest

#include "MRXDate.h"

namespace reporttest {
// Today plus n days as a report date.
inline CMRXDate reportDate(int n) {
  const Day d = dayFromToday(n);
  return CMRXDate(d.month, d.day, d.year);
}
}  // namespace reporttest
