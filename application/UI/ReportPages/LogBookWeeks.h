#pragma once
// The weeks of the logbook of older meter families: the period cut into weeks that start on the
// weekday of its first day, and for each week that holds days with data, the days with glucose
// or ketone readings and their readings by hour. Every reading of an hour is taken, however many
// the hour holds. A page holds whole weeks; how many depends on the largest week.
#include <vector>

#include "MRXDate.h"

class CLogBookTrnsFrmrRpt;

struct LogBookDaySlot {
  CMRXDate date;
  struct Hour {
    double glucoseSum = 0;
    int glucoseCount = 0;
    double ketoneSum = 0;
    int ketoneValues = 0;  // ketone readings with a value
    int ketoneCount = 0;   // every ketone reading, also those that only say a test was made
  };
  Hour hours[24];
  double glucoseSum = 0;
  int glucoseCount = 0;
  int ketoneCount = 0;

  bool hasKetones() const { return ketoneCount > 0; }
};

struct LogBookWeek {
  int number = 0;  // from 1: the period's first week is week 1
  CMRXDate start, last;
  std::vector<LogBookDaySlot> days;  // days with readings, in date order

  // Rows of the week's table: one per day, one more per day with ketone readings.
  int rows() const;
};

class LogBookWeeks {
 public:
  // A ketone reading that says only that a test was made.
  static constexpr double kTestWithoutValue = 65535;

  // The weeks of the period from `start` that hold days of the figures, in order.
  static std::vector<LogBookWeek> gather(const CLogBookTrnsFrmrRpt& figures, const CMRXDate& start);
  // Week tables a page holds, from the largest row count of a week.
  static int tablesPerPage(int largestWeekRows);
};
