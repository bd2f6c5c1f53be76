#include "CRptPreferencesFormatter.h"

#include <vector>

#include "CReportSettingVO.h"
#include "DecimalText.h"
#include "ReportType.h"

namespace {

// A text field. A tab, CR or LF would split the record, so each becomes a blank; files
// written before read the same, since their texts could hold none of them.
std::string textField(const std::string& text) {
  std::string field = text;
  for (char& c : field) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return field + '\t';
}

std::string intField(long value) { return std::to_string(value) + '\t'; }

// A glucose value to the nearest whole number ("%.0f"), whatever the process's locale.
std::string glucoseField(double value) { return DecimalText::fixed(value, 0, '.') + '\t'; }

std::string dateFields(const CMRXDate& date) {
  return intField(date.m_imonth) + intField(date.m_iday) + intField(date.m_iyear);
}

// Type, meal targets and, for the daily statistics, its own dates (else the settings' dates).
std::string reportFields(const CReportVO& report, const CReportSettingVO& settings) {
  std::string fields = intField(report.getReportType()) + glucoseField(report.beforeMealMin) +
                       glucoseField(report.beforeMealMax) + glucoseField(report.afterMealMin) +
                       glucoseField(report.afterMealMax);
  if (report.getReportType() == static_cast<unsigned>(ReportType::DailyStatistics)) {
    const CTimeFrameVO* frame = report.getTimeFrame() ? report.getTimeFrame().get() : settings.getTimeFrame().get();
    const CTimeFrameVO none;
    if (!frame) frame = &none;
    fields += dateFields(frame->getStartDate()) + dateFields(frame->getEndDate());
  }
  return fields;
}

}  // namespace

void CRptPreferencesFormatter::FormatReportPreferencesString(CReportSettingVO& settings, std::string& out) const {
  out += GetUserDetails(settings) + "\r\n";
  out += GetTimeFrameDetails(settings) + "\r\n";
  out += GetSelectReportDetails(settings) + "\r\n";
  out += GetGlucoseTargetDetails(settings) + "\r\n";
  out += GetAutoSaveOptionDetails(settings) + "\r\n";
  out += GetColorPrintAndQuickPrintDetails(settings) + "\r\n";
}

std::string CRptPreferencesFormatter::GetUserDetails(const CReportSettingVO& settings) const {
  const CNameVO* name = settings.getName().get();
  if (!name) return "\t\t\t\t\t";
  return textField(name->getFirstName()) + textField(name->getMiddleName()) + textField(name->getLastName()) +
         textField(name->getPatientID()) + intField(name->isHideName());
}

std::string CRptPreferencesFormatter::GetTimeFrameDetails(const CReportSettingVO& settings) const {
  const CTimeFrameVO* frame = settings.getTimeFrame().get();
  return frame ? intField(frame->getType()) : "\t";
}

std::string CRptPreferencesFormatter::GetSelectReportDetails(const CReportSettingVO& settings) const {
  const CReportSetVO* set = settings.getReportSet().get();
  if (!set) return "";
  // A report that is not configured leaves no fields and no "~", so the record always reads
  // back as the reports it holds.
  std::string record;
  for (int slot = 0; slot < CReportSetVO::kSlots; ++slot) {
    const std::shared_ptr<CReportVO> report = set->getReportSet(slot);
    if (!report) break;
    const unsigned type = report->getReportType();
    if (!isReportType(type) || !settings.getReportConfigured(type)) continue;
    if (!record.empty()) record += "~\t";
    record += reportFields(*report, settings);
  }
  return record;
}

std::string CRptPreferencesFormatter::GetGlucoseTargetDetails(CReportSettingVO& settings) const {
  CGlucoseTargetsVO* targets = settings.getGlucoseTargets().get();
  if (!targets) return "\t\t\t\t";
  double min = targets->getCustomRangeMin(), max = targets->getCustomRangeMax();
  if (targets->getDefaultRangeType() == 1) {
    // An edit for this run only: keep what the file held (70-140 when it held nothing yet).
    min = targets->hasStoredCustomRange() ? targets->getStoredCustomRangeMin() : 70;
    max = targets->hasStoredCustomRange() ? targets->getStoredCustomRangeMax() : 140;
    targets->setDefaultRangeType(0);
  }
  targets->setStoredCustomRange(min, max);
  return intField(targets->getTargetRangeType()) + glucoseField(min) + glucoseField(max) +
         glucoseField(targets->getHypoThreshold());
}

std::string CRptPreferencesFormatter::GetAutoSaveOptionDetails(const CReportSettingVO& settings) const {
  const CAutoSaveVO* autoSave = settings.getAutoSave().get();
  if (!autoSave) return "0\t0\t\t\t";
  return intField(autoSave->isEnabled()) + intField(autoSave->getFileNameFormat()) + textField(autoSave->getPath()) +
         textField(autoSave->getStrFileNameFormat());
}

std::string CRptPreferencesFormatter::GetColorPrintAndQuickPrintDetails(const CReportSettingVO& settings) const {
  return intField(settings.isColorPrint()) + intField(settings.isQuickPrint());
}
