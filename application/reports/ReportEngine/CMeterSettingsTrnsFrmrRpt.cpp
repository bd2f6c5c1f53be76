/*
 * Turns the settings read from a meter into lines of display text, grouped in sections. The
 * constructor builds everything at once: it sets the glucose unit text first, since many rows end
 * with it, then runs one builder per section with a section step between them. All rows go through
 * a single append method that also counts them for the current section, so the flat list can be
 * split again by those counts. Mode and status members record which variant of a section was
 * written, because the number of rows differs between variants.
 */
#include "CMeterSettingsTrnsFrmrRpt.h"

#include <algorithm>

#include "CNameVO.h"
#include "CReportSettingVO.h"
#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "ReportEngineSupport.h"
#include "stDeviceObject.h"

using reportengine::formatText;
using reportengine::numberText;
using reportengine::text;

namespace {

constexpr int kOn = 1203;
constexpr int kOff = 1201;

std::string twoDigits(int value) { return value < 10 ? vantrel::joined("0", std::to_string(value)) : std::to_string(value); }

// Insulin amounts are stored in half units, so 5 is shown as 2.5.
std::string insulinText(int halfUnits) { return numberText(halfUnits * 0.5, 1); }

// Accepts 12 to 32 quarter hours, that is 3 to 8 hours; 14 gives 3:30. Anything else gives a
// single space, so the caller still adds its row and later rows keep their place.
std::string durationText(int quarterHours) {
  if (quarterHours < 12 || quarterHours > 32) {
    return " ";
  }
  return std::to_string(quarterHours / 4) + ":" + twoDigits((15 * quarterHours) % 60) + " " + text(1785);
}

// Factors outside 1 to 99 are not printed; the callers put another text or a blank in their place.
bool plausibleFactor(int factor) { return factor >= 1 && factor <= 99; }

}  // namespace

CMeterSettingsTrnsFrmrRpt::CMeterSettingsTrnsFrmrRpt(CMRXDate, CMRXDate) : m_device(reportengine::uiDeviceData()) {
  GetMeterSettingsData();
}

// Text and count must change together, since the list itself holds no section marks. Adding to the
// list directly would shift the boundaries of all later sections.
void CMeterSettingsTrnsFrmrRpt::AddRow(std::string rowText) {
  m_arrRowText.push_back(std::move(rowText));
  ++m_nSectionRows[m_nSection];
}

void CMeterSettingsTrnsFrmrRpt::GetMeterSettingsData() {
  m_pReportSet = CReportSettingVO::Instance().getReportSet();
  m_pGlucoseTargets = CReportSettingVO::Instance().getGlucoseTargets();
  // Must come before the builders, as the range and target texts append this unit. A unit flag of
  // 0 means mmol here and in the methods below.
  m_strGlucoseUnit = text(m_device.nGluUnits_$gunits != 0 ? 1180 : 1537);
  AddPatientRows();
  // The section step is skipped together with the rows, so hidden insulin information leaves no
  // empty section behind.
  if (!reportengine::insulinInfoHidden(m_device)) {
    NextSection();
    AddCalculatorRows();
  }
  NextSection();
  AddInsulinLogRows();
  NextSection();
  AddNotesRows();
  NextSection();
  AddReminderRows();
  NextSection();
  AddWeeklyPatternRows();
  NextSection();
  AddDoseIncrementRows();
  NextSection();
  AddGeneralRows();
  NextSection();
  AddReportTargetRows();
}

// Limits are stored as whole numbers and printed unchanged unless the unit flag is 0, when both
// are converted and shown with one decimal. The unit follows once, after the upper limit.
std::string CMeterSettingsTrnsFrmrRpt::GlucoseRangeText(int low, int high) const {
  if (m_device.nGluUnits_$gunits != 0) {
    return std::to_string(low) + " - " + std::to_string(high) + " " + m_strGlucoseUnit;
  }
  return numberText(reportengine::mmolOf(low), 1) + " - " + numberText(reportengine::mmolOf(high), 1) + " " +
         m_strGlucoseUnit;
}

std::string CMeterSettingsTrnsFrmrRpt::SingleTargetText(int value) const {
  if (m_device.nGluUnits_$gunits != 0) {
    return std::to_string(value) + " " + m_strGlucoseUnit;
  }
  return numberText(reportengine::mmolOf(value), 1) + " " + m_strGlucoseUnit;
}

std::string CMeterSettingsTrnsFrmrRpt::CorrectionFactorText(int factor) const {
  if (m_device.nGluUnits_$gunits != 0) {
    return formatText(text(1633), {factor});
  }
  // The converted factor is seldom whole, so the first placeholder of the template is changed to
  // one decimal before it is filled.
  return formatText(reportengine::reformatFirst(text(1693), "%.1f"), {numberText(reportengine::mmolOf(factor), 1)});
}

std::string CMeterSettingsTrnsFrmrRpt::ClockText(int hour, int minute) const {
  if (m_device.nClockType_$clktyp != 1) {
    return twoDigits(hour) + ":" + twoDigits(minute);
  }
  // Clock type 1 is the 12-hour form: hour 0 becomes 12, 13 becomes 1, and 12 stays 12. The
  // half-day text is chosen from the original hour, so 0 and 12 remain distinct.
  const int shown = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  return twoDigits(shown) + ":" + twoDigits(minute) + " " + text(hour >= 0 && hour <= 11 ? 1452 : 1453);
}

void CMeterSettingsTrnsFrmrRpt::AddPatientRows() {
  using reportengine::meterText;
  const std::string first = meterText(m_device.sz_FirstName_$ptname, sizeof(m_device.sz_FirstName_$ptname));
  const std::string middle = meterText(m_device.sz_MiddleName_$ptname, sizeof(m_device.sz_MiddleName_$ptname));
  const std::string last = meterText(m_device.sz_SecondName_$ptname, sizeof(m_device.sz_SecondName_$ptname));
  // The hide box promises that only the initials are printed: no whole name and no ID row.
  if (CReportSettingVO::Instance().getName()->isHideName() != 0) {
    AddRow(GlobalVariableClass::initialsLine({first, middle, last}));
    return;
  }
  // The parts are joined as they are, so an empty middle name leaves two spaces between the
  // others.
  AddRow(first + " " + middle + " " + last);
  AddRow(meterText(m_device.sz_PatientID_$ptid, sizeof(m_device.sz_PatientID_$ptid)));
}

void CMeterSettingsTrnsFrmrRpt::AddCalculatorRows() {
  const int status = m_device.nStatusInsulinCalculator_$insenbl;
  // Any positive status prints as on, but only 1 and 2 have detail rows; another positive value
  // gives the state row alone.
  AddRow(text(status > 0 ? kOn : kOff));
  if (status == 1) {
    m_nInsCalMode = 1;
    AddBasicCalculatorRows();
  } else if (status == 2) {
    m_nInsCalMode = 2;
    AddAdvancedCalculatorRows();
  }
}

void CMeterSettingsTrnsFrmrRpt::AddBasicCalculatorRows() {
  AddRow(text(1643));
  for (int dose : m_device.nUnitsOfInsulin_$mlcalset) {
    // A dose outside 0 to 100 half units, or 0 to 50 units, becomes an empty row instead of being
    // left out, so the following rows keep their positions.
    AddRow(dose >= 0 && dose <= 100 ? insulinText(dose) + " " + text(1576) : std::string());
  }
  AddRow(GlucoseRangeText(m_device.nTargetRatioLowRange_$bgtgrng[0], m_device.nTargetRatioHighRange_$bgtgrng[0]));
  const int factor = m_device.nDropRatio_$bgdrop[0];
  // The factor is shown only when its setup status is 1 and its value is plausible; otherwise a
  // fixed text takes the row.
  AddRow(m_device.nCorrectionSetUpStatus_$corsetup == 1 && plausibleFactor(factor) ? CorrectionFactorText(factor)
                                                                                    : text(1641));
  AddRow(durationText(m_device.nInsulinDuration_$insdur));
}

template <typename Text>
void CMeterSettingsTrnsFrmrRpt::AddByTimeOfDay(Text entryText) {
  // Adds five rows, a blank one and then entries 1 to 4. Entry 0 is not used here; it holds the
  // single value for the whole day, which callers print as one row in their other mode. The arrays
  // behind entryText therefore need at least five elements.
  AddRow(" ");
  for (int entry = 1; entry <= 4; ++entry) {
    AddRow(entryText(entry));
  }
}

void CMeterSettingsTrnsFrmrRpt::AddAdvancedCalculatorRows() {
  const stDeviceObject& d = m_device;
  AddRow(text(1644));
  // Food is entered as grams (0) or servings (1). Any other value adds no food rows and leaves the
  // related mode members at their initial values.
  const int food = d.nCalculateFoodEnter_$calfdent;
  if (food == 0) {
    m_nCarbInputMode = 1;
    AddRow(text(1777));
    const auto ratio = [&d](int entry) { return formatText(text(1640), {d.nCarbRatioPerGrams_$carbgm[entry]}); };
    if (d.nSetCarbRatioByTimeDay_$carbgm == 0) {
      m_nCarbRatioMode = 1;
      AddRow(ratio(0));
    } else {
      m_nCarbRatioMode = 2;
      AddByTimeOfDay(ratio);
    }
  } else if (food == 1) {
    m_nCarbInputMode = 2;
    AddRow(text(1570));
    static constexpr int kServingGrams[] = {10, 12, 15};
    const int size = d.nGramOfCarbs_$crbsrv;
    // The size is a code, not grams: 0, 1 and 2 index the table, so 1 means 12 g. Code 3 stands
    // for 12.5 g and needs a decimal placeholder, and an unknown code still takes up a row.
    if (size >= 0 && size <= 2) {
      AddRow(formatText(text(1563), {kServingGrams[size]}));
    } else if (size == 3) {
      AddRow(formatText(reportengine::replaceAll(text(1563), "%d", "%.1f"), {12.5}));
    } else {
      AddRow(" ");
    }
    const std::string perServing = reportengine::reformatFirst(text(1637), "%.1f");
    const auto amount = [&d, &perServing](int entry) {
      // Amounts per serving are stored in half units, so 3 is shown as 1.5.
      return formatText(perServing, {insulinText(d.nInsulinUnit_$carbsrv[entry])});
    };
    if (d.nSetCarbRatioByTimeDay_$carbsrv == 0) {
      m_nServingInsulinMode = 1;
      reportengine::logLine("CARBSRV=" + std::to_string(d.nInsulinUnit_$carbsrv[0]) + ", " +
                            std::to_string(d.nInsulinUnit_$carbsrv[1]));
      AddRow(amount(0));
    } else {
      m_nServingInsulinMode = 2;
      AddByTimeOfDay(amount);
    }
  }
  AddRow(text(d.nCorrEntry_$corentry == 0 ? 1636 : 1283));
  // A single target and a low-high range are stored in different arrays, each with its own flag
  // for values by time of day. Each branch must read the flag that belongs to its array.
  if (d.nCorrEntry_$corentry == 0) {
    const auto target = [this, &d](int entry) { return SingleTargetText(d.nTargetRatio_$bgtrgt[entry]); };
    m_nTargetMode = d.nSettrgtTypeByTimeDay_$bgtrgt == 0 ? 1 : 2;
    if (m_nTargetMode == 1) {
      AddRow(target(0));
    } else {
      AddByTimeOfDay(target);
    }
  } else {
    const auto range = [this, &d](int entry) {
      return GlucoseRangeText(d.nTargetRatioLowRange_$bgtgrng[entry], d.nTargetRatioHighRange_$bgtgrng[entry]);
    };
    m_nTargetMode = d.nSettrgtTypeByTimeDay_$bgtgrng == 0 ? 1 : 2;
    if (m_nTargetMode == 1) {
      AddRow(range(0));
    } else {
      AddByTimeOfDay(range);
    }
  }
  const auto factor = [this, &d](int entry) {
    const int f = d.nDropRatio_$bgdrop[entry];
    // An implausible factor still returns a space, so each time of day keeps its own row.
    return plausibleFactor(f) ? CorrectionFactorText(f) : std::string(" ");
  };
  m_nBGDropMode = d.nSetBGDropByTimeDay_$bgdrop == 0 ? 1 : 2;
  if (m_nBGDropMode == 1) {
    AddRow(factor(0));
  } else {
    AddByTimeOfDay(factor);
  }
  AddRow(durationText(d.nInsulinDuration_$insdur));
  AddRow(text(d.nEnableDisableInsulinInBody_$insdur == 1 ? 1575 : 1567));
}

void CMeterSettingsTrnsFrmrRpt::AddInsulinLogRows() {
  // Only 1 counts as on. The long-acting row depends on the log itself being on, so it is not
  // looked at in the other case.
  if (m_device.nStatusOfLogInsulinButton$inslog == 1) {
    m_nInsulinLogStatus = 1;
    AddRow(text(kOn));
    AddRow(text(1222));
    if (m_device.nLogLongActingInsulin$inslog == 1) {
      m_nLongActingLog = 1;
      AddRow(text(1158));
    }
  } else {
    m_nInsulinLogStatus = 2;
    AddRow(text(kOff));
  }
}

void CMeterSettingsTrnsFrmrRpt::AddNotesRows() {
  if (m_device.nTagStatus_$tagsenbl != 1) {
    AddRow(text(kOff));
    return;
  }
  m_nNotesStatus = 1;
  AddRow(text(kOn));
  for (int k = 0; k < 11; ++k) {
    // A note slot whose first character is 0 is empty and skipped, so the rows close up and the
    // count tells how many were printed.
    if (m_device.szNotes[k][0] != 0) {
      AddRow(reportengine::meterText(m_device.szNotes[k], sizeof(m_device.szNotes[k])));
      ++m_nNotesCount;
    }
  }
  // With notes on but none filled in, a fixed text takes the row while m_nNotesCount stays 0, so
  // the count still means real notes.
  if (m_nNotesCount == 0) {
    AddRow(text(1198));
  }
}

void CMeterSettingsTrnsFrmrRpt::AddReminderRows() {
  const stDeviceObject& d = m_device;
  // The count comes from the meter: never past the reminder arrays.
  const int count = std::clamp(d.nReminderCount$getrmndr, 0, stDeviceObject::kReminderCount);
  // Remembered because entries with an unknown type are skipped, so the reminder count alone can't
  // tell whether a row was added.
  const int firstRow = static_cast<int>(m_arrRowText.size());
  for (int i = 0; i < count; ++i) {
    static constexpr int kKindText[] = {1204, 1233, 1061};
    const int type = d.nReminderType_$rmndr[i];
    // Also guards the kKindText lookup below, which uses type - 1 as its index.
    if (type < 1 || type > 3) {
      continue;
    }
    reportengine::logLine("get i value " + std::to_string(i));
    const int hour = d.nHH_$rmndr[i], minute = d.nMM_$rmndr[i];
    // Type 3 prints its hours and minutes as plain digits with its own suffix, whatever the clock
    // setting; the other types follow the meter's clock form.
    const std::string time =
        type == 3 ? twoDigits(hour) + ":" + twoDigits(minute) + " " + text(1848) : ClockText(hour, minute);
    const int index = d.nReminderStringIndex_$rmndr[i];
    std::string reminderText;
    // Indexes 10 to 12 select built-in texts, so 11 gives text 1583. This test comes first, so
    // these values never reach the meter's own strings, which are numbered from 1. An index
    // outside both ranges leaves the text empty.
    if (index >= 10 && index <= 12) {
      reminderText = text(1582 + index - 10);
    } else if (index >= 1 && index <= stDeviceObject::kReminderCount) {
      reminderText = reportengine::meterText(d.sz_str_$rmndrstr[index - 1], sizeof(d.sz_str_$rmndrstr[index - 1]));
    }
    const std::string state = text(d.nStatusOfReminder_$rmndr[i] != 0 ? kOn : kOff);
    AddRow(state + " - " + time + " - " + text(kKindText[type - 1]) + " - " + " " + " " + reminderText);
  }
  // Keeps the section from having no rows at all when no reminder was printed.
  if (static_cast<int>(m_arrRowText.size()) == firstRow) {
    AddRow(std::string());
  }
}

void CMeterSettingsTrnsFrmrRpt::AddWeeklyPatternRows() {
  // A status other than 0 or 1 adds no row, and m_nWeeklyPatternStatus keeps its initial value.
  if (m_device.nStatus_$wktrend == 1) {
    m_nWeeklyPatternStatus = 1;
    AddRow(text(kOn));
    AddRow(GlucoseRangeText(m_device.nTargetRangeLow_$wktrend, m_device.nTargetRangeHigh_$wktrend));
  } else if (m_device.nStatus_$wktrend == 0) {
    m_nWeeklyPatternStatus = 0;
    AddRow(text(kOff));
  }
}

void CMeterSettingsTrnsFrmrRpt::AddDoseIncrementRows() {
  // A rate other than 0 or 1 adds nothing, so this section can have no rows.
  if (m_device.nDoseIncRate_$insdose == 1) {
    AddRow(text(1440));
  } else if (m_device.nDoseIncRate_$insdose == 0) {
    AddRow(DecimalText::shownInText(text(1441)));
  }
}

void CMeterSettingsTrnsFrmrRpt::AddGeneralRows() {
  const stDeviceObject& d = m_device;
  AddRow(reportengine::meterDateInWords() + " " + ClockText(d.nHour_$time, d.nMinutes_$time));
  AddRow(text(d.nClockType_$clktyp == 1 ? 1006 : 1007));
  const int language = d.nLanguageID_$lang;
  // Language codes 0 to 8 serve as configuration keys; any other code gives an empty row, so the
  // sound rows stay in place.
  AddRow(language >= 0 && language <= 8 ? reportengine::configValue(std::to_string(language)) : std::string());
  // The reminder sound comes before the button sound. A value other than 0 or 1 adds no row, so
  // the section can have fewer rows.
  for (int sound : {d.nReminderSoundStatus_$rmndrsnd, d.nStatusBtnSound}) {
    if (sound == 1 || sound == 0) {
      AddRow(text(sound == 1 ? kOn : kOff));
    }
  }
}

std::string CMeterSettingsTrnsFrmrRpt::MealRangeText(double low, double high) const {
  if (m_device.nGluUnits_$gunits != 0) {
    return numberText(low, 0) + " - " + numberText(high, 0) + " " + m_strGlucoseUnit;
  }
  // The limits are cut to whole numbers before the conversion, so a fraction in them does not
  // affect the mmol text.
  return numberText(reportengine::mmolOf(static_cast<int>(low)), 1) + " - " +
         numberText(reportengine::mmolOf(static_cast<int>(high)), 1) + " " + m_strGlucoseUnit;
}

void CMeterSettingsTrnsFrmrRpt::AddReportTargetRows() {
  const reportengine::ReportTargets targets = reportengine::reportTargets();
  // The meter's own range is used only when the report asks for it and the weekly pattern is on;
  // otherwise the custom range fills the row. Either way the section has three rows: general,
  // before meal and after meal.
  if (targets.meterRange && m_device.nStatus_$wktrend == 1) {
    AddRow(GlucoseRangeText(m_device.nTargetRangeLow_$wktrend, m_device.nTargetRangeHigh_$wktrend));
  } else {
    AddRow(MealRangeText(targets.customMin, targets.customMax));
  }
  AddRow(MealRangeText(targets.beforeMealMin, targets.beforeMealMax));
  AddRow(MealRangeText(targets.afterMealMin, targets.afterMealMax));
}
