// Every report transformer keeps every figure it gives, bit for bit, on realistic and on odd record
// stores. The digests below were taken from the transformers as they were before their ordering of
// the records was made faster and shared, and before the day-walking ones indexed the records by
// day; any change of a cell, a note, a day list or of the order of float additions shows here. The
// reports of one set are built in two orders: a transformer that changed the records it shares with
// the others would show in the second.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CLogBookTrnsFrmrRpt.h"
#include "ReportDigest.h"
#include "ReportTestSupport.h"
#include "stDeviceObject.h"

using namespace reporttest;

namespace {

struct Case {
  const char* name;
  uint64_t logbook, daily, meal, snapshot, modalDay, notes;
};

using DigestOf = uint64_t (*)(const Range&);

void expectDigests(const Case& expected, const Range& range) {
  const struct {
    const char* report;
    DigestOf digest;
    uint64_t expected;
  } reports[] = {
      {"logbook", logbookDigest, expected.logbook},     {"daily statistics", dailyStatisticsDigest, expected.daily},
      {"meal events", mealEventDigest, expected.meal},  {"snapshot", snapshotDigest, expected.snapshot},
      {"modal day", modalDayDigest, expected.modalDay}, {"observation notes", observationNotesDigest, expected.notes},
  };
  for (const auto& r : reports) {
    EXPECT_EQ(r.digest(range), r.expected) << expected.name << " " << r.report << " (logbook first)";
  }
  for (auto it = std::rbegin(reports); it != std::rend(reports); ++it) {
    EXPECT_EQ(it->digest(range), it->expected) << expected.name << " " << it->report << " (logbook last)";
  }
}

// The logbook's day blocks: every day with data, a day whose records lie apart counted again.
int logbookDays(const Range& r) { return CLogBookTrnsFrmrRpt(r.start, r.end, 70, 180, 60).GetTotalDaysWithData(); }

struct Store {
  Case digests;
  std::function<Range(DeviceBuilder&)> fill;
  int logbookDays;  // -1: not checked
};

const Store kStores[] = {
    {{"default", 4879524372683637976ULL, 17183615300412579314ULL, 6981733096055180055ULL, 71068095475857840ULL,
      5031320733278840672ULL, 185804176750610894ULL},
     [](DeviceBuilder& b) { return fillScenario(b, 1); },
     90},
    {{"servings mmol", 6745508847218741964ULL, 16474499211709776628ULL, 5516423073140172512ULL,
      3046993696275413397ULL, 7413639583856430598ULL, 9464511029325505419ULL},
     [](DeviceBuilder& b) {
       b.device().nGluUnits_$gunits = 0;
       b.device().nCalculateFoodEnter_$calfdent = 1;
       return fillScenario(b, 1);
     },
     -1},
    {{"hidden", 16987518919568213113ULL, 17781207747202345139ULL, 14532468391363418767ULL, 17746327146388160660ULL,
      17746416081637145823ULL, 3031756339012927980ULL},
     [](DeviceBuilder& b) {
       b.device().nInsCalIconStatus_$inslock = 0;
       return fillScenario(b, 1);
     },
     -1},
    // Four runs of the scenario fill the meter.
    {{"four", 13806782437827655065ULL, 2986834814930008360ULL, 114994778918632898ULL, 2115860125111357546ULL,
      11620645962216699166ULL, 16199337286452197823ULL},
     [](DeviceBuilder& b) { return fillScenario(b, 4); },
     119},
    // Three dates, two of them in two runs each. (The daily figures changed when the daily notes
    // were kept whole: its "A rather long note" was cut before.)
    {{"odd", 6282491802806887990ULL, 3358399771843356383ULL, 17063160052610208053ULL, 17534718385769835512ULL,
      3066899817954120685ULL, 10792357702956777846ULL},
     fillOddStore,
     5},
    // Ties everywhere, in a partly filled store (the newest slots end the arrays) and a full one.
    {{"tied 300", 5130971173632349480ULL, 1326698742065800336ULL, 12615259437003342337ULL, 15828964381351956078ULL,
      12018116428178521325ULL, 16620096130277473201ULL},
     [](DeviceBuilder& b) { return fillTiedStore(b, 300); },
     -1},
    {{"tied full", 12954703694854211416ULL, 9163781011720590926ULL, 7931648348323165797ULL, 11348277472810470616ULL,
      16711619923256540795ULL, 15728384184326024333ULL},
     [](DeviceBuilder& b) { return fillTiedStore(b, stDeviceObject::kMaxRecords); },
     -1},
};

class DayTransformerDigestTest : public ::testing::TestWithParam<Store> {};

TEST_P(DayTransformerDigestTest, EveryReportKeepsItsFigures) {
  const Store& store = GetParam();
  DeviceBuilder b;
  const Range range = store.fill(b);
  if (store.logbookDays >= 0) {
    EXPECT_EQ(logbookDays(range), store.logbookDays);
  }
  expectDigests(store.digests, range);
}

INSTANTIATE_TEST_SUITE_P(Stores, DayTransformerDigestTest, ::testing::ValuesIn(kStores),
                         [](const ::testing::TestParamInfo<Store>& info) {
                           std::string name = info.param.digests.name;
                           for (char& c : name) {
                             c = c == ' ' ? '_' : c;
                           }
                           return name;
                         });

}  // namespace
