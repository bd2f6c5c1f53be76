#pragma once
// Digests of the figures the report transformers give, and the record stores they are taken on, so
// that a change of the engine that must keep every report as it is can be checked bit for bit.
#include <cstdint>
#include <string>
#include <vector>

#include "CReportTable.h"
#include "MRXDate.h"
#include "ReportTestSupport.h"
#include "stNotesData.h"

namespace reporttest {

// Text form of every output, hashed (FNV-1a) so that a mismatch is one number to compare.
class Digest {
 public:
  void add(double v);
  void add(const std::string& text);
  void add(const CReportTable& table);
  void add(const stNotesData* notes);
  void add(const std::vector<float>& values);
  void add(const std::vector<std::string>& texts);
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ULL;
};

struct Range {
  CMRXDate start, end;
};

// `copies` runs of the simulated meter's default scenario back to back, each 90 days before the
// next, newest record first as a meter sends them, as many as the meter holds; tag table 0 holds
// the scenario's first tag texts. Returns the range that covers them with a day to spare.
Range fillScenario(DeviceBuilder& b, int copies);

// Odd stores: the same day in runs apart (an hour past 23 sorts it among the next day's records),
// minutes past 59, ketones with and without a value, tagged readings, an evening meal whose follow-
// up readings fall after midnight, records outside the range and kind-3 doses.
Range fillOddStore(DeviceBuilder& b);

// `records` records in no order over ten days, all on the half hours of five hours, so that most
// records share their minute with others of every kind: the order of equal times shows everywhere.
Range fillTiedStore(DeviceBuilder& b, int records);

// Each builds the transformer(s) of one report on the UI device data and digests all they give.
uint64_t logbookDigest(const Range& r);
uint64_t dailyStatisticsDigest(const Range& r);
// Three meal windows: breakfast, lunch and an evening window that reaches into the next day.
uint64_t mealEventDigest(const Range& r);
uint64_t snapshotDigest(const Range& r);
uint64_t modalDayDigest(const Range& r);
// The snapshot's observation notes over the four transformers they read.
uint64_t observationNotesDigest(const Range& r);

}  // namespace reporttest
