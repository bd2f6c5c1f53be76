/*
 * Carries a time-frame choice, two dates and an error flag. Setting one leaves the others as they
 * are, so the caller must keep type and dates in step.
 */
#pragma once
// The dates of the reports.
#include "MRXDate.h"

class CTimeFrameVO {
 public:
  // The time-frame choice of the time-frame editor.
  unsigned getType() const { return type_; }
  void setType(unsigned type) { type_ = type; }
  CMRXDate getStartDate() const { return startDate_; }
  void setStartDate(const CMRXDate& date) { startDate_ = date; }
  CMRXDate getEndDate() const { return endDate_; }
  void setEndDate(const CMRXDate& date) { endDate_ = date; }
  unsigned char getError() const { return error_; }
  void setError(unsigned char error) { error_ = error; }

 private:
  // The same type that CReportSettingVO::Reset() sets.
  unsigned type_ = 1;
  CMRXDate startDate_;
  CMRXDate endDate_;
  unsigned char error_ = 0;
};
