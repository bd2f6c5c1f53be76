/*
 * Brings the saved report preferences back in two stages: the file's bytes are checked and parsed
 * into a store object, then the store's parts are copied into the target. The target gets its own
 * name, time frame and report set objects, while the reports in the slots are the same objects in
 * both.
 */
#include "CRestoreReportPreferences.h"

#include <glib.h>

#include <memory>

#include "AppConfig.h"
#include "CReportPreferencesRestoreParser.h"
#include "CReportSettingVO.h"
#include "ReportType.h"
#include "ReportPreferencesPath.h"
#include "VantrelPath.h"
#include "fileio.h"

// Uses the shared settings as the store, so they take the file's values even when the target is
// another object.
void CRestoreReportPreferences::RestoreReportPreferences(CReportSettingVO& target, const std::string& path) const {
  RestoreReportPreferences(target, path, CReportSettingVO::Instance());
}

void CRestoreReportPreferences::RestoreReportPreferences(CReportSettingVO& target, const std::string& path,
                                                         CReportSettingVO& store) const {
  if (path.empty()) return;
  std::string text;
  if (!ReadFromFile(path, text)) return;
  // A field missing from the file keeps the value the store already had, and that value then
  // reaches the target too.
  CReportPreferencesRestoreParser().ParseReportPreferenceSettingsString(text, store);
  RestoreBackedupFields(target, store);
}

int CRestoreReportPreferences::ReadFromFile(const std::string& path, std::string& out) const {
  return ReadFromFile(path, out, fileKind());
}

int CRestoreReportPreferences::ReadFromFile(const std::string& path, std::string& out,
                                            const DamagedFile::Kind& kind) const {
  std::string bytes;
  if (!DamagedFile::read(path, bytes, kind)) return 0;
  // This reason stands when the UTF-8 check fails, because isWhole, which sets its own reason, is
  // then not run.
  std::string why = "is not text";
  // The length is given, so a zero byte inside the file makes the check fail instead of ending the
  // text early.
  const bool text = g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  if (text && CReportPreferencesRestoreParser::isWhole(bytes, &why)) {
    out = std::move(bytes);
    return 1;
  }
  DamagedFile::report(path, why, kind);
  return 0;
}

DamagedFile::Kind CRestoreReportPreferences::fileKind(int nameText) {
  const char* logName = nameText == kFileNameText ? "report preferences" : "kept report preferences";
  return {logName, AppConfig::sharedConfigFile().getValueOfKey(nameText), kMaxReportPreferencesBytes, true, true};
}

int CRestoreReportPreferences::RestoreBackedupFields(CReportSettingVO& target, const CReportSettingVO& source) const {
  // Without this exit a self-copy would rebuild the report set and drop reports that lie behind an
  // empty slot.
  if (&target == &source) return 1;
  const auto& name = source.getName();
  const auto& frame = source.getTimeFrame();
  const auto& set = source.getReportSet();
  const auto& targets = source.getGlucoseTargets();
  const auto& autoSave = source.getAutoSave();
  // Tested before the first setter, so a source that lacks a part leaves the target as it was.
  if (!name || !frame || !set || !targets || !autoSave) return 0;

  auto copiedName = std::make_shared<CNameVO>(*name);
  target.setName(std::move(copiedName));

  // Starts from the target's own time frame, so what is not set below keeps the target's value.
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
    // A type outside the known range has no configured flags to copy, but its report still keeps
    // its slot.
    if (!isReportType(type)) continue;
    target.setReportConfigured(type, source.getReportConfigured(type));
    target.setReportConfiguredSmall(type, source.getReportConfiguredSmall(type));
  }
  target.setReportSet(std::move(copiedSet));

  if (!target.getGlucoseTargets() || !target.getAutoSave()) return 0;
  // These two objects are changed in place, unlike the parts above, so whoever shares them sees
  // the new values.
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
