#pragma once
// The figures of one day of the daily statistics report, as its graph and tables draw them: the
// day's time points in time order (at most 150) with their glucose, carbohydrate and four insulin
// values, the day's summary, one note text per point and the day's notes (at most 48). They are
// read from a daily-statistics transformer built over that day alone, so the report engine's
// class-wide settings (unit, calculator status, entry mode) are fresh from the device data too.
//
// Every array has its fixed size and every count is brought within it here, so no drawing step
// can read past the end of a day's figures whatever the engine or the meter handed over.
#include <array>
#include <string>
#include <vector>

#include "MRXDate.h"
#include "stNotesData.h"

struct DailyStatDay {
  static constexpr int kMaxPoints = 150;
  // The values of a point, in the order of the engine's day table.
  enum Kind { Glucose, Carbs, Meal, Correction, Basal, UserChange, kKinds };
  using Points = std::array<double, kMaxPoints>;

  DailyStatDay() = default;
  explicit DailyStatDay(const CMRXDate& day);

  int count = 0;            // time points of the day (0 to 150)
  double xMin = 0, xMax = 24;  // the day in hours
  Points minutes{};         // time of each point, minutes after midnight
  Points hours{};           // the same in hours
  std::array<Points, kKinds> values{};
  // The day's average glucose, the totals of the other kinds and the number of notes.
  std::array<double, kKinds + 1> summary{};
  // The note text of each point (a blank for a point without one); `count` entries.
  std::vector<std::string> rowNotes;
  // The day's notes record, when it has notes (at most 48).
  bool hasNotes = false;
  stNotesData notes;

  const Points& of(Kind kind) const { return values[kind]; }
  // Points whose glucose value is above 0.
  int readingCount() const;

  // Device-data slots of `day` that hold a result that is not a control-solution test, in slot
  // order: glucose results (kind 0: a value above 0) or ketone results (kind 1: a value above 0
  // or the ketone-present marker).
  static std::vector<int> resultSlotsOf(int kind, const CMRXDate& day);
  // The points a day of `points` time points shows (the engine's count brought within 0 to 150).
  static int shownPoints(double points);
};
