#pragma once
// The rows of the strip under the daily statistics glucose graph: carbohydrate boxes, insulin
// boxes and note markers placed at the time of each entry of the day, or a legacy meter's ketone
// markers. The inherited drawing (graph 2) draws the strip's frame and row lines first; the row
// drawing then reads the row lines it recorded and the point times set with fnSetPathData().
//
// The arrays are the caller's fixed-size day arrays (at most 150 points); the notes record holds
// at most 48 notes. Counts beyond either are not read.
#include <cairo.h>

#include "DailyLineGraphComponent.h"
#include "stNotesData.h"

class DialyStatsComponent : public DailyLineGraphComponent {
 public:
  // The insulin and carbohydrate values of each point: meal, basal, correction, carbohydrate and
  // user change, in that order.
  void setData(const DailyStatDay::Points* meal, const DailyStatDay::Points* basal,
               const DailyStatDay::Points* correction, const DailyStatDay::Points* carbs,
               const DailyStatDay::Points* userChange);
  void setKetoneData(const DailyStatDay::Points* values, int count);
  void setNotesData(const stNotesData* notes) { m_pNotesData = notes; }
  // Setters despite their names.
  void getPDFflag(bool on) { bPDFflag = on; }
  void getBlackAndWhiteFlag(bool on) { bBWFlag = on; }

  void carbsRender(cairo_t* cr);
  void insulinRender(cairo_t* cr);
  void notesRender(cairo_t* cr);
  void ketonesRender(cairo_t* cr);

  // The ketone-present marker as the strip receives it (a ketone test without a value).
  static constexpr double kKetonePresent = 4275730004.0;

 private:
  double right() const { return m_dbLeft + m_dbWidth; }
  double valueAt(const DailyStatDay::Points* values, int i) const { return values ? (*values)[i] : 0; }

  const DailyStatDay::Points* m_mealData = nullptr;
  const DailyStatDay::Points* m_correctionData = nullptr;
  const DailyStatDay::Points* m_basalData = nullptr;
  const DailyStatDay::Points* m_carbsData = nullptr;
  const DailyStatDay::Points* m_userChangeData = nullptr;
  const DailyStatDay::Points* m_ketoneData = nullptr;
  int m_nKetoneReadings = 0;
  bool bPDFflag = false;
  bool bBWFlag = false;
  const stNotesData* m_pNotesData = nullptr;
};
