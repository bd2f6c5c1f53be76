#pragma once
// Day, month and year as the report configuration screens hand them to each other.
class Date {
 public:
  int day() const { return day_; }
  int month() const { return month_; }
  int year() const { return year_; }
  void setDay(int day) { day_ = day; }
  void setMonth(int month) { month_ = month; }
  void setYear(int year) { year_ = year; }

 private:
  int day_ = 0;
  int month_ = 0;
  int year_ = 0;
};
