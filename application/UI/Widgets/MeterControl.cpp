/*
 * Builds the box that describes the connected meter and keeps its clock row up to date.
 * createMeterBox refreshes the UI copy of the device data, places the rows from the top down, each
 * from the frame of the one above, and then adds only those that suit the meter's status. It has
 * to run before addMeterControl or render, which do nothing while there is no box. A repeating
 * timer refills the clock row from the same device data until stopScreenTimers ends it.
 */
#include "MeterControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AppConfig.h"
#include "BundleImages.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"
#include "LocaleDateText.h"
#include "MRXDate.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

constexpr int kStatusConnectedText = 1171;
constexpr int kStatusClockText = 1279;
constexpr int kWelcomeText = 1305;
constexpr int kPatientIdText = 1209;
constexpr int kTableCodeText = 1000;  // the table's language and region code, such as "EN_US"
constexpr int kMeterTimeText = 1178;
constexpr int kMeterDateText = 1173;
constexpr int kModelText = 1179;
constexpr int kSerialText = 1262;
constexpr int kAmText = 1837;
constexpr int kPmText = 1838;
constexpr int kLegacyButtonText = 2001;
constexpr int kProfileButtonText = 1092;
// The text number of the first month's short name; month m is at this number plus m - 1, so the
// twelfth is 1709.
constexpr int kFirstShortMonth = 1698;
// The name and ID pieces are the text widths, in points, that one line is reckoned to hold when
// linesFor estimates a row's height.
constexpr double kNamePiece = 155;
constexpr double kIdPiece = 236;
constexpr double kNameRowHeight = 20;
constexpr double kExtraNameLine = 22;
constexpr double kPictureWidth = 160;
constexpr double kPictureHeight = 180;
// A legacy meter's family name of up to 18 characters stays beside its label; from 19 on it gets a
// row of its own.
constexpr size_t kLongModelName = 18;
constexpr double kClockSeconds = 60.0;
constexpr size_t kSerialCharacters = 14;

// The patient-ID caption: "Patient ID#" in English; the number sign is an English habit, so the
// other languages write their caption alone ("ID patient", "Patienten-ID").
std::string patientIdCaption() {
  const std::string caption = screen::text(kPatientIdText);
  // rfind with position 0 can match only at the start, so this tests whether the code begins with
  // "EN_".
  return screen::text(kTableCodeText).rfind("EN_", 0) == 0 ? caption + "#" : caption;
}

// "label: value" with the label in the box's green and the value in the text grey.
kit::AttributedString labelled(const std::string& label, const std::string& value) {
  GlobalVariableClass& gv = screen::state();
  kit::Font font = toKitFont(gv.textFontBoldWithSize11());
  kit::AttributedString row;
  row.append(label, {font, toKitColor(gv.colorRGB_95_140_0()), std::nullopt, false});
  row.append(value, {font, toKitColor(gv.informativeTextColor()), std::nullopt, false});
  return row;
}

double textWidth(const kit::AttributedString& text, const kit::Font& font) {
  kit::TextStyle style;
  style.font = font;
  return kit::Graphics::measureText(text, style, 0).width;
}

}  // namespace

// The timer's callback holds a bare pointer to this object, so the timer must be stopped before
// the object goes.
MeterControl::~MeterControl() { stopScreenTimers(); }

// Rounds up, with one line as the least: at 155 a line, a width of 310 gives 2, 311 gives 3 and 0
// gives 1.
int MeterControl::linesFor(double width, double pieceWidth) {
  return std::max(1, static_cast<int>(std::ceil(width / pieceWidth)));
}

std::string MeterControl::clockText(int hour, int minute, bool twelveHour) {
  char digits[32];
  if (!twelveHour) {
    std::snprintf(digits, sizeof digits, "%02d:%02d", hour, minute);
    return digits;
  }
  // Hour 0 shows as 12 with the AM text, 12 stays 12 with the PM text, and 13 becomes 01 with the
  // PM text.
  const int shown = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  std::snprintf(digits, sizeof digits, "%02d:%02d ", shown, minute);
  return digits + screen::text(hour < 12 ? kAmText : kPmText);
}

// The year counts from 2000. A real date is written in the locale's form; any other is put
// together by hand, so month 13, day 5, year 24 gives "13 5, 2024", and 30 February keeps its
// month name.
std::string MeterControl::dateText(int month, int day, int year) {
  if (month >= 1 && month <= 12 && day >= 1 && day <= CMRXDate::daysInMonth(month, 2000 + year)) {
    return LocaleDateText(AppConfig::sharedConfigFile())
        .date(LocaleDateText::Form::ShortMonthDayYearPlain, 2000 + year, month, day);
  }
  // Only months 1-12 have a name; a meter's bad value is shown as it stands.
  std::string name = month >= 1 && month <= 12 ? screen::text(kFirstShortMonth + month - 1) : std::to_string(month);
  char rest[48];
  std::snprintf(rest, sizeof rest, " %i, 20%02i", day, year);
  return name + rest;
}

// Families 1 to 5 index the table from 0. The image is loaded here only to learn whether the
// bundle has it; if not, or if the meter is not a legacy one, the general picture is used.
std::string MeterControl::choosePicture() const {
  static const char* const kFamilyPictures[] = {"VL_Solvo_Meter.png", "VL_Brisa_Meter.png", "Tarvex_Zentry_Meter.png",
                                                "VL_Solvo_Brisa_Meter-no_logo.png", "VL_Corvo_Meter.png"};
  const int family = screen::state().getLegacyMeterFamily();
  if (screen::state().isLegacy() && family >= 1 && family <= 5) {
    std::string name = kFamilyPictures[family - 1];
    if (loadBundleImage(name)) return name;
  }
  return "MeterPng.png";
}

std::shared_ptr<CustomLabel> MeterControl::makeRow(const kit::Rect& frame) const {
  auto row = std::make_shared<CustomLabel>(frame);
  row->setFont(toKitFont(screen::state().textFontBoldWithSize11()));
  return row;
}

// Meant to run once for a given box rect: it widens meterControlMainBoxRect_ in place, so a second
// call without setting the rect again would widen it further. parentWidth affects only the patient
// name's width.
void MeterControl::createMeterBox(double parentWidth, int status) {
  GlobalVariableClass& gv = screen::state();
  // Fresh data: a finished operation of the meter link is copied over the UI copy first.
  {
    // The lock covers only the copy; everything below reads the UI copy. With no meter data, or an
    // operation not yet finished, that copy stays as it was and the box shows what it already
    // held.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject* priv = gv.readMeterData();
    if (priv != nullptr && priv->m_eFlag == kDevFlagFinished) stDeviceObject::sharedDevObj().copyFrom(*priv);
  }
  const stDeviceObject& d = stDeviceObject::sharedDevObj();
  // Points at the shared UI copy and does not own it; the timer reads the clock values through it
  // later.
  devObject_ = &d;
  const double tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  const double step = tn + 10;
  const bool legacy = gv.isLegacy();

  // Name lines: the box grows downwards by a row for every line after the first.
  const std::string name = GlobalVariableClass::convertCharToString(d.sz_FirstName_$ptname, sizeof d.sz_FirstName_$ptname) + " " +
                           GlobalVariableClass::convertCharToString(d.sz_MiddleName_$ptname, sizeof d.sz_MiddleName_$ptname) + " " +
                           GlobalVariableClass::convertCharToString(d.sz_SecondName_$ptname, sizeof d.sz_SecondName_$ptname);
  const kit::Font nameFont = toKitFont(gv.textFontBoldWithSize16());
  const int nameLines = linesFor(textWidth(kit::AttributedString(name), nameFont), kNamePiece);
  kit::Rect& r = meterControlMainBoxRect_;
  r.width += 10;
  r.height += kExtraNameLine * (nameLines - 1);
  // With y upwards, lowering the origin by the height gained keeps the top edge in place: three
  // name lines add 44 to the height and take 44 from y.
  r.y -= kExtraNameLine * (nameLines - 1);

  ConnectedMeter_ = std::make_shared<CustomBox>(r);
  ConnectedMeter_->setCornerRadii(10);
  ConnectedMeter_->setMultiColor(true);
  ConnectedMeter_->setBordered(true);
  ConnectedMeter_->setStartColor(kit::Color::rgb(0.93, 0.93, 0.82));
  ConnectedMeter_->setFirstMidColor(kit::Color::rgb(0.99, 0.98, 0.87));
  ConnectedMeter_->setSecondMidColor(kit::Color::rgb(0.28, 0.63, 0.85));
  ConnectedMeter_->setStopColor(kit::Color::rgb(0.41, 0.73, 0.85));
  ConnectedMeter_->setFirstMidDistance(0.91f);
  ConnectedMeter_->setSecondMidDistance(0.91f);
  const double boxWidth = r.width, boxHeight = r.height;
  const double inner = boxWidth - 2 * tw;

  meter_Status_ = std::make_shared<CustomLabel>(kit::Rect(tw, 0.932 * boxHeight, gv.meter_StatusWidth(), 20));
  meter_Status_->setFont(toKitFont(gv.textFontBoldWithSize14()));
  meter_Status_->setTextColor(kit::Color::white());
  const double statusY = meter_Status_->frame().y;

  auto sign = loadBundleImage("Alert_Sign.png");
  // A missing sign counts as zero size, so the layout still works without it.
  const kit::Size signSize = sign ? sign->size() : kit::Size{0, 0};
  outOfSyncImageView_ = std::make_shared<kit::ImageView>(kit::Rect(tn, statusY, signSize.width, signSize.height), sign);
  outOfSyncImageView_->setHidden(true);

  pictureName_ = choosePicture();
  MeterControlImageView_ = std::make_shared<kit::ImageView>(
      kit::Rect(0, statusY - tw - kPictureHeight, kPictureWidth, kPictureHeight), loadBundleImage(pictureName_));
  // The frame is always 160 by 180, so a picture of other proportions is stretched to fill it.
  MeterControlImageView_->setImageScaling(kit::ImageScaling::AxesIndependently);
  const double pictureY = MeterControlImageView_->frame().y;

  // The frame's y is its lower edge, so further name lines push it down, and the ID row and all
  // rows after it follow.
  label_PatientName_ = std::make_shared<CustomLabel>(
      kit::Rect(tw, pictureY - tn - kNameRowHeight * nameLines, parentWidth - 31.57 * tw, kNameRowHeight * nameLines), name);
  label_PatientName_->setFont(nameFont);
  label_PatientName_->setLineBreak(kit::LineBreak::CharWrap);

  const kit::AttributedString idRow =
      labelled(GlobalVariableClass::labelWithColon(patientIdCaption()) + " ",
               GlobalVariableClass::convertCharToString(d.sz_PatientID_$ptid, sizeof d.sz_PatientID_$ptid));
  // 15 points for each line of 236: a row 300 wide is reckoned as two lines and gets a height of
  // 30.
  const double idHeight = 15.0 * linesFor(textWidth(idRow, toKitFont(gv.textFontBoldWithSize11())), kIdPiece);
  label_PatientID_ = makeRow({tw, label_PatientName_->frame().y - step - idHeight, inner + 20, idHeight});
  label_PatientID_->setAttributedStringValue(idRow);
  label_PatientID_->setTextColor(toKitColor(gv.colorRGB_95_140_0()));
  label_PatientID_->setLineBreak(kit::LineBreak::TruncateTail);

  label_MeterTime_ = makeRow({tw, label_PatientID_->frame().y - step, inner + 20, 15});
  // Filled by hand first, as the row would otherwise stay empty until the timer's first tick.
  fillClockRow();
  timerMeter_ = kit::Timer::scheduled(kClockSeconds, true, [this](kit::Timer&) { handleTimer(); });

  label_MeterDate_ = makeRow({tw, label_MeterTime_->frame().y - step, inner, 15});
  label_MeterDate_->setAttributedStringValue(
      labelled(GlobalVariableClass::labelWithColon(screen::text(kMeterDateText)) + " ", dateText(d.nMonth_$date, d.nDate_$date, d.nYear_$date)));

  const std::string family = gv.getMeterFamilyName();
  const std::string modelLabel = screen::text(kModelText) + " ";
  const bool ownLine = legacy && characterCount(family) > kLongModelName;
  label_MeterType_ = makeRow({tw, label_MeterDate_->frame().y - step, ownLine ? inner : inner + 25, 16});
  if (ownLine) {
    label_MeterType_->setAttributedStringValue(labelled(modelLabel, ""));
    const int realLanguage = gv.iRealApplicationLanguage();
    // An estimate of the label's width in points per character, chosen by language: a 10-character
    // label at 6.25 indents the name by 62.5.
    const double perCharacter = (realLanguage == 1 || realLanguage == 10 || realLanguage == 11) ? 6.75 : 6.25;
    const double indent = characterCount(modelLabel) * perCharacter;
    // Starting 16 lower and being 32 high puts this row's top level with the label's, so the
    // name's first line stands beside the label and a second fits beneath.
    label_MeterName_ = makeRow({tw + indent, label_MeterType_->frame().y - 16, inner - indent, 32});
    label_MeterName_->setAttributedStringValue(labelled("", family));
  } else {
    label_MeterType_->setAttributedStringValue(labelled(modelLabel, family));
  }

  // Stops at the first zero byte, after 14 characters or at the field's end, whichever comes
  // first, so a field without a terminator is not read past its end.
  const size_t serialLength = strnlen(d.sz_SerialNumber, std::min(sizeof d.sz_SerialNumber, kSerialCharacters));
  const double serialY = ownLine ? label_MeterName_->frame().y - step + 4 : label_MeterType_->frame().y - step;
  label_Serial_ = makeRow({tw, serialY, inner, 15});
  label_Serial_->setAttributedStringValue(labelled(
      screen::text(kSerialText) + " ", GlobalVariableClass::convertCharToString(d.sz_SerialNumber, serialLength)));

  const std::string buttonTitle = screen::text(legacy ? kLegacyButtonText : kProfileButtonText);
  // Eight points a character but at least 90: 11 characters get 90, 12 get 96.
  const double buttonWidth = std::max(90.0, 8.0 * characterCount(buttonTitle));
  profile_Button_ = std::make_shared<CustomButton>(kit::Rect(tw, label_Serial_->frame().y - tw - 34, buttonWidth, 34));
  profile_Button_->setTitle(buttonTitle);
  profile_Button_->setBrownButton(true);
  // profileAction_ is looked up at the click, so it may be set before or after the box is made;
  // with none set the click does nothing.
  profile_Button_->setAction([this](kit::Control&) {
    if (profileAction_) profileAction_();
  });

  const double welcomeHeight = gv.label_WelcomeMessageHeight();
  // Shares the space below the picture with the patient name, which works because only one of the
  // two is added to the box.
  label_WelcomeMessage_ = std::make_shared<CustomLabel>(
      kit::Rect(tw, pictureY - welcomeHeight - 2 - tn, boxWidth - 2.3 * tw, welcomeHeight), screen::text(kWelcomeText));
  label_WelcomeMessage_->setFont(nameFont);

  ConnectedMeter_->addSubview(meter_Status_);
  ConnectedMeter_->addSubview(outOfSyncImageView_);
  ConnectedMeter_->addSubview(MeterControlImageView_);
  // A first start-up value of 0 overrides the caller's status.
  shownStatus_ = d.nFrstStrtUpSeq_$frststrt == 0 ? kNotSetUp : status;
  if (shownStatus_ == kNotSetUp) {
    // The patient, time and date rows are not shown for a meter that is not set up, so the model
    // and serial rows move up to close the gap below the welcome message.
    kit::Rect model = label_MeterType_->frame();
    model.y = label_WelcomeMessage_->frame().y - step;
    label_MeterType_->setFrame(model);
    kit::Rect serial = label_Serial_->frame();
    serial.y = model.y - step;
    label_Serial_->setFrame(serial);
    meter_Status_->setStringValue(screen::text(kStatusConnectedText));
    for (const auto& row : {label_WelcomeMessage_, label_Serial_, label_MeterType_, label_MeterName_}) {
      if (row) ConnectedMeter_->addSubview(row);
    }
  } else {
    if (shownStatus_ == kClockOutOfSync) {
      outOfSyncImageView_->setHidden(false);
      const kit::Rect signFrame = outOfSyncImageView_->frame();
      // The status text moves to the right of the warning sign, which stands near the box's left
      // edge where the text would otherwise begin.
      meter_Status_->setFrame({signFrame.maxX() + tn, statusY, 250, meter_Status_->frame().height});
      meter_Status_->setStringValue(screen::text(kStatusClockText));
    } else {
      meter_Status_->setStringValue(screen::text(kStatusConnectedText));
    }
    for (const auto& row : {label_PatientName_, label_PatientID_, label_MeterTime_, label_MeterDate_, label_MeterType_,
                            label_MeterName_, label_Serial_}) {
      // label_MeterName_ is made only for a long legacy family name, hence the null check.
      if (row) ConnectedMeter_->addSubview(row);
    }
    ConnectedMeter_->addSubview(profile_Button_);
  }
  // Hiding the row leaves its space empty, since the rows below were already placed from its
  // frame.
  if (legacy) hidePatientID();
}

// Shows the hour and minute as the UI copy holds them and does not advance them itself, so the row
// changes only when that copy does. Needs devObject_ and label_MeterTime_ to be set.
void MeterControl::fillClockRow() {
  const stDeviceObject& d = *devObject_;
  label_MeterTime_->setAttributedStringValue(labelled(
      GlobalVariableClass::labelWithColon(screen::text(kMeterTimeText)) + " ", clockText(d.nHour_$time, d.nMinutes_$time, d.nClockType_$clktyp != 0)));
}

void MeterControl::handleTimer() {
  if (devObject_ != nullptr && label_MeterTime_) fillClockRow();
}

void MeterControl::hidePatientID() {
  if (label_PatientID_) label_PatientID_->setHidden(true);
}

void MeterControl::setActionForprofile_Button(std::function<void()> action) { profileAction_ = std::move(action); }

void MeterControl::addMeterControl(kit::View& view) {
  if (ConnectedMeter_) view.addSubview(ConnectedMeter_);
}

void MeterControl::render(kit::Window& window) { addMeterControl(window.contentView()); }

// Takes the box off its view but keeps it and leaves the timer running, so addMeterControl can
// show it again.
void MeterControl::removeFromWindow() {
  if (ConnectedMeter_) ConnectedMeter_->removeFromSuperview();
}

// May be called repeatedly, as the timer is dropped after the first call. Only createMeterBox
// starts a new one.
void MeterControl::stopScreenTimers() {
  if (timerMeter_) timerMeter_->invalidate();
  timerMeter_.reset();
}
