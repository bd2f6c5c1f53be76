/*
 * Copies the meter's data into the shared UI copy, takes the editable values into members and lays
 * out the boxes from the title downwards, so the screen works on its own state. Two timers drive
 * handleTimer(), which counts the meter's seconds and minutes locally and repaints both clocks. A
 * click on a clock type or sound changes a member and its radio cells, and the language stays in
 * its combo box until it is read. Saving moves these choices into the UI copy and from there into
 * a MeterWriteStage, which is requested before the write call. The sync button takes a shorter
 * path: it stages time and date alone, writes them at once and has the whole screen built again.
 */
#include "Settings.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "AppConfig.h"
#include "AppConfiguration.h"
#include "Controller.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "KitBridge.h"
#include "LocaleDateText.h"
#include "MeterWriteStage.h"
#include "ScreenContext.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace {

constexpr double kBoxWidth = 758;
constexpr double kCellWidth = 195, kCellHeight = 28;

// The month is checked before it indexes kDays, so a month of 0 or 13 from the meter is turned
// down without reading outside the table.
bool isCalendarDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // 2024 is a leap year by the first test and 2000 by the second, while 2100 is neither. February
  // 29 therefore passes in 2024 (28 + 1) and fails in 2100.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The stored clock type is 0 for 24-hour and nonzero for 12-hour; callers turn it into this flag
// first.
LocaleDateText::Clock clockOf(bool twelveHour) {
  return twelveHour ? LocaleDateText::Clock::TwelveHour : LocaleDateText::Clock::TwentyFourHour;
}

// The time and the date in words in the table's language; the date is left out when it is no
// calendar date.
std::string clockText(int hour, int minute, int day, int month, int year, bool twelveHour) {
  const LocaleDateText dates(AppConfig::sharedConfigFile());
  if (!isCalendarDate(year, month, day)) return dates.time(hour, minute, clockOf(twelveHour));
  return dates.clockReading(hour, minute, year, month, day, clockOf(twelveHour));
}

}  // namespace

// The order matters: the UI copy is refreshed first, the members are filled from it, and
// setupView() then reads those members to choose cells, box heights and texts. The timers start
// last, because their callback writes to labels that setupView() creates.
Settings::Settings(const kit::Rect& frame) : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag}) {
  GlobalVariableClass& gv = screen::state();
  {
    // The lock spans the whole copy, so the UI copy cannot mix old and new values if the device
    // data is being updated under the same mutex. It is released before the layout work.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*gv.readMeterData());
  }
  takeMeterClock();
  const time_t now = wallClockNow();
  struct tm local {};
  localtime_r(&now, &local);
  // takeMeterClock() brings no seconds, so the count starts at the computer's second and the
  // displayed meter minute turns over together with the computer's.
  sec_ = local.tm_sec;
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  radioStatus_ = ui.nClockType_$clktyp;
  onoffStatusButtonSound_ = ui.nStatusBtnSound;
  onoffStatusRemainderSound_ = ui.nReminderSoundStatus_$rmndrsnd;
  meterLanguage_ = ui.nLanguageID_$lang;
  legacy_ = gv.isLegacy();
  setupView();
  timerOutofSync_ = kit::Timer::scheduled(0.2, false, [this](kit::Timer&) { handleTimer(); });
  timer_ = kit::Timer::scheduled(1.0, true, [this](kit::Timer&) { handleTimer(); });
}

// The timer callbacks hold a plain `this`, so both timers must be stopped before the object goes
// away.
Settings::~Settings() { stopScreenTimers(); }

// Can be called more than once, for instance by the owner and again by the destructor. The
// rebuild_ timer is left running on purpose of its job: its callback does not use this object.
void Settings::stopScreenTimers() {
  for (auto* t : {&timer_, &timerOutofSync_}) {
    if (*t) (*t)->invalidate();
  }
}

// Reads the UI copy, not the device data itself, so a caller that wants current values has to
// refresh the copy first. Unsaved choices survive the call because just the clock and date members
// are overwritten.
void Settings::takeMeterClock() {
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  hour_ = ui.nHour_$time;
  min_ = ui.nMinutes_$time;
  deviceDate_ = ui.nDate_$date;
  deviceMonth_ = ui.nMonth_$date;
  deviceYear_ = ui.nYear_$date;
}

std::shared_ptr<CustomLabel> Settings::label(kit::View& parent, const kit::Rect& frame, int textId) {
  auto l = std::make_shared<CustomLabel>(frame, screen::text(textId));
  l->setFont(toKitFont(screen::state().textFontBoldWithSize14()));
  parent.addSubview(l);
  return l;
}

// boutOfSync_ has to be known before the clock box is built, since it decides the box's height and
// the form of the sync part. Each box builder answers its lower edge, from which the next one is
// placed; y grows upwards here. A legacy meter gets no language or sound box, so those members
// stay null.
void Settings::setupView() {
  GlobalVariableClass& gv = screen::state();
  iTimeAM_PMLength_ = 5;
  boutOfSync_ = gv.TimeDifferenceOfSystem_Meter();
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  textTitle_ = std::make_shared<CustomLabel>(header, screen::text(1272));
  textTitle_->setFont(toKitFont(gv.headerFont()));
  textTitle_->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(textTitle_);
  double lower = timeDateLanguageStart(header.y);
  if (!legacy_) {
    lower = newLanguageStart(lower);
    soundSettingsStart(lower);
  }
  showClockTexts();
}

// The clock box; answers its lower edge.
double Settings::timeDateLanguageStart(double titleY) {
  GlobalVariableClass& gv = screen::state();
  const double twenty = gv.twentyPixelMeasure();
  const double valueX = gv.currentTimeandDateLabelWidth() > 0 ? gv.currentTimeandDateLabelWidth() : 220;
  const double height = boutOfSync_ ? 273 : 198;
  // The offset is the height plus 10 in both cases, so the box's top stays 10 below the title.
  // With a title at y 600 the box starts at 317 with a height of 273, or at 392 with 198, and ends
  // at 590 either way.
  timeDateLanguageCustomBox_ = std::make_shared<CustomBox>(kit::Rect{twenty, titleY - (boutOfSync_ ? 283 : 208), kBoxWidth, height});
  timeDateLanguageCustomBox_->initializeUnicolor(kit::Color::white());
  timeDateLanguageCustomBox_->setLineColor(kit::Color::grey(0.72));
  timeDateLanguageCustomBox_->setBordered(true);
  addSubview(timeDateLanguageCustomBox_);
  CustomBox& box = *timeDateLanguageCustomBox_;
  double y = height - 40;
  label(box, {twenty, y, valueX - twenty, 20}, 1067);
  meterTimeText_ = std::make_shared<CustomLabel>(kit::Rect{valueX, y - 6, 500, 30});
  meterTimeText_->setFont(kit::Font("Helvetica", 22));
  box.addSubview(meterTimeText_);
  y -= 36;
  label(box, {twenty, y, valueX - twenty, 20}, 1055);
  computerTimeText_ = std::make_shared<CustomLabel>(kit::Rect{valueX, y - 6, 500, 30});
  computerTimeText_->setFont(kit::Font("Helvetica", 22));
  box.addSubview(computerTimeText_);
  // Out of sync, y goes from 233 to 197 and then to 73, which leaves room for the 118 high warning
  // up to 191, just where the computer's time label begins. In sync it goes from 158 to 122 to 72,
  // enough for the button alone.
  y -= boutOfSync_ ? 124 : 50;
  addSyncPart(box, valueX, y);
  auto clockLabel = label(box, {twenty, 14, valueX - twenty, 20}, 1051);
  myMatrix_ = std::make_shared<kit::RadioMatrix>(kit::Point{valueX, 10}, 1, 2, kit::Size{kCellWidth, kCellHeight});
  myMatrix_->setCellTitle(0, vantrel::joined(" ", screen::text(1006)));
  myMatrix_->setCellTitle(1, vantrel::joined(" ", screen::text(1007)));
  myMatrix_->setCellAction(0, [this](kit::Control&) { clock12(); });
  myMatrix_->setCellAction(1, [this](kit::Control&) { clock24(); });
  // Cell order and stored value run opposite: type 0 (24-hour) is cell 1 and any other type is
  // cell 0. setClockType() uses the same mapping and must change along with this one.
  myMatrix_->selectCellAtIndex(radioStatus_ == 0 ? 1 : 0);
  box.addSubview(myMatrix_);
  // For a legacy meter the matrix is hidden rather than left out, so setClockType() can still
  // dereference it.
  clockLabel->setHidden(legacy_);
  myMatrix_->setHidden(legacy_);
  return box.frame().y;
}

// Places the sync button either inside a grey warning box, when the clocks differ, or directly in
// the clock box with the instruction beside it. The button's coordinates are relative to whichever
// view holds it, hence 8, 8 inside the warning.
void Settings::addSyncPart(CustomBox& box, double valueX, double y) {
  GlobalVariableClass& gv = screen::state();
  kit::View* holder = &box;
  double buttonX = valueX, buttonY = y;
  if (boutOfSync_) {
    auto warning = std::make_shared<CustomBox>(kit::Rect{valueX, y, 454, 118});
    warning->setCornerRadii(0);
    warning->initializeUnicolor(kit::Color::grey(0.75));
    warning->setBordered(true);
    box.addSubview(warning);
    auto message =
        std::make_shared<CustomLabel>(kit::Rect{8, 44, 437, 69}, screen::text(1304) + "  " + screen::text(2015));
    message->setFont(toKitFont(gv.instructionTextFont()));
    message->setLineBreak(kit::LineBreak::WordWrap);
    warning->addSubview(message);
    holder = warning.get();
    buttonX = 8, buttonY = 8;
  }
  syncButton_ = std::make_shared<CustomButton>(kit::Rect{buttonX, buttonY, 95, 30});
  syncButton_->setBrownButton(false);
  syncButton_->setTitle(screen::text(2003));
  syncButton_->setAction([this](kit::Control&) { syncButtonAction(); });
  // The width must be settled before the instruction is placed, as its x comes from the button's
  // final width: with valueX 220 and a button still 95 wide it starts at 325.
  syncButton_->widenToTitle();
  holder->addSubview(syncButton_);
  if (!boutOfSync_) {
    const int layout = gv.iRealApplicationLanguage();
    // These layouts get a wider, lower label. Both forms end at y + 30, level with the button's
    // top: y - 13 + 43 and y - 33 + 63.
    const bool wide = layout == 3 || layout == 6 || layout == 7 || layout == 9;
    auto instruction = std::make_shared<CustomLabel>(
        kit::Rect{valueX + syncButton_->frame().width + 10, wide ? y - 13 : y - 33, wide ? 433.0 : 333.0, wide ? 43.0 : 63.0},
        screen::text(2015));
    instruction->setFont(toKitFont(gv.instructionTextFont()));
    instruction->setLineBreak(kit::LineBreak::WordWrap);
    box.addSubview(instruction);
  }
}

// The box lists the languages the meter offers; ids outside 0-8 have no name and are skipped.
double Settings::newLanguageStart(double boxY) {
  GlobalVariableClass& gv = screen::state();
  const double twenty = gv.twentyPixelMeasure();
  const double valueX = gv.currentTimeandDateLabelWidth() > 0 ? gv.currentTimeandDateLabelWidth() : 220;
  newLanguageCustomBox_ = std::make_shared<CustomBox>(kit::Rect{twenty, boxY - 92, kBoxWidth, 71});
  newLanguageCustomBox_->initializeUnicolor(kit::Color::white());
  newLanguageCustomBox_->setLineColor(kit::Color::grey(0.72));
  newLanguageCustomBox_->setBordered(true);
  addSubview(newLanguageCustomBox_);
  label(*newLanguageCustomBox_, {twenty, 26, valueX - twenty, 20}, 1148);
  // The box marks the change itself when another language is picked.
  myLanguageComboBox_ = std::make_shared<CustomComboBox>(kit::Rect{valueX, 20, 200, 31});
  const AppConfiguration& config = AppConfiguration::sharedConfigFile();
  // The names are stored in id order, so a position in listLang_ is the language id.
  // chosenLanguageId() depends on this.
  for (int id = 0; id < kLanguageSlots; ++id) listLang_.push_back(config.getValueOfKey(std::to_string(id)));
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // A count outside 0-9 from the meter is clamped, so 12 is treated as 9 and -1 gives an empty
  // list.
  const int offered = std::clamp<int>(ui.nNumOfLangEnabled_$alllang, 0, kLanguageSlots);
  for (int i = 0; i < offered; ++i) {
    const int id = ui.nLangSupported_$alllang[i];
    // The position in the combo box is not the id: if the meter offers ids 0 and 2, id 2 is the
    // second entry. That is why the choice is later looked up by name.
    if (id >= 0 && id < kLanguageSlots) myLanguageComboBox_->addItem(listLang_[id]);
  }
  if (meterLanguage_ >= 0 && meterLanguage_ < kLanguageSlots)
    myLanguageComboBox_->selectItemWithObjectValue(listLang_[meterLanguage_]);
  newLanguageCustomBox_->addSubview(myLanguageComboBox_);
  return newLanguageCustomBox_->frame().y;
}

// Cell 0 calls `on` and cell 1 calls `off`. A value other than 1 is shown as off, the same rule
// setSound() follows. The callbacks keep `this`, so the matrix must not outlive the editor.
std::shared_ptr<kit::RadioMatrix> Settings::onOffMatrix(CustomBox& box, double x, double y, int value, void (Settings::*on)(),
                                                        void (Settings::*off)()) {
  auto matrix = std::make_shared<kit::RadioMatrix>(kit::Point{x, y}, 2, 1, kit::Size{kCellWidth, kCellHeight});
  matrix->setCellTitle(0, screen::text(1203));
  matrix->setCellTitle(1, screen::text(1201));
  matrix->setCellAction(0, [this, on](kit::Control&) { (this->*on)(); });
  matrix->setCellAction(1, [this, off](kit::Control&) { (this->*off)(); });
  matrix->selectCellAtIndex(value == 1 ? 0 : 1);
  box.addSubview(matrix);
  return matrix;
}

// Both switches are built from the values read in the constructor. The second column starts one
// cell width to the right of the first, so its caption and its matrix share the same x.
void Settings::soundSettingsStart(double boxY) {
  GlobalVariableClass& gv = screen::state();
  const double twenty = gv.twentyPixelMeasure();
  soundSettingsCustomBox_ = std::make_shared<CustomBox>(kit::Rect{twenty, boxY - 150, kBoxWidth, 130});
  soundSettingsCustomBox_->initializeUnicolor(kit::Color::white());
  soundSettingsCustomBox_->setLineColor(kit::Color::grey(0.72));
  soundSettingsCustomBox_->setBordered(true);
  addSubview(soundSettingsCustomBox_);
  CustomBox& box = *soundSettingsCustomBox_;
  label(box, {twenty, 100, kBoxWidth - 2 * twenty, 20}, 1277);
  label(box, {twenty, 74, kCellWidth, 20}, 1229);
  label(box, {twenty + kCellWidth, 74, kCellWidth, 20}, 1041);
  onOffMatrixforReminderSound_ = onOffMatrix(box, twenty, 12, onoffStatusRemainderSound_, &Settings::onClick_RemainderSound,
                                             &Settings::offClick_RemainderSound);
  onOffMatrixforButt_Sound_ = onOffMatrix(box, twenty + kCellWidth, 12, onoffStatusButtonSound_,
                                          &Settings::onClick_ButtonSound, &Settings::offClick_ButtonSound);
}

// The meter keeps a two-digit year counted from 2000, so 13 becomes 2013 before the date is
// checked. A stored 31 April leaves just the time in the text.
std::string Settings::currentDateTimeNoSecs(int hour, int minute, int date, int month, int year2, bool twelveHour) {
  return clockText(hour, minute, date, month, 2000 + year2, twelveHour);
}

std::string Settings::systemTimeText(time_t moment, bool twelveHour) {
  struct tm local {};
  localtime_r(&moment, &local);
  // struct tm counts months from 0 and years from 1900: March 2013 arrives as 2 and 113 and is
  // passed on as 3 and 2013.
  return clockText(local.tm_hour, local.tm_min, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, twelveHour);
}

// Besides answering the text, this records the byte length of its time part: 5 for "15:07", 8 for
// "03:07 PM". showClockTexts() uses that length, so it has to call this first.
std::string Settings::getMeterTimeNoSecs() {
  const bool twelve = radioStatus_ != 0;
  iTimeAM_PMLength_ = static_cast<int>(LocaleDateText(AppConfig::sharedConfigFile()).time(hour_, min_, clockOf(twelve)).size());
  return currentDateTimeNoSecs(hour_, min_, deviceDate_, deviceMonth_, deviceYear_, twelve);
}

// An out-of-sync meter's time of day is marked on a yellow ground, wherever the language puts it.
void Settings::showClockTexts() {
  computerTimeText_->setStringValue(systemTimeText(wallClockNow(), radioStatus_ != 0));
  const std::string meter = getMeterTimeNoSecs();
  if (!boutOfSync_) {
    meterTimeText_->setStringValue(meter);
    return;
  }
  const std::string timeOfDay =
      LocaleDateText(AppConfig::sharedConfigFile()).time(hour_, min_, clockOf(radioStatus_ != 0));
  const size_t found = meter.find(timeOfDay);
  // If the time of day does not occur in the text as written, the mark falls on the start of the
  // text. The length is cut to what remains, so the three substr() calls stay within the string
  // and together give back the whole text.
  const size_t from = found == std::string::npos ? 0 : found;
  const size_t length = std::min(meter.size() - from, static_cast<size_t>(iTimeAM_PMLength_));
  kit::TextAttributes marked;
  marked.font = toKitFont(screen::state().textFontWithSize21());
  marked.background = kit::Color{245 / 255.0, 220 / 255.0, 64 / 255.0, 1};
  kit::AttributedString shown;
  shown.append(meter.substr(0, from), kit::TextAttributes{});
  shown.append(meter.substr(from, length), marked);
  shown.append(meter.substr(from + length), kit::TextAttributes{});
  meterTimeText_->setAttributedStringValue(shown);
}

// The clock never advances the hour itself: at each full hour it takes the meter's clock
// afresh from the device data, which the shell keeps current.
void Settings::handleTimer() {
  sec_ = (sec_ + 1) % 60;
  if (sec_ == 0) ++min_;
  // At 14:59 and second 59 the tick gives second 0 and minute 60, which starts the refresh;
  // takeMeterClock() then replaces the 60 before anything is painted.
  if (min_ >= 60 && sec_ == 0) {
    {
      std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
      const stDeviceObject& priv = *screen::state().readMeterData();
      // The device data is copied just when its flag says finished. The copy does not disturb
      // unsaved choices, which live in the members and controls until saveChanges().
      if (priv.m_eFlag == kDevFlagFinished) stDeviceObject::sharedDevObj().copyFrom(priv);
    }
    takeMeterClock();
  }
  showClockTexts();
}

// Choosing the clock type or a sound already set changes nothing.
void Settings::setClockType(int type) {
  // The cell is set even when the type is unchanged, so the matrix agrees with radioStatus_ when
  // clock12() or clock24() is called from code rather than by a click. The texts are repainted at
  // once because both clocks follow the chosen type, saved or not.
  myMatrix_->selectCellAtIndex(type == 0 ? 1 : 0);
  if (takeChoice(radioStatus_, type)) showClockTexts();
}

void Settings::clock12() { setClockType(1); }
void Settings::clock24() { setClockType(0); }

void Settings::setSound(int& status, kit::RadioMatrix& matrix, int value) {
  matrix.selectCellAtIndex(value == 1 ? 0 : 1);
  takeChoice(status, value);
}

// These four handlers dereference the sound matrices, which exist only when the meter is not a
// legacy one.
void Settings::onClick_RemainderSound() { setSound(onoffStatusRemainderSound_, *onOffMatrixforReminderSound_, 1); }
void Settings::offClick_RemainderSound() { setSound(onoffStatusRemainderSound_, *onOffMatrixforReminderSound_, 0); }
void Settings::onClick_ButtonSound() { setSound(onoffStatusButtonSound_, *onOffMatrixforButt_Sound_, 1); }
void Settings::offClick_ButtonSound() { setSound(onoffStatusButtonSound_, *onOffMatrixforButt_Sound_, 0); }

// Without a combo box (legacy meter), without a selection or with a name that is not in listLang_,
// the meter's present language is answered, so saving leaves it as it was. Otherwise the position
// of the first matching name is the id.
int Settings::chosenLanguageId() const {
  if (!myLanguageComboBox_ || myLanguageComboBox_->indexOfSelectedItem() < 0) return meterLanguage_;
  const std::string chosen = myLanguageComboBox_->selectedTitle();
  const auto found = std::find(listLang_.begin(), listLang_.end(), chosen);
  return found == listLang_.end() ? meterLanguage_ : static_cast<int>(found - listLang_.begin());
}

// The choices go into the UI copy first and the staged device data is then filled from it, so both
// hold the same values. A setting added here needs all three parts: the UI field, the staged field
// and its command in the list. The result of the write call goes back to the caller.
int Settings::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  ui.nClockType_$clktyp = radioStatus_;
  ui.nLanguageID_$lang = chosenLanguageId();
  ui.nStatusBtnSound = onoffStatusButtonSound_;
  ui.nReminderSoundStatus_$rmndrsnd = onoffStatusRemainderSound_;
  // The time and date are listed too; the meter link sends only the settings that differ.
  MeterWriteStage stage({kMeterCmmdSetTime, kMeterCmmdSetDate, kMeterCmmdSetClockType, kMeterCmmdSetLanguage,
                         kMeterCmmdSetNoteSound, kMeterCmmdSetButtonSound});
  stDeviceObject& priv = stage.device();
  priv.nClockType_$clktyp = ui.nClockType_$clktyp;
  priv.nLanguageID_$lang = ui.nLanguageID_$lang;
  priv.nStatusBtnSound = ui.nStatusBtnSound;
  priv.nReminderSoundStatus_$rmndrsnd = ui.nReminderSoundStatus_$rmndrsnd;
  stage.request();
  return gv.writeMeterSettings(true);
}

void Settings::syncButtonAction() {
  GlobalVariableClass& gv = screen::state();
  const time_t now = wallClockNow();
  struct tm local {};
  localtime_r(&now, &local);
  // The time is read once, when the button is pressed, and captured by value, so both copies get
  // the same moment however long the write takes to start.
  runWrite([&gv, local] {
    MeterWriteStage stage({kMeterCmmdSetTime, kMeterCmmdSetDate});
    for (stDeviceObject* d : {&stage.uiCopy(), &stage.device()}) {
      d->nHour_$time = local.tm_hour;
      d->nMinutes_$time = local.tm_min;
      d->nMonth_$date = local.tm_mon + 1;
      d->nDate_$date = local.tm_mday;
      // tm_year counts from 1900, so 2013 arrives as 113 and is stored as 13, the two-digit form
      // that currentDateTimeNoSecs() adds to 2000.
      d->nYear_$date = local.tm_year % 100;
    }
    stage.request(MeterWriteStage::UiCopy::Kept);
    return gv.writeTimeDate(true);
  });
  // Built again once this action has returned, from the meter's values as they now stand; edits
  // not saved are dropped with the old screen.
  rebuild_ = kit::Timer::scheduled(0, false, [](kit::Timer&) {
    // The callback captures nothing of this screen, since the screen may be replaced while it
    // runs.
    screen::state().dirty = false;
    Controller::sharedController().execute(1, kOwnTag);
  });
}

void Settings::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }
