#pragma once
// Figures of the modal-day report: the readings of the range laid over one day, statistics of
// twelve two-hour buckets and of the whole range, insulin and carbohydrate averages and the
// calculator settings for four periods of the day, and three observation notes.
#include <string>
#include <vector>

#include "CBaseTransfrmr.h"
#include "CReportTable.h"

class CModalDayTrnsFrmrRpt : public CBaseTransfrmr {
 public:
  static constexpr int kBuckets = 12;
  // Periods of the day, in the order of the table's period columns after its first column.
  enum Period { kNight = 0, kMorning = 1, kMidday = 2, kEvening = 3, kPeriods = 4 };

  CModalDayTrnsFrmrRpt(CMRXDate start, CMRXDate end, float targetMin, float targetMax, float hypoThreshold);

  void GetRule1NotesInfo(std::vector<std::string>& notes) const;
  // The note that `count` readings of the period `period` (its name's string id) fell below
  // `threshold`, in the table's words and its language's order.
  static std::string lowReadingsNote(int period, int count, double threshold, bool mgdl);
  void GetRule6NotesInfo(std::vector<std::string>& notes) const;
  void GetRule7NotesInfo(std::vector<std::string>& notes) const;

  // Readings of each two-hour bucket: glucose, hour and minute, in walk order.
  struct BucketReadings {
    std::vector<float> glucose, hour, minute;
  };
  const BucketReadings& bucket(int b) const { return m_buckets[b]; }

  CReportTable m_dResultTable;

 private:
  void GetModalDayRptAttributes(const reportengine::SlotDate& start, const reportengine::SlotDate& end);
  void ReadSettings();
  // Writes one setting of the four periods (entries 1-4 by time of day, else entry 0) into a row.
  void SetPeriodRow(int row, const int* values, bool byTimeOfDay, bool glucose, float scale = 1.0f);

  BucketReadings m_buckets[kBuckets];
  int m_nBucketHypos[kBuckets] = {};
  int m_nBucketAbove[kBuckets] = {};
  std::vector<float> m_periodGlucose[kPeriods];
};
