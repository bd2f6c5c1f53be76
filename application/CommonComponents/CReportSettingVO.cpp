/*
 * Creates the process-wide settings, fills them with parts and keeps two sets of flags per report
 * type. setToDefaultSetting() replaces the parts with new objects, while Reset() writes into most
 * of the existing ones, so whoever shares those sees the new values. The flag getters and setters
 * find their array slot through flagIndex().
 */
#include "CReportSettingVO.h"

#include "AppConfiguration.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {

// Index of a report type in the configured flags, or -1 (logged with `operation`).
int flagIndex(unsigned type, const char* operation) {
  // With types starting at 6110, type 6112 gives index 2. The lower bound is tested before the
  // unsigned subtraction, which would otherwise wrap.
  if (type >= kFirstReportType && type < kFirstReportType + kReportTypeCount)
    return static_cast<int>(type - kFirstReportType);
  eprintf(0, "%s - Report ID %u is invalid\n", operation, type);
  return -1;
}

}  // namespace

CReportSettingVO& CReportSettingVO::Instance() {
  // Never deleted, so the object stays usable while other statics are destroyed at exit.
  static CReportSettingVO* settings = new CReportSettingVO;
  return *settings;
}

CReportSettingVO::CReportSettingVO() { setToDefaultSetting(*this); }

// Holders of the old parts keep them and no longer see changes made here. The configured flags and
// firstTime_ are left alone.
void CReportSettingVO::setToDefaultSetting(CReportSettingVO& settings) {
  settings.name_ = std::make_shared<CNameVO>();
  settings.autoSave_ = std::make_shared<CAutoSaveVO>();
  settings.timeFrame_ = std::make_shared<CTimeFrameVO>();
  settings.glucoseTargets_ = std::make_shared<CGlucoseTargetsVO>();
  settings.reportSet_ = std::make_shared<CReportSetVO>();
  settings.colorPrint_ = 0;
  settings.quickPrint_ = 0;
}

unsigned char CReportSettingVO::getReportConfigured(unsigned type) const {
  const int index = flagIndex(type, "getReportConfigured");
  return index < 0 ? 0 : configured_[static_cast<size_t>(index)];
}

void CReportSettingVO::setReportConfigured(unsigned type, unsigned char flag) {
  const int index = flagIndex(type, "setReportConfigured");
  if (index >= 0) configured_[static_cast<size_t>(index)] = flag;
}

unsigned char CReportSettingVO::getReportConfiguredSmall(unsigned type) const {
  const int index = flagIndex(type, "getReportConfiguredSmall");
  return index < 0 ? 0 : configuredSmall_[static_cast<size_t>(index)];
}

void CReportSettingVO::setReportConfiguredSmall(unsigned type, unsigned char flag) {
  const int index = flagIndex(type, "setReportConfiguredSmall");
  if (index >= 0) configuredSmall_[static_cast<size_t>(index)] = flag;
}

void CReportSettingVO::Reset() {
  Reset(AppConfiguration::sharedConfigFile(), stDeviceObject::sharedDevObj(), CMRXDate::today());
}

// The parts must not be null: they are dereferenced without a test, and setName(), setTimeFrame()
// and setReportSet() store whatever they are given.
void CReportSettingVO::Reset(const AppConfiguration& config, const stDeviceObject& device, const CMRXDate& today) {
  CNameVO& name = *name_;
  name.setFirstName("");
  name.setLastName("");
  name.setMiddleName("");
  name.setPatientID("");
  name.setHideName(0);

  CAutoSaveVO& autoSave = *autoSave_;
  autoSave.setStrFileNameFormat("");
  autoSave.setPath("");
  autoSave.setEnabled(0);
  autoSave.setFileNameFormat(0);

  CGlucoseTargetsVO& targets = *glucoseTargets_;
  targets.setCustomRange(config.getIntValueOfKey("customGlucoseTargetMin"),
                         config.getIntValueOfKey("customGlucoseTargetMax"));
  // The values are copied, so a later change in the device object does not reach these targets by
  // itself.
  targets.setMeterRange(device.nTargetRangeLow_$wktrend, device.nTargetRangeHigh_$wktrend);
  targets.setHypoThreshold(config.getIntValueOfKey("hypoThreshold"));
  // Type 0 selects the custom range; the meter's range is stored but not in use.
  targets.setTargetRangeType(0);

  // Today's calendar date, taken as numbers rather than read back from a locale's date text.
  timeFrame_->setType(1);
  const CMRXDate start(today.m_imonth, today.m_iday, today.m_iyear);
  CMRXDate end;
  CMRXDate::AddDays(start, end, 14);
  timeFrame_->setStartDate(start);
  timeFrame_->setEndDate(end);

  reportSet_->setReportDefault();
  // The default snapshot is a chosen report: the preferences file keeps only chosen reports.
  setReportConfigured(static_cast<unsigned>(ReportType::Snapshot), 1);
  setReportConfiguredSmall(static_cast<unsigned>(ReportType::Snapshot), 1);
  colorPrint_ = 0;
  quickPrint_ = 0;
}
