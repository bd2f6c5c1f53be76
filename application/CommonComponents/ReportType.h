#pragma once
// Report type ids of the report set, the configured flags and the report preferences file.
enum class ReportType : unsigned {
  Snapshot = 6110,
  ModalDay = 6111,
  LogBook = 6112,
  DailyStatistics = 6113,    // the only report with its own date range
  MealEventAverages = 6114,  // not offered for legacy meters
  MeterSettings = 6115,      // not offered for legacy meters
};

constexpr unsigned kFirstReportType = 6110;
constexpr unsigned kReportTypeCount = 6;

// True for the six report ids above.
constexpr bool isReportType(long type) {
  return type >= static_cast<long>(kFirstReportType) && type < static_cast<long>(kFirstReportType + kReportTypeCount);
}
