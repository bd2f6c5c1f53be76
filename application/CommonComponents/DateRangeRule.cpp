/*
 * Both overloads share one chain of tests: a null end skips the tests that need it, and the first
 * failure decides the id.
 */
#include "DateRangeRule.h"

int DateRangeRule::message(const CMRXDate& start, const CMRXDate& end, const CMRXDate& today) {
  return message(&start, &end, today);
}

int DateRangeRule::message(const CMRXDate* start, const CMRXDate* end, const CMRXDate& today) {
  if (start && start->Compare(today) > 0) return kStartAfterToday;
  if (start && end && end->Compare(*start) < 0) return kEndBeforeStart;
  if (end && end->Compare(today) > 0) return kEndAfterToday;
  return 0;
}
