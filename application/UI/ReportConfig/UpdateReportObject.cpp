/*
 * Moves the person's report choices between the editors, the report settings, the reports of the
 * set and the preferences file. The arrival methods read the file when the flag says the
 * create-reports screen came before, and clear that flag so that it is not read again. applyEditor
 * copies one editor into the settings without writing anything, so the caller has to follow it
 * with reportSettingWrite. The settings and the app state are held by reference and must outlive
 * the object.
 */
#include "UpdateReportObject.h"

#include <algorithm>

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "CRestoreReportPreferences.h"
#include "CSaveReportPreferences.h"
#include "GlobalVariableClass.h"
#include "GlucoseEntryRule.h"
#include "ReportPreferencesPath.h"
#include "ReportType.h"
#include "AutoSaveView.h"
#include "CalenderComponent.h"
#include "GlucoseTargetView.h"
#include "NameModule.h"
#include "ShortDateFormat.h"
#include "ReportSettingsEditor.h"
#include "stDeviceObject.h"

UpdateReportObject::UpdateReportObject()
    : UpdateReportObject(CReportSettingVO::Instance(), GlobalVariableClass::sharedGlobalVariableClass(),
                         reportPreferencesPath()) {}

UpdateReportObject::UpdateReportObject(CReportSettingVO& settings, GlobalVariableClass& state, std::string path)
    : settings_(settings), objGlobalVariable(state), path_(std::move(path)) {}

bool UpdateReportObject::fileExists() const {
  // Read whole: a damaged file is set aside and told there, and counts as none.
  std::string text;
  return CRestoreReportPreferences().ReadFromFile(path_, text) != 0;
}

int UpdateReportObject::reportSettingWrite() {
  // The app state follows the settings whether or not the file could be written. Without a meal
  // report only the status goes to 0; the four limits keep their last values.
  const int written = CSaveReportPreferences().SaveReportPreferences(settings_, path_);
  const auto& set = settings_.getReportSet();
  const std::shared_ptr<CReportVO> meal =
      set ? set->getReportSet(static_cast<unsigned>(ReportType::MealEventAverages), true) : nullptr;
  objGlobalVariable.setMealEventStatus(meal ? 1 : 0);
  if (meal) {
    objGlobalVariable.setMinBeforeMeal(static_cast<int>(meal->beforeMealMin));
    objGlobalVariable.setMaxBeforeMeal(static_cast<int>(meal->beforeMealMax));
    objGlobalVariable.setMinAfterMeal(static_cast<int>(meal->afterMealMin));
    objGlobalVariable.setMaxAfterMeal(static_cast<int>(meal->afterMealMax));
  }
  return written;
}

// With no readable file the settings stay as they are and the guided set-up counts as not
// completed.
void UpdateReportObject::readReportSettingMrx() {
  if (fileExists()) {
    CRestoreReportPreferences().RestoreReportPreferences(settings_, path_, settings_);
  } else {
    objGlobalVariable.setBGuidedReportCompleted(false);
  }
}

void UpdateReportObject::refreshNameInReportSetting() { refreshNameInReportSetting(stDeviceObject::sharedDevObj()); }

void UpdateReportObject::refreshNameInReportSetting(const stDeviceObject& device) {
  const auto field = &NameModule::meterField;
  auto name = std::make_shared<CNameVO>();
  name->setFirstName(field(device.sz_FirstName_$ptname, sizeof device.sz_FirstName_$ptname));
  name->setLastName(field(device.sz_SecondName_$ptname, sizeof device.sz_SecondName_$ptname));
  name->setMiddleName(field(device.sz_MiddleName_$ptname, sizeof device.sz_MiddleName_$ptname));
  name->setPatientID(field(device.sz_PatientID_$ptid, sizeof device.sz_PatientID_$ptid));
  // The hide choice is not taken from the meter, so the one made earlier is carried into the new
  // object; it would otherwise be lost with each refresh.
  name->setHideName(settings_.getName() ? settings_.getName()->isHideName() : 0);
  settings_.setName(std::move(name));
}

// One new frame object is shared by the settings and the reports it is given to. applyTimeFrame
// relies on this: it takes a daily-statistics report whose frame is another object as having dates
// of its own.
void UpdateReportObject::refreshTimeFrameToToday(Reports reports, const CMRXDate& today) {
  // No frame counts as type 1, the last two weeks, and so does a type of 4 or more.
  unsigned type = settings_.getTimeFrame() ? settings_.getTimeFrame()->getType() : 1;
  if (type >= 4) type = 1;  // a custom range is not kept between uses
  auto frame = std::make_shared<CTimeFrameVO>();
  CMRXDate from, to;
  CMRXDate::getDayRange(static_cast<int>(type), today, from, to);
  frame->setType(type);
  frame->setStartDate(from);
  frame->setEndDate(to);
  settings_.setTimeFrame(frame);
  const auto& set = settings_.getReportSet();
  // The first empty slot ends the loop, so reports are reached only while they stand without gaps
  // from slot 0; a missing set gives no pass at all.
  for (int slot = 0; set && slot < CReportSetVO::kSlots && set->getReportSet(slot); ++slot) {
    CReportVO& report = *set->getReportSet(slot);
    if (reports == Reports::All || report.getReportType() == static_cast<unsigned>(ReportType::DailyStatistics))
      report.setTimeFrame(frame);
  }
}

void UpdateReportObject::arriveAtReportSetScreen(const CMRXDate& today) {
  // The settings are emptied only for a file that can be read: a damaged one (set aside and
  // told) leaves them as they are.
  if (objGlobalVariable.bFromCreateReports() && fileExists()) {
    objGlobalVariable.setBGuidedReportCompleted(true);
    // Copied before the settings are emptied, since the reset and the file would otherwise take
    // the shown name away.
    const CNameVO shown = currentName();
    CReportSettingVO::setToDefaultSetting(settings_);
    readFileKeepingName(shown);
    refreshTimeFrameToToday(Reports::DailyStatisticsOnly, today);
  }
  objGlobalVariable.setBFromCreateReports(false);
}

// Unlike the report-set arrival, this one neither empties the settings nor moves the time frame to
// today; with readFile false it only marks the guided set-up as completed.
void UpdateReportObject::arriveAtPreferenceScreen(bool readFile) {
  if (objGlobalVariable.bFromCreateReports() && fileExists()) {
    objGlobalVariable.setBGuidedReportCompleted(true);
    if (readFile) readFileKeepingName(currentName());
  }
  objGlobalVariable.setBFromCreateReports(false);
}

CNameVO UpdateReportObject::currentName() const { return settings_.getName() ? *settings_.getName() : CNameVO(); }

// The file's choices replace those of the create-reports screen, but not the patient's name:
// the name shown there is the meter's (and the hide box as the person left it), and the file
// written next must hold that one.
void UpdateReportObject::readFileKeepingName(const CNameVO& shown) {
  CRestoreReportPreferences().RestoreReportPreferences(settings_, path_, settings_);
  settings_.setName(std::make_shared<CNameVO>(shown));
}

// The editor's own type decides which settings it changes; one of no known type changes nothing
// and still gives true. Only the time frame can be refused.
bool UpdateReportObject::applyEditor(kit::View& editor) {
  if (auto* name = dynamic_cast<NameModule*>(&editor)) {
    applyName(*name);
  } else if (auto* chooser = dynamic_cast<CalenderComponent*>(&editor)) {
    return applyTimeFrame(*chooser);
  } else if (auto* glucose = dynamic_cast<GlucoseTargetView*>(&editor)) {
    applyGlucoseTargets(*glucose);
  } else if (auto* autoSave = dynamic_cast<AutoSaveView*>(&editor)) {
    if (CAutoSaveVO* saved = settings_.getAutoSave().get()) {
      saved->setEnabled(autoSave->autoSaveCheckBox().state() != 0 ? 1 : 0);
      const std::string& folder = autoSave->selectedPathString();
      // A single space stands for no folder chosen and is stored as an empty path.
      saved->setPath(folder == " " ? "" : folder);
      saved->setFileNameFormat(static_cast<unsigned>(std::max(0, autoSave->comboBoxInAutoSave().indexOfSelectedItem())));
      saved->setStrFileNameFormat(autoSave->fileNameFormatLabelUserInputLabelString());
    }
  } else if (auto* own = dynamic_cast<ReportSettingsEditor*>(&editor)) {
    own->applyToReportSettings(settings_);
  }
  return true;
}

void UpdateReportObject::applyName(const NameModule& editor) {
  const std::string placeholder = AppConfig::sharedConfigFile().getValueOfKey(1530);
  auto name = std::make_shared<CNameVO>();
  name->setFirstName(NameModule::trimmedString(editor.firstNameTextfield().stringValue()));
  name->setMiddleName(NameModule::trimmedString(editor.middleNameTextfield().stringValue()));
  name->setLastName(NameModule::trimmedString(editor.lastNameTextfield().stringValue()));
  // The field's hint is not a patient ID: it is kept as no ID.
  const std::string id = NameModule::trimmedString(editor.patientIDTextfield().stringValue());
  name->setPatientID(id == placeholder ? "" : id);
  // Hiding needs something to hide: with the box ticked but all four fields empty the flag is
  // stored as 0.
  const bool anyName = !name->getFirstName().empty() || !name->getMiddleName().empty() ||
                       !name->getLastName().empty() || !name->getPatientID().empty();
  name->setHideName(anyName && editor.hideNameIdCheckBox().state() != 0 ? 1 : 0);
  settings_.setName(std::move(name));
}

bool UpdateReportObject::applyTimeFrame(const CalenderComponent& chooser, const CMRXDate& today) {
  const int index = chooser.timeFrameComboBox().indexOfSelectedItem();
  // Refused before anything is changed, so on false the settings and reports still hold their old
  // frame.
  if (index < 0 || index > CalenderComponent::kCustomRange) return false;
  CMRXDate from, to;
  if (index < CalenderComponent::kCustomRange) {
    CMRXDate::getDayRange(index, today, from, to);
  } else {
    // A custom range whose texts are not both dates is refused: the settings keep their frame.
    if (!chooser.timeFieldforStartDate() || !chooser.timeFieldforEndDate()) return false;
    const ShortDateFormat format(objGlobalVariable);
    std::optional<CMRXDate> start = format.parse(chooser.timeFieldforStartDate()->stringValue());
    std::optional<CMRXDate> end = format.parse(chooser.timeFieldforEndDate()->stringValue());
    if (!start || !end) return false;
    from = *start;
    to = *end;
  }
  auto frame = std::make_shared<CTimeFrameVO>();
  frame->setStartDate(from);
  frame->setEndDate(to);
  frame->setType(static_cast<unsigned>(index));
  // Held from before the change: a daily-statistics report still pointing at this object was
  // following the general frame and goes on following it, while another pointer marks dates of its
  // own. A report without a frame takes the new one.
  const std::shared_ptr<CTimeFrameVO> previous = settings_.getTimeFrame();
  settings_.setTimeFrame(frame);
  const auto& set = settings_.getReportSet();
  for (int slot = 0; set && slot < CReportSetVO::kSlots && set->getReportSet(slot); ++slot) {
    CReportVO& report = *set->getReportSet(slot);
    // A daily-statistics report with dates of its own keeps them.
    const bool ownDates = report.getReportType() == static_cast<unsigned>(ReportType::DailyStatistics) &&
                          report.getTimeFrame() && report.getTimeFrame() != previous;
    if (!ownDates) report.setTimeFrame(frame);
  }
  return true;
}

void UpdateReportObject::keepShownGlucoseTargets() {
  if (!objGlobalVariable.displaysMmol() || !settings_.getGlucoseTargets()) return;
  const CGlucoseTargetsVO& t = *settings_.getGlucoseTargets();
  const float mgdl[3] = {static_cast<float>(t.getCustomRangeMin()), static_cast<float>(t.getCustomRangeMax()),
                         static_cast<float>(t.getHypoThreshold())};
  float shown[3];
  for (int i = 0; i < 3; ++i)
    shown[i] = GlobalVariableClass::RoundDecimalNumber(objGlobalVariable.convertMgdlToMmol(static_cast<int>(mgdl[i])), 1);
  objGlobalVariable.setM_nMinTargetInMgdl(mgdl[0]);
  objGlobalVariable.setM_nMaxTargetInMgdl(mgdl[1]);
  objGlobalVariable.setM_nHypoThresholdInMgdl(mgdl[2]);
  objGlobalVariable.setM_dMinTargetFromMgdl(shown[0]);
  objGlobalVariable.setM_dMaxTargetFromMgdl(shown[1]);
  objGlobalVariable.setM_dHypoThresholdFromMgdl(shown[2]);
}

void UpdateReportObject::applyGlucoseTargets(const GlucoseTargetView& editor) {
  if (!settings_.getGlucoseTargets()) return;
  CGlucoseTargetsVO& t = *settings_.getGlucoseTargets();
  using F = GlucoseTargetView::Field;
  // In the order minimum, maximum, threshold: the field numbers start at 1, so f - 1 is the index.
  double values[3];
  if (!objGlobalVariable.displaysMmol()) {
    for (F f : {F::kMinimum, F::kMaximum, F::kThreshold})
      values[f - 1] = GlucoseEntryRule::leadingWholeNumber(editor.field(f).stringValue());
  } else {
    // A value shown unchanged keeps its exact mg/dL; an edited one is converted back.
    const float kept[3] = {objGlobalVariable.m_nMinTargetInMgdl(), objGlobalVariable.m_nMaxTargetInMgdl(),
                           objGlobalVariable.m_nHypoThresholdInMgdl()};
    const float shown[3] = {objGlobalVariable.m_dMinTargetFromMgdl(), objGlobalVariable.m_dMaxTargetFromMgdl(),
                            objGlobalVariable.m_dHypoThresholdFromMgdl()};
    for (F f : {F::kMinimum, F::kMaximum, F::kThreshold}) {
      const float typed = editor.floatValue(f);
      // The comparison is exact: 6.7 shown for 120 and left alone gives 120, while 6.8 goes
      // through the conversion and gives about 122.
      values[f - 1] = typed == shown[f - 1] ? kept[f - 1] : objGlobalVariable.convertMmmolToMgdl(typed);
    }
  }
  t.setCustomRange(values[0], values[1]);
  t.setHypoThreshold(values[2]);
  // The large editor offers one check box, giving type 1 or 0; the small one takes the type from
  // the chosen button's tag.
  if (editor.bLargeSizeMode()) {
    t.setTargetRangeType(editor.useWeeklyMessagesTargetRange().state() != 0 ? 1 : 0);
  } else if (!objGlobalVariable.displaysMmol()) {
    // The small panel's radio buttons (none: the custom range). In mmol/L the panel stored the
    // type itself when it was chosen.
    const kit::Button* chosen = editor.myMatrix() ? editor.myMatrix()->selectedCell() : nullptr;
    t.setTargetRangeType(chosen ? static_cast<unsigned>(chosen->tag()) : 0);
  }
}
