/*
 * Runs the auto-save editor: it fills its controls from the stored auto-save settings, and each
 * later click refreshes the texts, checks the entries and stores them. The controls exist only
 * after createAutoSave, so the methods that read or change them must come after it. A folder path
 * of one space means that none is chosen, and list entry 0 means no format. Incomplete entries are
 * stored as well; the check only sets the error flag, the message and what the surrounding screen
 * allows.
 */
#include "AutoSaveView.h"

#include "AppConfig.h"
#include "AutoSaveFileName.h"
#include <algorithm>

#include "CReportSettingVO.h"
#include "FilePanel.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "KitBridge.h"
#include "PanelTexts.h"
#include "ReportStatusBarButtons.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

// Needs the settings to hold an auto-save object, since the pointer is not tested here.
CAutoSaveVO& stored() { return *CReportSettingVO::Instance().getAutoSave(); }
constexpr int kNoFormat = 1752, kNoFolder = 1753;

}  // namespace

AutoSaveView::AutoSaveView(const kit::Rect& frame) : kit::View(frame) {
  // The position in this list is the format number that gets stored: 0 is the entry for no format,
  // 1 to 4 are the formats.
  for (int id : {1253, 1448, 1449, 1450, 1451}) dataSourceArray_.push_back(screen::text(id));
}

AutoSaveView::~AutoSaveView() {
  // The small editor gave the settings a pointer to itself, which must not outlive it. The
  // auto-save object may be gone by now, so it is tested before stored() dereferences it.
  if (CReportSettingVO::Instance().getAutoSave()) stored().clearAuto(this);
}

void AutoSaveView::setAllStringValues() {
  // Sets the one-space marker for no folder, unless a folder is known or the editor already counts
  // as configured.
  if (!bConfigured_ && !hasFolder()) selectedPathString_.assign(1, ' ');
}

// Only the size of the frame matters here; its origin is dropped and the controls are placed from
// 0, 0. The order counts: the stored values go into controls that must exist, and the closing
// check reads the box, the list and the folder.
void AutoSaveView::createAutoSave(const kit::Rect& frame, bool largeSize) {
  bLargeSizeMode_ = largeSize;
  CAutoSaveVO& saved = stored();
  // The name editor of the create-reports screen refreshes the small editor's sample.
  if (!largeSize) saved.setAuto(this);
  // A folder already chosen in this editor wins over the stored one.
  if (!hasFolder()) selectedPathString_ = saved.getPath().empty() ? " " : saved.getPath();
  bConfigured_ = saved.isEnabled() != 0;
  buildControls({0, 0, frame.width, frame.height});
  // The small size reuses the controls just built for the large one and moves them.
  if (!largeSize) placeSmallControls({0, 0, frame.width, frame.height});
  autoSaveCheckBox_->setState(saved.isEnabled() ? 1 : 0);
  // A stored format above 4 has no list entry, so 7, for example, selects entry 0.
  comboBoxInAutoSave_->selectItemAtIndex(saved.getFileNameFormat() <= 4 ? static_cast<int>(saved.getFileNameFormat()) : 0);
  createFileNameFormat(selectedFormat());
  showFolder();
  bEditMode_ = true;
  setAutosaveCheckBoxState(autoSaveCheckBox_->state() != 0);
  localValidateData(true);
}

// Meant to run once for each editor: another call would add a second box with its own controls
// over the first.
void AutoSaveView::buildControls(const kit::Rect& bounds) {
  GlobalVariableClass& gv = screen::state();
  const kit::Color ink = toKitColor(gv.informativeTextColor());
  autoSaveOuterBox_ = std::make_shared<CustomBox>(bounds);
  autoSaveOuterBox_->setStartColor(kit::Color::grey(0.949));
  autoSaveOuterBox_->setFirstMidColor(kit::Color::white());
  autoSaveOuterBox_->setFirstMidDistance(0.835f);
  autoSaveOuterBox_->setSecondMidColor(kit::Color::grey(0.875));
  autoSaveOuterBox_->setSecondMidDistance(0.835f);
  autoSaveOuterBox_->setStopColor(kit::Color::grey(0.933));
  autoSaveOuterBox_->setMultiColor(true);
  autoSaveOuterBox_->setBordered(true);
  autoSaveOuterBox_->setLineColor(kit::Color::grey(0.8));
  addSubview(autoSaveOuterBox_);

  // Two columns share the width: with w = 440, half is 200, the captions run from 40 to 220 and
  // the list from 220 to 400. Heights count from the bottom, so h - 35 lies near the top.
  const double w = bounds.width, h = bounds.height, half = (w - 40) / 2;
  autoSaveCheckBox_ = std::make_shared<MyCheckBox>(kit::Rect{20, h - 35, w - 40, 23}, vantrel::joined(" ", screen::text(1339)));
  autoSaveCheckBox_->setFont(toKitFont(gv.textFontWithSize14()));
  // The actions capture this editor, so its controls must not be triggered once it is destroyed.
  autoSaveCheckBox_->setAction([this](kit::Control&) { checkBoxClicked(); });
  autoSaveOuterBox_->addSubview(autoSaveCheckBox_);
  const auto caption = [&](const kit::Rect& r, const std::string& s) {
    auto l = std::make_shared<CustomLabel>(r, s);
    l->setFont(toKitFont(gv.textFontBoldWithSize14()));
    l->setTextColor(ink);
    autoSaveOuterBox_->addSubview(l);
    return l;
  };
  fileNameFormatLabel_ = caption({40, h - 80, half - 20, 36}, screen::text(1103));
  comboBoxInAutoSave_ = std::make_shared<CustomComboBox>(kit::Rect{20 + half, h - 78, half - 20, 35});
  comboBoxInAutoSave_->comboBoxCell().setBMakeDirty(false);
  comboBoxInAutoSave_->addItems(dataSourceArray_);
  comboBoxInAutoSave_->setAction([this](kit::Control&) { comboBoxAction(); });
  autoSaveOuterBox_->addSubview(comboBoxInAutoSave_);
  selectedFileFormat_ = std::make_shared<CustomLabel>(kit::Rect{20 + half, h - 100, half - 20, 18});
  selectedFileFormat_->setTextColor(ink);
  autoSaveOuterBox_->addSubview(selectedFileFormat_);
  saveLocationLabel_ = caption({40, h - 140, half - 20, 25}, screen::text(1050));
  // The path ends at w - 150, which leaves 30 free before the choose button at w - 120.
  saveLocationUserInputLabel_ = std::make_shared<CustomLabel>(kit::Rect{20 + half, h - 140, half - 130, 25});
  saveLocationUserInputLabel_->setLineBreak(kit::LineBreak::TruncateMiddle);
  autoSaveOuterBox_->addSubview(saveLocationUserInputLabel_);
  chooseButton_ = std::make_shared<CustomButton>(kit::Rect{w - 120, h - 145, 100, 30});
  chooseButton_->setTitle(screen::text(1049) + "...");
  chooseButton_->setFont(toKitFont(gv.textFontBoldWithSize12()));
  chooseButton_->setBrownButton(false);
  chooseButton_->setAction([this](kit::Control&) { chooseButtonClicked(); });
  autoSaveOuterBox_->addSubview(chooseButton_);
  objAlertView_ = std::make_shared<AlertView>(kit::Rect{40, 5, w - 60, 25});
  objAlertView_->setHidden(true);
  autoSaveOuterBox_->addSubview(objAlertView_);
}

// The small editor: the heading and the check box on top, the format list with its sample in the
// middle, the folder and the choose button at the foot, the message along the bottom.
void AutoSaveView::placeSmallControls(const kit::Rect& bounds) {
  GlobalVariableClass& gv = screen::state();
  const double w = bounds.width, h = bounds.height, x = 1.5 * gv.tenPixelMeasure();
  const kit::Font small = toKitFont(gv.instructionTextFont());
  autoSaveOptionLabel_ = std::make_shared<CustomLabel>(kit::Rect{x, h - 24, w - 2 * x, 18}, screen::text(1018));
  autoSaveOptionLabel_->setFont(toKitFont(gv.textFontBoldWithSize14()));
  autoSaveOptionLabel_->setTextColor(toKitColor(gv.colorRGB_95_140_0()));
  autoSaveOuterBox_->addSubview(autoSaveOptionLabel_);
  // A tall editor puts the box at 105, a low one just under the heading: h = 180 gives 105, h =
  // 140 gives 90. The list and the sample hang from this position, so they move with it.
  autoSaveCheckBox_->setFrame({x, std::min(105.0, h - 50), w - 2 * x, 25});
  autoSaveCheckBox_->setTitle(vantrel::joined(" ", screen::text(1016)));
  autoSaveCheckBox_->setFont(small);
  const double listY = autoSaveCheckBox_->frame().y - 36;
  // With w = 500 and x = 15 the list starts at 190 and is 275 wide, ending at 465. The sample
  // below uses the same start and width to stay aligned with it.
  comboBoxInAutoSave_->setFrame({w / 2 - 60, listY, 0.46 * w + 60 - x, 30});
  fileNameFormatLabel_->setFrame({x, listY, w / 2 - 60 - x - 4, 30});
  selectedFileFormat_->setFrame({w / 2 - 60, listY - 17, 0.46 * w + 60 - x, 16});
  chooseButton_->setFrame({w - 114, 18, 100, 30});
  // Spans the row up to the button for the long no-location text; a chosen folder shows over its
  // empty end.
  saveLocationLabel_->setFrame({x, 26, w - 114 - x - 6, 18});
  saveLocationUserInputLabel_->setFrame({w / 2 - 60, 26, w - 114 - (w / 2 - 60) - 6, 18});
  objAlertView_->setFrame({x, 1, w - 114 - x - 6, gv.iApplicationLanguage() == 7 ? 30.0 : 25.0});
  for (CustomLabel* l : {fileNameFormatLabel_.get(), saveLocationLabel_.get(), saveLocationUserInputLabel_.get()}) l->setFont(small);
  for (CustomLabel* l : {selectedFileFormat_.get(), saveLocationUserInputLabel_.get()})
    l->setTextColor(toKitColor(gv.colorRGB_125_125_125()));
}

// Gives 0 both when nothing is selected (index -1) and when the selected title is the text of the
// no-format entry.
int AutoSaveView::selectedFormat() const {
  const int index = comboBoxInAutoSave_->indexOfSelectedItem();
  return index < 0 || comboBoxInAutoSave_->selectedTitle() == screen::text(1253) ? 0 : index;
}

void AutoSaveView::createFileNameFormat(int format) {
  CReportSettingVO& settings = CReportSettingVO::Instance();
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const std::string serial = GlobalVariableClass::convertCharToString(device.sz_SerialNumber, sizeof device.sz_SerialNumber);
  // Without a stored name the samples are composed from an empty name object.
  const CNameVO patient = settings.getName() ? *settings.getName() : CNameVO();
  // The settings keep the name made of the whole name (the file's while the name shows on the
  // reports); the sample shows the name the file gets now, without the name and the ID while
  // they are kept off the reports.
  CNameVO shown = patient;
  // Clears the flag on a copy, so the patient's own choice to hide the name stays as it is in the
  // settings.
  shown.setHideName(0);
  fileNameFormatLabelUserInputLabelString_ =
      AutoSaveFileName::compose(static_cast<unsigned>(format), shown, serial, CMRXDate::today());
  selectedFileFormat_->setStringValue(
      AutoSaveFileName::compose(static_cast<unsigned>(format), patient, serial, CMRXDate::today()));
}

// Besides showing the path, a known folder marks the editor as configured, even when
// createAutoSave has just read auto-save as off.
void AutoSaveView::showFolder() {
  if (hasFolder()) {
    bConfigured_ = true;
    saveLocationUserInputLabel_->setStringValue(selectedPathString_);
    saveLocationLabel_->setStringValue(screen::text(1249));
  } else {
    saveLocationUserInputLabel_->setStringValue("");
    saveLocationLabel_->setStringValue(screen::text(1050));
  }
}

void AutoSaveView::setAutosaveCheckBoxState(bool ticked) {
  comboBoxInAutoSave_->setEnabled(ticked);
  chooseButton_->setEnabled(ticked);
  // The small editor keeps its texts readable; only the list and the button follow the box.
  for (CustomLabel* l : {fileNameFormatLabel_.get(), saveLocationLabel_.get(), selectedFileFormat_.get(),
                         saveLocationUserInputLabel_.get()})
    l->setGrayed(bLargeSizeMode_ && !ticked);
  autoSaveOuterBox_->setLineWidth(ticked ? 2 : 1);
}

// The small size and an unticked box pass at once and leave the message number as it was.
// Otherwise a missing format is reported before a missing folder: entry 0 gives 1752, entry 2
// without a folder gives 1753. A pass does not hide a message that is already showing;
// localValidateData does that.
bool AutoSaveView::validateData(bool show) {
  if (!bLargeSizeMode_ || autoSaveCheckBox_->state() == 0) return true;
  messageId_ = comboBoxInAutoSave_->indexOfSelectedItem() <= 0 ? kNoFormat : !hasFolder() ? kNoFolder : 0;
  if (messageId_ != 0 && show) {
    objAlertView_->alertMessageLable().setStringValue(screen::text(messageId_));
    objAlertView_->setHidden(false);
  }
  return messageId_ == 0;
}

// Unlike validateData, this check covers both sizes and has effects beyond the message. An
// unticked box is valid whatever the list and folder hold.
bool AutoSaveView::localValidateData(bool show) {
  messageId_ = 0;
  if (autoSaveCheckBox_->state() != 0)
    messageId_ = comboBoxInAutoSave_->indexOfSelectedItem() <= 0 ? kNoFormat : !hasFolder() ? kNoFolder : 0;
  const bool valid = messageId_ == 0;
  // The flag is stored before the small editor's buttons are refreshed, so the refresh runs with
  // the current result.
  stored().setError(valid ? 0 : 1);
  if (bLargeSizeMode_) {
    screen::state().setBViewCanChange(valid);
  } else {
    ReportStatusBarButtons::changeButtons();
  }
  if (!valid && show) objAlertView_->alertMessageLable().setStringValue(screen::text(messageId_));
  objAlertView_->setHidden(valid || !show);
  return valid;
}

void AutoSaveView::checkBoxClicked() {
  const bool ticked = autoSaveCheckBox_->state() != 0;
  setAutosaveCheckBoxState(ticked);
  if (ticked) createFileNameFormat(selectedFormat());
  // The large editor keeps an unticked box's earlier choices in the settings.
  if (ticked || !bLargeSizeMode_) storeAllData();
  // Unticking makes the entries valid, so this call also takes away a message left from before and
  // clears the error flag.
  localValidateData(true);
}

void AutoSaveView::comboBoxAction() {
  createFileNameFormat(selectedFormat());
  objAlertView_->setHidden(true);
  localValidateData(true);
  // Must come before storeAllData, which writes this mark along with the other values.
  bConfigured_ = true;
  storeAllData();
}

void AutoSaveView::chooseButtonClicked() {
  kit::FilePanel panel = kit::FilePanel::openPanel();
  panelTexts::apply(panel.request(), 1786, 1253);
  panel.request().canChooseFiles = false;
  panel.request().canChooseDirectories = true;
  const kit::FilePanelResult answer = panel.runModal();
  // A cancelled panel changes nothing.
  if (!answer.ok || answer.path().empty()) return;
  selectedPathString_ = answer.path();
  objAlertView_->setHidden(true);
  // showFolder also sets the configured mark, so it has to run before storeAllData.
  showFolder();
  localValidateData(true);
  storeAllData();
}

// Takes the configured mark from the stored on or off state, then composes the sample again with
// the format now selected in the list.
void AutoSaveView::updateAutoSave() {
  bConfigured_ = stored().isEnabled() != 0;
  createFileNameFormat(selectedFormat());
}

// Writes the control values whether or not they passed the check. The composed file name is not
// among them.
void AutoSaveView::storeAllData() {
  CAutoSaveVO& saved = stored();
  saved.setEnabled(autoSaveCheckBox_->state() != 0 ? 1 : 0);
  // The one-space marker stays inside the editor; the settings get an empty path, which
  // createAutoSave turns back into the marker.
  saved.setPath(hasFolder() ? selectedPathString_ : "");
  // No selection is index -1, which would become a huge number when made unsigned, so it is raised
  // to 0.
  saved.setFileNameFormat(static_cast<unsigned>(std::max(0, comboBoxInAutoSave_->indexOfSelectedItem())));
  saved.setConfigured(bConfigured_ ? 1 : 0);
}
