/*
 * Builds one wizard page from two bordered boxes, one for the clock and one for the language, and
 * carries the choices between their controls and the UI copy. The constructor reads the clock
 * type, then setupView() stacks title, instruction, boxes and buttons, each placed from a frame
 * set before it. While the page shows, a repeating timer redraws the clock text from radioStatus_.
 * Both buttons keep one order: stop the timer, store the choices, go to the other step.
 */
#include "TimeDateLanguageView.h"

#include <algorithm>
#include <ctime>

#include "AppConfig.h"
#include "AppConfiguration.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "KitBridge.h"
#include "MeterClockText.h"
#include "ScreenContext.h"
#include "WallClock.h"
#include "WizardSave.h"
#include "stDeviceObject.h"

namespace {

constexpr int kTitleText = 1057, kInstructionText = 1330, kComputerTimeText = 1055, kClockText = 1051;
constexpr int kTwelveHourText = 1006, kTwentyFourHourText = 1007, kLanguageText = 1148;
constexpr int kPreviousText = 1215, kNextText = 1192;
constexpr int kNameStepTag = 1, kReadyToSaveTag = 3;
constexpr double kButtonHeight = 30;
constexpr double kClockSeconds = 0.1;

}  // namespace

TimeDateLanguageView::TimeDateLanguageView(const kit::Rect& frame)
    : SetupWizardStep(frame, 1, kOwnTag, "TimeDateLanguageScreenModel") {
  // Must come before setupView(), which derives the clock text and the selected radio cell from
  // it: 0 stands for 24 hours, 1 for 12.
  radioStatus_ = stDeviceObject::sharedDevObj().nClockType_$clktyp;
  setupView();
}

// The timer's callback holds a bare `this`, so a timer that outlived the view would call into a
// destroyed object.
TimeDateLanguageView::~TimeDateLanguageView() { stopScreenTimers(); }

// May run more than once, as when a button handler is followed by the destructor: the first call
// leaves timer_ null, which is also what clockRunning() tests.
void TimeDateLanguageView::stopScreenTimers() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

std::shared_ptr<CustomBox> TimeDateLanguageView::addBox(const kit::Rect& frame) {
  auto box = std::make_shared<CustomBox>(frame);
  box->initializeUnicolor(kit::Color::white());
  box->setLineColor(kit::Color::grey(0.72));
  box->setBordered(true);
  addSubview(box);
  return box;
}

void TimeDateLanguageView::setupView() {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  const kit::Rect panel = addStepPanel(778.0 / 846);
  const double titleHeight = gv.textTitleTimedatelangHeight(), width = gv.iGuidedHeaderAndSubhaderWidth();
  const kit::Rect title{tw, panel.y - tn - titleHeight, width, titleHeight};
  addTitleAndInstruction(title, kTitleText, {tw, title.y - 82, width, 72}, kInstructionText);

  // The 107 is the box's own height of 97 plus a gap of 10. Likewise the language box goes 95 down
  // (71 plus 24) and the buttons 50 (30 plus 20).
  const kit::Rect clockBox{tw, textInstruction().frame().y - 107, panel.width, 97};
  timeDateLanguageCustomBox_ = addBox(clockBox);
  timeDateLanguageStart(clockBox);
  const kit::Rect languageBox{tw, clockBox.y - 95, panel.width, 71};
  newLanguageCustomBox_ = addBox(languageBox);
  newLanguageStart(languageBox);

  const double buttonY = languageBox.y - 50;
  previousButton_ = addButton({tw - 3, buttonY, gv.previousButtonWidth(), kButtonHeight}, kPreviousText, true,
                              [this] { previousButtonClick(); });
  nextButton_ = addButton({previousButton_->frame().maxX() + tw, buttonY, gv.nextButtonWidth(), kButtonHeight}, kNextText,
                          false, [this] { nextButtonClick(); });
  // A meter that offers no language (or more than the nine there are) cannot be set up here.
  nextButton_->setEnabled(languagesOffered());
  addExitSetupButton(buttonY);
}

// The clock box: the computer's time (taken once into the UI copy, shown live) and the clock type.
double TimeDateLanguageView::timeDateLanguageStart(const kit::Rect& box) {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), H = box.height;
  const kit::Font bold = toKitFont(gv.textFontBoldWithSize14());
  const kit::Color colour = toKitColor(gv.informativeTextColor());
  const double labelWidth = gv.currentTimeandDateLabelWidth();
  const kit::Rect caption{tw, H - 57, labelWidth - tw, 30};
  addLabel(*timeDateLanguageCustomBox_, caption, screen::text(kComputerTimeText), bold, kit::Color::black());

  takeComputerClock();
  timeDateTextField_ = addLabel(*timeDateLanguageCustomBox_, {labelWidth, caption.y + 7, 500, 30}, "",
                                kit::Font("Helvetica", 22), colour);
  timeDateTextField_->setLineBreak(kit::LineBreak::Clip);
  // Fills the text at once instead of waiting for the first tick. The label must exist by now,
  // since handleTimer() writes to it.
  handleTimer();
  timer_ = kit::Timer::scheduled(kClockSeconds, true, [this](kit::Timer&) { handleTimer(); });

  const kit::Rect clockStyle{tw, caption.y - 35, labelWidth - tw, 30};
  addLabel(*timeDateLanguageCustomBox_, clockStyle, screen::text(kClockText), bold, kit::Color::black());
  myMatrix_ = std::make_shared<kit::RadioMatrix>(kit::Point{labelWidth, clockStyle.y + 2}, 1, 2, kit::Size{185, 22});
  myMatrix_->setCellTitle(0, vantrel::joined(" ", screen::text(kTwelveHourText)));
  myMatrix_->setCellTitle(1, vantrel::joined(" ", screen::text(kTwentyFourHourText)));
  myMatrix_->setCellAction(0, [this](kit::Control&) { clock12(); });
  myMatrix_->setCellAction(1, [this](kit::Control&) { clock24(); });
  // The cells run opposite to the stored value: clock type 0 selects cell 1 (24 hours) and 1
  // selects cell 0 (12 hours). With another value this line selects neither.
  if (radioStatus_ == 0 || radioStatus_ == 1) myMatrix_->selectCellAtIndex(radioStatus_ == 0 ? 1 : 0);
  timeDateLanguageCustomBox_->addSubview(myMatrix_);
  return box.y;
}

// The meter's clock becomes the computer's of the moment the step is shown.
void TimeDateLanguageView::takeComputerClock() {
  const time_t now = wallClockNow();
  struct tm local {};
  localtime_r(&now, &local);
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  ui.nHour_$time = local.tm_hour;
  ui.nMinutes_$time = local.tm_min;
  // localtime_r() counts months from 0 and years from 1900, so January becomes 1, and a tm_year of
  // 125 becomes 2025 and is stored as 25.
  ui.nMonth_$date = local.tm_mon + 1;
  ui.nDate_$date = local.tm_mday;
  ui.nYear_$date = (local.tm_year + 1900) % 100;
}

void TimeDateLanguageView::handleTimer() {
  timeDateTextField_->setStringValue(MeterClockText::wizardClock(wallClockNow(), radioStatus_ != 0));
}

// Redraws at the end so that the text changes format without waiting for a tick. The UI copy keeps
// its old clock type until setDeviceObjectValues() runs.
void TimeDateLanguageView::clock12() {
  radioStatus_ = 1;
  myMatrix_->selectCellAtIndex(0);
  handleTimer();
}

void TimeDateLanguageView::clock24() {
  radioStatus_ = 0;
  myMatrix_->selectCellAtIndex(1);
  handleTimer();
}

// The languages the meter offers, in its order; numbers without a name (outside 0-8) are left
// out, so no placeholder text reaches the list.
void TimeDateLanguageView::newLanguageStart(const kit::Rect& box) {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), H = box.height, labelWidth = gv.currentTimeandDateLabelWidth();
  addLabel(*newLanguageCustomBox_, {tw, H - 61, labelWidth - tw, 30}, screen::text(kLanguageText),
           toKitFont(gv.textFontBoldWithSize14()), kit::Color::black());
  myLanguageComboBox_ = std::make_shared<CustomComboBox>(kit::Rect{labelWidth + 9, H - 51, 200, 31});
  myLanguageComboBox_->comboBoxCell().setBMakeDirty(false);
  const AppConfiguration& config = AppConfiguration::sharedConfigFile();
  // All nine names are loaded, offered or not, so that a name's index in listLang_ equals its
  // meter language number. setDeviceObjectValues() relies on this to turn a title back into a
  // number.
  for (int id = 0; id < WizardSave::kMeterLanguages; ++id) listLang_.push_back(config.getValueOfKey(std::to_string(id)));
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // Keeps the loop to at most nine entries whatever count the meter reports: 12 becomes 9, and -1
  // becomes 0.
  const int offered = std::clamp<int>(ui.nNumOfLangEnabled_$alllang, 0, WizardSave::kMeterLanguages);
  for (int i = 0; i < offered; ++i) {
    const int id = ui.nLangSupported_$alllang[i];
    if (WizardSave::isMeterLanguage(id)) myLanguageComboBox_->addItem(listLang_[id]);
  }
  ui.nLanguageID_$lang = WizardSave::correctedLanguage(ui);
  // Tested again because correctedLanguage() hands back an out-of-range number unchanged when the
  // first offer cannot replace it, and that number must not index listLang_.
  if (WizardSave::isMeterLanguage(ui.nLanguageID_$lang))
    myLanguageComboBox_->selectItemWithObjectValue(listLang_[ui.nLanguageID_$lang]);
  newLanguageCustomBox_->addSubview(myLanguageComboBox_);
}

// Tests the reported count itself, not the clamped one, so a count of 10 is refused although the
// list then shows up to nine names.
bool TimeDateLanguageView::languagesOffered() const {
  const int offered = stDeviceObject::sharedDevObj().nNumOfLangEnabled_$alllang;
  return offered >= 1 && offered <= WizardSave::kMeterLanguages;
}

// Only a meter language number 0-8 is ever stored: nothing chosen keeps the meter's first offer.
void TimeDateLanguageView::setDeviceObjectValues() {
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  ui.nClockType_$clktyp = radioStatus_;
  int language = ui.nLangSupported_$alllang[0];
  if (myLanguageComboBox_->indexOfSelectedItem() >= 0) {
    // The list follows the meter's order, so its row is not the language number. If the meter
    // offers 3 and then 0, row 0 holds listLang_[3], and looking up its title gives 3.
    const auto found = std::find(listLang_.begin(), listLang_.end(), myLanguageComboBox_->selectedTitle());
    if (found != listLang_.end()) language = static_cast<int>(found - listLang_.begin());
  }
  // Written before the correction because correctedLanguage() reads the candidate from the UI
  // copy.
  ui.nLanguageID_$lang = language;
  ui.nLanguageID_$lang = WizardSave::correctedLanguage(ui);
}

void TimeDateLanguageView::nextButtonClick() {
  if (!languagesOffered()) return;
  stopScreenTimers();
  setDeviceObjectValues();
  // Holds the view until this method returns, even if goToStep() releases the other references to
  // it.
  auto keep = shared_from_this();
  goToStep(kReadyToSaveTag);
}

void TimeDateLanguageView::previousButtonClick() {
  stopScreenTimers();
  setDeviceObjectValues();
  auto keep = shared_from_this();
  goToStep(kNameStepTag);
}
