#include "CRestoreReportPreferences.h"

#include <glib.h>

#include <memory>

#include "CReportPreferencesRestoreParser.h"
#include "CReportSettingVO.h"
#include "ReportType.h"
#include "ReportPreferencesPath.h"
#include "VantrelPath.h"
#include "fileio.h"

void CRestoreReportPreferences::RestoreReportPreferences(CReportSettingVO& target, const std::string& path) const {
  RestoreReportPreferences(target, path, CReportSettingVO::Instance());
}

void CRestoreReportPreferences::RestoreReportPreferences(CReportSettingVO& target, const std::string& path,
                                                         CReportSettingVO& store) const {
  if (path.empty()) return;
  std::string text;
  if (!ReadFromFile(path, text)) return;
  CReportPreferencesRestoreParser().ParseReportPreferenceSettingsString(text, store);
  RestoreBackedupFields(target, store);
}

int CRestoreReportPreferences::ReadFromFile(const std::string& path, std::string& out) const {
  std::string bytes;
  std::string reason;
  if (!vantrel::readOwnFile(path, bytes, kMaxReportPreferencesBytes, &reason)) {
    eprintf(1, "Report preferences %s: not read, it %s\n", path.c_str(), reason.c_str());
    return 0;
  }
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
    eprintf(0, "Report preferences %s: not UTF-8 text, not read\n", path.c_str());
    return 0;
  }
  out = std::move(bytes);
  return 1;
}

int CRestoreReportPreferences::RestoreBackedupFields(CReportSettingVO& target, const CReportSettingVO& source) const {
  if (&target == &source) return 1;
  const auto& name = source.getName();
  const auto& frame = source.getTimeFrame();
  const auto& set = source.getReportSet();
  const auto& targets = source.getGlucoseTargets();
  const auto& autoSave = source.getAutoSave();
  if (!name || !frame || !set || !targets || !autoSave) return 0;

  auto copiedName = std::make_shared<CNameVO>(*name);
  target.setName(std::move(copiedName));

  auto copiedFrame = std::make_shared<CTimeFrameVO>(target.getTimeFrame() ? *target.getTimeFrame() : CTimeFrameVO());
  copiedFrame->setStartDate(frame->getStartDate());
  copiedFrame->setEndDate(frame->getEndDate());
  copiedFrame->setType(frame->getType());
  target.setTimeFrame(std::move(copiedFrame));

  auto copiedSet = std::make_shared<CReportSetVO>();
  for (int slot = 0; slot < CReportSetVO::kSlots && set->getReportSet(slot); ++slot) {
    const std::shared_ptr<CReportVO>& report = set->getReportSet(slot);
    copiedSet->setReportSet(report, slot);
    const unsigned type = report->getReportType();
    if (!isReportType(type)) continue;
    target.setReportConfigured(type, source.getReportConfigured(type));
    target.setReportConfiguredSmall(type, source.getReportConfiguredSmall(type));
  }
  target.setReportSet(std::move(copiedSet));

  if (!target.getGlucoseTargets() || !target.getAutoSave()) return 0;
  CGlucoseTargetsVO& toTargets = *target.getGlucoseTargets();
  toTargets.setCustomRange(targets->getCustomRangeMin(), targets->getCustomRangeMax());
  toTargets.setHypoThreshold(targets->getHypoThreshold());
  toTargets.setTargetRangeType(targets->getTargetRangeType());
  if (targets->hasStoredCustomRange())
    toTargets.setStoredCustomRange(targets->getStoredCustomRangeMin(), targets->getStoredCustomRangeMax());

  CAutoSaveVO& toAutoSave = *target.getAutoSave();
  toAutoSave.setEnabled(autoSave->isEnabled());
  toAutoSave.setFileNameFormat(autoSave->getFileNameFormat());
  toAutoSave.setPath(autoSave->getPath());
  toAutoSave.setStrFileNameFormat(autoSave->getStrFileNameFormat());
  return 1;
}
