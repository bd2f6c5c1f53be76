/*
 * Builds the list of observation notes in a fixed order that is also their priority: from the
 * average rule on, a rule is tried only while fewer than six notes are present. The figures it
 * tests itself come from row 0 of the snapshot table, while the modal-day and snapshot
 * transformers append their own notes to the same list. Two flags let one finding suppress a later
 * rule.
 */
#include "CRuleEngine.h"

#include <cmath>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CSnapshotTransformer.h"
#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace {

constexpr size_t kMaxNotes = 6;
constexpr int kDaysWithoutInsulin = 1425;
// Our own text for a single day, so the note does not read "1 days".
constexpr int kOneDayWithoutInsulin = 2705;

bool room(const std::vector<std::string>& notes) { return notes.size() < kMaxNotes; }

std::string plainText(int id) { return reportengine::formatText(reportengine::text(id), {}); }

// Testing frequency against the previous period: a change of more than 10 %.
void testingFrequencyRule(float current, float previous, std::vector<std::string>& notes) {
  int p = 0;
  int direction = 0;
  if (current > previous + 10.0f * previous / 100.0f) {
    // Going from 4 to 5 passes the limit of 4.4 and gives 25 %. Subtracting 0.5 before ceil rounds
    // an exact half down, so 12.5 becomes 12.
    p = static_cast<int>(std::ceil(static_cast<double>((current - previous) * 100.0f / previous) - 0.5));
    direction = 1792;
  } else if (previous - 10.0f * previous / 100.0f > current) {
    p = static_cast<int>(std::ceil(static_cast<double>((previous - current) * 100.0f / previous) - 0.5));
    direction = 1793;
  } else {
    return;
  }
  // The pair %d%s has to be replaced first, since replacing %s for the direction earlier would
  // also hit the one behind %d.
  std::string note =
      reportengine::replaceAll(reportengine::text(1430), "%d%s", GlobalVariableClass::withPercentSign(std::to_string(p)));
  notes.push_back(reportengine::replaceAll(note, "%s", reportengine::text(direction)));
}

}  // namespace

void CRuleEngine::ExecuteRules(const CSnapshotTransformer& snapshot, const CModalDayTrnsFrmrRpt& modalDay,
                               const CMealEventTrnsFrmrRpt& /*mealEvent*/, bool insulinRules,
                               float previousReadingsPerDay, std::vector<std::string>& notes,
                               const CDailyStatisticsTrnsFrmrRpt& dailyStatistics) const {
  const CReportTable& figures = snapshot.m_dResultTable;
  const int units = reportengine::uiDeviceData().nGluUnits_$gunits;
  notes.clear();

  if (static_cast<int>(figures.at(0, 13)) >= 2) {
    modalDay.GetRule1NotesInfo(notes);
  }
  snapshot.GetRule2and3NotesInfo(notes);

  bool averageOutOfRange = false;
  if (room(notes)) {
    const float average = static_cast<float>(figures.at(0, 5));
    const float low = units != 0 ? 110.0f : 6.1f;
    const float high = units != 0 ? 180.0f : 10.0f;
    // The margin of 0.01 keeps an average at a limit, such as 10.0, inside the range despite float
    // rounding. An average of 0 is not taken as low.
    averageOutOfRange = (low - average > 0.01f && average > 0.0f) || (average - high > 0.01f);
    if (averageOutOfRange) {
      notes.push_back(DecimalText::shownInText(reportengine::text(units == 1 ? 1421 : 1558)));
    }
  }
  bool fewReadings = false;
  // An average noted as out of range leaves out the note on few readings, and that note in turn
  // leaves out the deviation rule that follows.
  if (!averageOutOfRange && room(notes)) {
    const double readings = figures.at(0, 10);
    fewReadings = readings > 0 && readings < 5;
    if (fewReadings) {
      notes.push_back(plainText(1422));
    }
  }
  if (!fewReadings && room(notes)) {
    modalDay.GetRule6NotesInfo(notes);
  }
  if (room(notes)) {
    modalDay.GetRule7NotesInfo(notes);
  }
  if (!reportengine::insulinInfoHidden(reportengine::uiDeviceData()) && insulinRules) {
    const int daysWithout = snapshot.GetDaysWithOutInsulin();
    if (room(notes) && daysWithout != 0) {
      const int id = daysWithout == 1 ? kOneDayWithoutInsulin : kDaysWithoutInsulin;
      notes.push_back(reportengine::formatText(reportengine::text(id), {daysWithout}));
    }
    if (room(notes)) {
      snapshot.GetRule9NotesInfo(notes);
    }
    if (room(notes)) {
      snapshot.GetRule10NotesInfo(notes);
    }
  }
  // A previous value of 0 gives nothing to compare with, and testingFrequencyRule divides by it.
  if (room(notes) && previousReadingsPerDay != 0.0f) {
    testingFrequencyRule(static_cast<float>(figures.at(0, 11)), previousReadingsPerDay, notes);
  }
  const bool legacy = reportengine::isLegacyMeter();
  if (room(notes) && legacy && dailyStatistics.m_bModerateKetone) {
    notes.push_back(plainText(2058));
  }
  if (room(notes) && legacy && dailyStatistics.m_bHighKetone) {
    notes.push_back(plainText(2059));
  }
  // The closing note only accompanies others: an empty list stays empty, and a full one goes
  // without it.
  if (!notes.empty() && room(notes)) {
    notes.push_back(plainText(1429));
  }
}
