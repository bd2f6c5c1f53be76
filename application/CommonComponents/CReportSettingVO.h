#pragma once
// The user's report preferences: the patient on the reports, the report set, its dates and
// glucose targets, auto-save and printing. One process-wide object, read from the report
// preferences file at start and written back by the report configuration screens.
#include <array>
#include <memory>

#include "CAutoSaveVO.h"
#include "CGlucoseTargetsVO.h"
#include "CNameVO.h"
#include "CReportSetVO.h"
#include "CTimeFrameVO.h"
#include "ReportType.h"

class AppConfiguration;
class stDeviceObject;

class CReportSettingVO {
 public:
  // The settings object, created with its defaults on the first call (main thread).
  static CReportSettingVO& Instance();

  CReportSettingVO();

  const std::shared_ptr<CNameVO>& getName() const { return name_; }
  void setName(std::shared_ptr<CNameVO> name) { name_ = std::move(name); }
  const std::shared_ptr<CAutoSaveVO>& getAutoSave() const { return autoSave_; }
  const std::shared_ptr<CTimeFrameVO>& getTimeFrame() const { return timeFrame_; }
  void setTimeFrame(std::shared_ptr<CTimeFrameVO> timeFrame) { timeFrame_ = std::move(timeFrame); }
  const std::shared_ptr<CGlucoseTargetsVO>& getGlucoseTargets() const { return glucoseTargets_; }
  const std::shared_ptr<CReportSetVO>& getReportSet() const { return reportSet_; }
  void setReportSet(std::shared_ptr<CReportSetVO> reportSet) { reportSet_ = std::move(reportSet); }
  unsigned char isColorPrint() const { return colorPrint_; }
  void setColorPrint(unsigned char on) { colorPrint_ = on; }
  unsigned char isQuickPrint() const { return quickPrint_; }
  void setQuickPrint(unsigned char on) { quickPrint_ = on; }
  unsigned char isFirstTime() const { return firstTime_; }
  void setFirstTime(unsigned char first) { firstTime_ = first; }

  // Configured flags per report type 6110-6115; another id is logged and ignored (getters: 0).
  unsigned char getReportConfigured(unsigned type) const;
  void setReportConfigured(unsigned type, unsigned char flag);
  unsigned char getReportConfiguredSmall(unsigned type) const;
  void setReportConfiguredSmall(unsigned type, unsigned char flag);

  // First-use defaults: targets from App_Config and the meter's weekly-pattern range, a two-week
  // time frame starting today, the snapshot report alone (marked configured).
  void Reset();
  void Reset(const AppConfiguration& config, const stDeviceObject& device, const CMRXDate& today);

  // Gives `settings` new parts with the construction defaults and clears both print flags.
  static void setToDefaultSetting(CReportSettingVO& settings);

 private:
  unsigned char firstTime_ = 1;
  std::shared_ptr<CNameVO> name_;
  std::shared_ptr<CAutoSaveVO> autoSave_;
  std::shared_ptr<CTimeFrameVO> timeFrame_;
  std::shared_ptr<CGlucoseTargetsVO> glucoseTargets_;
  std::shared_ptr<CReportSetVO> reportSet_;
  unsigned char colorPrint_ = 0;
  unsigned char quickPrint_ = 0;
  std::array<unsigned char, kReportTypeCount> configured_{};
  std::array<unsigned char, kReportTypeCount> configuredSmall_{};
};
