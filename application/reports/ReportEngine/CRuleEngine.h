#pragma once
// Turns the figures of one report period into at most six observation notes for the snapshot
// report, by a fixed sequence of rules over the period's transformers.
#include <string>
#include <vector>

class CSnapshotTransformer;
class CModalDayTrnsFrmrRpt;
class CMealEventTrnsFrmrRpt;
class CDailyStatisticsTrnsFrmrRpt;

class CRuleEngine {
 public:
  // `insulinRules`: true for a meter that is not a legacy meter. `previousReadingsPerDay`: readings
  // per day with readings of the period just before (0 switches the testing-frequency rule off).
  // `notes` is emptied and refilled.
  void ExecuteRules(const CSnapshotTransformer& snapshot, const CModalDayTrnsFrmrRpt& modalDay,
                    const CMealEventTrnsFrmrRpt& mealEvent, bool insulinRules, float previousReadingsPerDay,
                    std::vector<std::string>& notes, const CDailyStatisticsTrnsFrmrRpt& dailyStatistics) const;
};
