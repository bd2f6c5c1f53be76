#include "NameModule.h"

#include <glib.h>

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "KitBridge.h"
#include "ScreenContext.h"

namespace {

// Geometry of the two sizes.
struct Measures {
  double gap, x, height, firstWidth, middleWidth, lastWidth, checkGap, hideFontSize, optionalX;
};
constexpr Measures kSmall{8, 15, 30, 146, 50, 146, 30, 10, 15};
constexpr Measures kLarge{20, 215, 32, 220, 50, 220, 50, 12, 20};
constexpr double kCaptionHeight = 14;
constexpr double kTopMargin = 20;
constexpr unsigned kFollowSuperview = 63;
constexpr int kMiddleInitialName = 2800;  // "Middle initial"

// Counts characters, not bytes, so that an accented letter stored in two bytes uses up one place
// of a field's limit.
long characters(const std::string& s) { return g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())); }

// The name fields' own rule is their formatter's name class: a name is written as the person
// writes it, blanks included ("Mary Ann", "Van der Berg").
bool nameCharacter(gunichar c) {
  using Class = CustomFormatterForTextFields::CharacterClass;
  return CustomFormatterForTextFields::isInClass(c, Class::NameAndReminderCharacters);
}
// The gap from 128 to 160 leaves out the upper control codes and the no-break space. For example é
// (233) passes, while ł (322) is above the range and fails.
bool idCharacter(gunichar c) { return (c >= 32 && c <= 127) || (c >= 161 && c <= 255); }

template <typename Test>
bool everyCharacter(const std::string& s, Test test) {
  // The check must come first, because the GLib stepping calls below assume valid UTF-8. It also
  // refuses a zero byte inside the string, so the loop's stop at '\0' is the real end. An empty
  // string passes.
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return false;
  for (const char* p = s.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    if (!test(g_utf8_get_char(p))) return false;
  }
  return true;
}

// The middle initial's hint: an abbreviation in the languages whose word for it is long.
std::string middleInitialText() {
  // Text 1000 serves as the code of the language in use, so the choice follows the loaded texts
  // and not iApplicationLanguage.
  std::string code = screen::text(1000);
  return code == "PL_PL" || code == "TR_TR" || code == "DA_DA" ? "MI" : screen::text(1182);
}

kit::AttributedString headingWithOptional(const std::string& caption, bool boldCaption) {
  GlobalVariableClass& gv = screen::state();
  kit::AttributedString heading;
  kit::TextAttributes captionLook;
  captionLook.font = toKitFont(boldCaption ? gv.textFontBoldWithSize14() : gv.textFontWithSize14());
  captionLook.color = toKitColor(gv.informativeTextColor());
  heading.append(caption, captionLook);
  kit::TextAttributes grey;
  grey.font = toKitFont(gv.textFontWithSize14());
  grey.color = kit::Color::platformGrey();
  heading.append(vantrel::joined(" ", screen::text(1189)), grey);
  return heading;
}

}  // namespace

NameModule::NameModule(const kit::Rect& frame, bool largeMode) : kit::View(frame), bLargeMode_(largeMode) {
  setAutoresizesSubviews(true);
  setAutoresizingMask(kFollowSuperview);
  mainContainer_ = std::make_shared<CustomBox>(bounds());
  mainContainer_->setCornerRadii(10);
  mainContainer_->setBordered(true);
  mainContainer_->setLineWidth(1);
  mainContainer_->setLineColor(kit::Color::grey(0.8));
  if (largeMode) {
    mainContainer_->initializeUnicolor(kit::Color::white());
    mainContainer_->setLineColor(kit::Color::grey(0.8));
  } else {
    mainContainer_->setMultiColor(true);
    mainContainer_->setStartColor(kit::Color::grey(0.94));
    mainContainer_->setFirstMidColor(kit::Color::white());
    mainContainer_->setSecondMidColor(kit::Color::grey(0.91));
    mainContainer_->setStopColor(kit::Color::grey(0.93));
    mainContainer_->setFirstMidDistance(0.82f);
    mainContainer_->setSecondMidDistance(0.82f);
  }
  addSubview(mainContainer_);
  // The fields must exist before the labels: buildLabels takes its positions from their frames and
  // links the check box into their key loop.
  buildFields();
  buildLabels();
}

void NameModule::buildFields() {
  const Measures& m = bLargeMode_ ? kLarge : kSmall;
  GlobalVariableClass& gv = screen::state();
  // Heights count upwards from the bottom edge. The small panel gives up 30 points for its
  // heading, the large one 14 for the captions under the names. At a height of 200, small gives
  // rowY = 200 - 20 - 30 - 30 = 120 and idY = 120 - 8 - 30 = 82; large gives 148 and 148 - 20 - 14
  // - 32 = 82.
  const double rowY = bounds().height - kTopMargin - (bLargeMode_ ? 0 : 30) - m.height;
  const double idY = rowY - m.gap - (bLargeMode_ ? kCaptionHeight : 0) - m.height;
  // On the small panel the middle field starts at 15 + 146 + 8 = 169 and the last name at 169 + 50
  // + 8 = 227. The ID field there spans both, from 169 to 373, which leaves the space under the
  // first name for its heading; on the large panel it sits under the first name.
  const double middleX = m.x + m.firstWidth + m.gap;
  const double lastX = middleX + m.middleWidth + m.gap;
  const kit::Rect frames[4] = {
      {m.x, rowY, m.firstWidth, m.height},
      {middleX, rowY, m.middleWidth, m.height},
      {lastX, rowY, m.lastWidth, m.height},
      bLargeMode_ ? kit::Rect{m.x, idY, m.firstWidth, m.height} : kit::Rect{middleX, idY, lastX + m.lastWidth - middleX, m.height},
  };
  // These must agree with limitOf, which controlTextDidChange uses to check the length again after
  // the formatter.
  const int limits[4] = {kNameLimit, kMiddleLimit, kNameLimit, kPatientIDLimit};
  // An emptied field shows what belongs in it.
  const std::string hints[4] = {screen::text(1105), middleInitialText(), screen::text(1150), screen::text(1530)};
  // What screen readers call the fields: the hints spelt out (the captions are hidden in the
  // small panel, and the middle initial's hint is an abbreviation).
  const std::string names[4] = {screen::text(1105), screen::text(kMiddleInitialName), screen::text(1150), screen::text(1209)};
  kit::TextAttributes hintLook;
  hintLook.font = kit::Font("Arial", 14, false, true);
  hintLook.color = kit::Color::platformGrey();
  for (int i = 0; i < 4; ++i) {
    // Each field needs a formatter of its own, since the limit and the permitted characters differ
    // between them.
    auto formatter = std::make_shared<CustomFormatterForTextFields>();
    formatter->setBNumberOnly(false);
    formatter->setBAlphabetsOnly(false);
    if (i == kPatientID) {
      formatter->setBAplhebetsAndNumbers(true);
      formatter->setBAlphabetsNumbersAndSpecialCharacters(false);
    } else {
      formatter->setBAplhebetsAndNumbers(false);
      formatter->setBNameAndReminderCharacters(true);
    }
    formatter->setIMaximunNumberOfChar(limits[i]);
    formatters_[i] = formatter;
    auto field = std::make_shared<CustomTextField>(frames[i]);
    field->setFont(toKitFont(gv.textFontWithSize23()));
    field->setTextColor(toKitColor(gv.informativeTextColor()));
    kit::AttributedString hint;
    hint.append(hints[i], hintLook);
    field->setPlaceholder(hint);
    field->setDelegate(this);
    field->setFormatter(formatter);
    field->setAccessibilityLabel(names[i]);
    mainContainer_->addSubview(field);
    fields_[i] = field;

    // The caption lies under its field with 2 points between: a field at 148 gets a caption from
    // 132 to 146. It is made for both sizes and merely hidden on the small panel, so downLabels_
    // has no empty entries.
    auto caption = std::make_shared<CustomLabel>(
        kit::Rect{frames[i].x, frames[i].y - kCaptionHeight - 2, frames[i].width, kCaptionHeight},
        i == kPatientID ? screen::text(1209) : hints[i]);
    caption->setFont(toKitFont(gv.textFontBoldWithSize10()));
    caption->setTextColor(toKitColor(gv.colorRGB_125_125_125()));
    caption->setHidden(!bLargeMode_);
    mainContainer_->addSubview(caption);
    downLabels_[i] = caption;
  }
  // The chain is left open after the patient ID, because the check box that closes it is not made
  // until buildLabels.
  for (int i = 0; i < 4; ++i) fields_[i]->setNextKeyView(i < 3 ? fields_[i + 1].get() : nullptr);
}

void NameModule::buildLabels() {
  const Measures& m = bLargeMode_ ? kLarge : kSmall;
  GlobalVariableClass& gv = screen::state();
  const kit::Rect first = fields_[kFirstName]->frame();
  const kit::Rect id = fields_[kPatientID]->frame();
  // On the large panel the headings stand left of the fields, in 215 - 20 - 10 = 185 points; on
  // the small one the width is the panel's less both margins.
  const double headingWidth = bLargeMode_ ? first.x - m.optionalX - 10 : bounds().width - 2 * m.optionalX;

  topHeadingLabel_ = std::make_shared<CustomLabel>(kit::Rect{14, bounds().height - 20 - 20, bounds().width - 28, 20},
                                                   screen::text(1208));
  topHeadingLabel_->setFont(toKitFont(gv.textFontBoldWithSize14()));
  topHeadingLabel_->setTextColor(toKitColor(gv.headerTextColor()));
  topHeadingLabel_->setHidden(bLargeMode_);
  mainContainer_->addSubview(topHeadingLabel_);

  optionalLabelPartOne_ = std::make_shared<CustomLabel>(
      bLargeMode_ ? kit::Rect{m.optionalX, first.y, headingWidth, first.height} : kit::Rect{m.optionalX, id.y, id.x - m.optionalX - 4, id.height});
  // The one label has two roles: on the large panel it heads the row of names, on the small one it
  // stands beside the ID field and names that.
  optionalLabelPartOne_->setAttributedStringValue(bLargeMode_ ? headingWithOptional(screen::text(1188), true)
                                                              : headingWithOptional(screen::text(1210), false));
  optionalLabelPartOne_->setVerticalAlignment(kit::VerticalAlignment::Center);
  mainContainer_->addSubview(optionalLabelPartOne_);
  optionalLabelPartTwo_ = std::make_shared<CustomLabel>(kit::Rect{m.optionalX, first.y, 0, 0});
  mainContainer_->addSubview(optionalLabelPartTwo_);

  optionalLabelPartOnePatient_ = std::make_shared<CustomLabel>(kit::Rect{m.optionalX, id.y, headingWidth, id.height});
  optionalLabelPartOnePatient_->setAttributedStringValue(headingWithOptional(screen::text(1210), true));
  optionalLabelPartOnePatient_->setVerticalAlignment(kit::VerticalAlignment::Center);
  optionalLabelPartOnePatient_->setHidden(true);
  mainContainer_->addSubview(optionalLabelPartOnePatient_);

  // This label and the ID line below it occupy the rows of the fields they stand for, so only one
  // of the two sets may be visible; showEditFields switches them together.
  patientFullName_ = std::make_shared<CustomLabel>(kit::Rect{m.x, first.y, bounds().width - m.x - 15, first.height});
  patientFullName_->setFont(toKitFont(gv.textFontWithSize21()));
  patientFullName_->setTextColor(toKitColor(gv.informativeTextColor()));
  patientFullName_->setHidden(true);
  mainContainer_->addSubview(patientFullName_);
  patientIDInDoneModeLabel_ = std::make_shared<CustomLabel>(kit::Rect{m.x, id.y, bounds().width - m.x - 15, id.height});
  patientIDInDoneModeLabel_->setFont(toKitFont(gv.textFontWithSize14()));
  patientIDInDoneModeLabel_->setHidden(true);
  mainContainer_->addSubview(patientIDInDoneModeLabel_);

  // The check box's two sentences go on two lines where the translation is longer than the
  // English: every other language on the small panel, Canadian French on the large one.
  const int layoutLanguage = gv.iApplicationLanguage();
  const bool twoLines = bLargeMode_ ? layoutLanguage == 8 : layoutLanguage != 6 && layoutLanguage != 9;
  const std::string sentences = screen::text(1119);
  const size_t firstEnd = sentences.find('.');
  // A text whose only full stop is its last character has no second sentence and stays on one
  // line.
  const bool split = twoLines && firstEnd != std::string::npos && firstEnd + 1 < sentences.size();
  // Takes what lies between the first and second full stops: "A b. C d." has its first stop at 3
  // and yields " C d". Without a second stop the rest of the text is taken, and the title still
  // ends in a full stop. Anything after a second stop is dropped.
  const std::string second = split ? sentences.substr(firstEnd + 1, sentences.find('.', firstEnd + 1) - firstEnd - 1) : "";
  const std::string checkTitle = split ? vantrel::joined(" ", sentences.substr(0, firstEnd), ".\n", second, ".") : sentences;
  kit::Rect checkFrame{m.optionalX, 8, bounds().width - 2 * m.optionalX, 25};
  // The frame grows downwards only: from 8 and 25 high to -2 and 35 high, so its top edge stays at
  // 33.
  if (split && bLargeMode_) checkFrame = {checkFrame.x, checkFrame.y - 10, checkFrame.width, checkFrame.height + 10};
  hideNameIdCheckBox_ = std::make_shared<MyCheckBox>(checkFrame, checkTitle);
  hideNameIdCheckBox_->setFont(toKitFont(gv.instructionTextFont()).withSize(m.hideFontSize));
  hideNameIdCheckBox_->setTitleColor(toKitColor(gv.informativeTextColor()));
  // On the small panel a click alone is a choice for the reports, as a typed name is.
  hideNameIdCheckBox_->setAction([this](kit::Control&) {
    storeHideFlag();
    // The auto-save editor beside it shows the file name the choice gives.
    if (bLargeMode_) return;
    if (const auto& autoSave = CReportSettingVO::Instance().getAutoSave(); autoSave && autoSave->getAuto())
      autoSave->getAuto()->updateAutoSave();
  });
  mainContainer_->addSubview(hideNameIdCheckBox_);
  // Replaces the open end left by buildFields, so Tab runs from the ID to the check box and back
  // to the first name.
  fields_[kPatientID]->setNextKeyView(hideNameIdCheckBox_.get());
  hideNameIdCheckBox_->setNextKeyView(fields_[kFirstName].get());
  hideNameIdLabel_ = std::make_shared<CustomLabel>(checkFrame, screen::text(1751));
  hideNameIdLabel_->setHidden(true);
  mainContainer_->addSubview(hideNameIdLabel_);

  // Nothing shows the edit link: the hosts drive the states themselves.
  editLabel_ = std::make_shared<CustomLabel>(kit::Rect{bounds().width - 36 - 60, bounds().height - 20 - 18, 60, 18},
                                             screen::text(1085));
  editLabel_->setTextColor(kit::Color::rgb(0.07, 0.651, 0.881));
  editLabel_->setAction([this](kit::Control&) { editLabelClicked(); });
  editLabel_->setHidden(true);
  mainContainer_->addSubview(editLabel_);
}

NameModule::Field NameModule::fieldOf(const kit::TextField& field) const {
  for (int i = 0; i < 4; ++i) {
    if (fields_[i].get() == &field) return static_cast<Field>(i);
  }
  // A control that is none of the four is treated as the patient ID field.
  return kPatientID;
}

int NameModule::limitOf(Field which) const {
  return which == kPatientID ? kPatientIDLimit : which == kMiddleName ? kMiddleLimit : kNameLimit;
}

bool NameModule::passesRule(Field which, const std::string& s) const {
  // Empty is accepted so that a user can clear a field. An ID may hold blanks but not begin with
  // one: "1 2" passes and " 12" does not. A name may begin with a blank, which is trimmed when it
  // is stored.
  if (s.empty()) return true;
  if (which != kPatientID) return everyCharacter(s, nameCharacter);
  return s[0] != ' ' && everyCharacter(s, idCharacter);
}

// Differs from passesRule in two ways: an empty string is refused, and a leading blank in an ID is
// not looked at. A validatorEnum of 1 picks the name rule, any other value the ID rule.
bool NameModule::isValidPatientString(const std::string& s, int validatorEnum) {
  if (s.empty()) return false;
  return validatorEnum == 1 ? everyCharacter(s, nameCharacter) : everyCharacter(s, idCharacter);
}

void NameModule::controlTextDidBeginEditing(kit::TextField& textField) {
  Field which = fieldOf(textField);
  CustomTextField& f = *fields_[which];
  // Text put into a field by code has not passed controlTextDidChange, so an overlong name is
  // replaced before it can become the accepted text.
  if ((which == kFirstName || which == kLastName) && characters(f.stringValue()) > kNameLimit) f.setStringValue(accepted_[which]);
  if (isValidPatientString(f.stringValue(), which == kPatientID ? 0 : 1)) {
    accepted_[which] = f.stringValue();
  } else {
    // An empty field lands here too, as isValidPatientString refuses it, and gets the accepted
    // text back. After the user has cleared the field that text is empty as well, so nothing
    // changes.
    f.setStringValue(accepted_[which]);
  }
}

void NameModule::controlTextDidChange(kit::TextField& textField) {
  Field which = fieldOf(textField);
  CustomTextField& f = *fields_[which];
  // A forbidden character puts the whole field back to its last accepted text and leaves the
  // settings alone, which already match it.
  if (!passesRule(which, f.stringValue())) {
    f.setStringValue(accepted_[which]);
    return;
  }
  // Text that is too long is undone as a whole, not cut: a paste that exceeds the limit leaves the
  // earlier text. updateSettings then runs in both cases, but it reads accepted_, so the refused
  // text is not stored.
  if (characters(f.stringValue()) > limitOf(which)) {
    f.setStringValue(accepted_[which]);
  } else {
    accepted_[which] = f.stringValue();
  }
  updateSettings(which);
}

// Tests what the fields hold now, not accepted_. Empty fields are skipped, so a wholly empty panel
// is valid, and length is tested only for the first and last names.
bool NameModule::isValidate() const {
  for (int i = 0; i < 4; ++i) {
    const std::string& s = fields_[i]->stringValue();
    if (s.empty()) continue;
    if ((i == kFirstName || i == kLastName) && characters(s) > kNameLimit) return false;
    if (!isValidPatientString(s, i == kPatientID ? 0 : 1)) return false;
  }
  return true;
}

std::string NameModule::trimmedString(const std::string& text) {
  // A tab or a line end would show as a box on the pages and split the preferences file's record;
  // a control byte is never part of a UTF-8 sequence, so each can be replaced alone.
  std::string blanked = text;
  for (char& c : blanked) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  // Only the ends are trimmed: "\tMary\tAnn \n" becomes "Mary Ann", its inner tab now a blank. A
  // text of nothing but blanks gives an empty string, and this test keeps npos out of substr.
  const size_t first = blanked.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return blanked.substr(first, blanked.find_last_not_of(' ') - first + 1);
}

std::string NameModule::meterField(const char* bytes, size_t width) {
  // Text from the meter gets the same clean-up as typed text, so both compare and store alike.
  return trimmedString(GlobalVariableClass::convertCharToString(bytes, width));
}

void NameModule::updateSettings(int which) {
  if (bLargeMode_) return;
  CNameVO& name = *CReportSettingVO::Instance().getName();
  switch (which) {
    case kFirstName: name.setFirstName(trimmedString(accepted_[kFirstName])); break;
    case kMiddleName: name.setMiddleName(trimmedString(accepted_[kMiddleName])); break;
    case kLastName: name.setLastName(trimmedString(accepted_[kLastName])); break;
    default: name.setPatientID(trimmedString(accepted_[kPatientID])); break;
  }
  storeHideFlag();
  // The auto-save editor beside it shows the file name the new name gives.
  if (const auto& autoSave = CReportSettingVO::Instance().getAutoSave(); autoSave && autoSave->getAuto())
    autoSave->getAuto()->updateAutoSave();
}

void NameModule::storeHideFlag() {
  if (bLargeMode_) return;
  // Only a state of exactly 1 counts as ticked; any other state is stored as 0.
  CReportSettingVO::Instance().getName()->setHideName(hideNameIdCheckBox_->state() == 1 ? 1 : 0);
}

bool NameModule::present(Field which) const {
  const std::string& s = fields_[which]->stringValue();
  if (s.empty()) return false;
  // Texts 1529 and 1530 are what enterDisplayState writes into the first name and ID fields when
  // they have no value, so they count as absent here. The middle and last names are not given such
  // texts, so being non-empty is enough for them.
  if (which == kFirstName) return s != screen::text(1529);
  if (which == kPatientID) return s != screen::text(1530);
  return true;
}

void NameModule::editLabelClicked() {
  if (!bEnableMode_) return;
  evaluteState();
  if (!bLargeMode_) {
    for (int i = 0; i < 4; ++i) updateSettings(i);
  }
}

void NameModule::evaluteState() {
  int count = 0;
  for (int i = 0; i < 4; ++i) count += present(static_cast<Field>(i)) ? 1 : 0;
  // A labelstate_ of 0 means the panel is being edited and goes to display, 1 the reverse. All
  // four fields filled leads to 0 or 1, none to 2 or 3, some to 4 or 5. With only a first and last
  // name, count is 2, so editing ends in state 4 and the next click opens state 5.
  if (labelstate_ == 0) {
    screen::state().setBCanApplicationClose(true);
    // The delegate hears of the change before it happens, so during this call the panel still has
    // its editing look and state.
    if (delegate_ != nullptr) delegate_->editButton(*this, false);
    setNameModuleState(count == 4 ? 0 : count == 0 ? 2 : 4);
  } else if (labelstate_ == 1) {
    setNameModuleState(count == 4 ? 1 : count == 0 ? 3 : 5);
  }
}

std::string NameModule::idLine() const {
  std::string id = present(kPatientID) ? fields_[kPatientID]->stringValue() : screen::text(1530);
  return GlobalVariableClass::labelled(screen::text(1210), ":", id);
}

// Sets the common ground of both looks, with the check box visible and its substitute label
// hidden. showDisplay changes those two afterwards, so it must call this first.
void NameModule::showEditFields(bool show) {
  for (int i = 0; i < 4; ++i) fields_[i]->setHidden(!show);
  patientFullName_->setHidden(show);
  patientIDInDoneModeLabel_->setHidden(show);
  optionalLabelPartOne_->setHidden(!show);
  optionalLabelPartTwo_->setHidden(!show);
  hideNameIdLabel_->setHidden(true);
  hideNameIdCheckBox_->setHidden(false);
}

void NameModule::enterEditState(unsigned s) {
  showEditFields(true);
  const kit::Font large = toKitFont(screen::state().textFontWithSize23());
  for (int i = 0; i < 4; ++i) {
    fields_[i]->makeAslabel(false);
    // Display states give the ID field a smaller font, so the large one has to be set again on
    // return.
    fields_[i]->setFont(large);
  }
  if (s == 3) {
    for (int i = 0; i < 4; ++i) fields_[i]->setStringValue("");
  } else if (s == 5) {
    if (fields_[kFirstName]->stringValue() == screen::text(1529)) fields_[kFirstName]->setStringValue("");
    if (fields_[kPatientID]->stringValue() == screen::text(1530)) fields_[kPatientID]->setStringValue("");
  }
  editLabel_->setStringValue(screen::text(1085));
  mainContainer_->setLineColor(kit::Color::grey(0.8));
  labelstate_ = 0;
}

void NameModule::showDisplay(const std::string& fullName, bool checkBox) {
  showEditFields(false);
  patientFullName_->setStringValue(GlobalVariableClass::annotatedLabelText(fullName));
  // idLine gives the same line whether the ID field is empty or already holds text 1530, because
  // present treats both as absent.
  patientIDInDoneModeLabel_->setStringValue(idLine());
  hideNameIdCheckBox_->setHidden(!checkBox);
  hideNameIdLabel_->setHidden(checkBox);
  for (int i = 0; i < 4; ++i) {
    fields_[i]->makeAslabel(true);
    if (i == kPatientID) fields_[i]->setFont(toKitFont(screen::state().textFontWithSize14()));
  }
  editLabel_->setStringValue(screen::text(1090));
  mainContainer_->setLineColor(kit::Color::grey(0.8));
  // Makes the next evaluteState choose an edit state; enterEditState sets the opposite.
  labelstate_ = 1;
}

void NameModule::enterDisplayState(unsigned s) {
  if (s == 0) {
    showDisplay(fields_[kFirstName]->stringValue() + " " + fields_[kMiddleName]->stringValue() + " " +
                    fields_[kLastName]->stringValue(),
                true);
  } else if (s == 2) {
    fields_[kPatientID]->setStringValue(screen::text(1530));
    showDisplay(screen::text(1529), false);
  } else {
    std::string full;
    bool anyName = false;
    for (int i = kFirstName; i <= kLastName; ++i) {
      if (!present(static_cast<Field>(i))) continue;
      // Only names that exist are joined, so a missing middle name leaves no double blank: "Ann"
      // and "Berg" give "Ann Berg " with one blank at the end.
      full += fields_[i]->stringValue() + " ";
      anyName = true;
    }
    if (!anyName) {
      fields_[kFirstName]->setStringValue(screen::text(1529));
      full = screen::text(1529);
    }
    bool idPresent = present(kPatientID);
    if (!idPresent) fields_[kPatientID]->setStringValue(screen::text(1530));
    showDisplay(full, true);
    for (int i = kFirstName; i <= kLastName; ++i) {
      // Fields without a value are disabled one by one. When there is no name at all, the three
      // name fields are left as showDisplay set them.
      if (anyName && !present(static_cast<Field>(i))) fields_[i]->setEnabled(false);
    }
    if (!idPresent) fields_[kPatientID]->setEnabled(false);
  }
}

void NameModule::setFieldText(Field which, const std::string& text) {
  // Both copies are set together; otherwise the next refused keystroke would bring back the older
  // accepted text. The text is neither checked nor passed to the settings here.
  fields_[which]->setStringValue(text);
  accepted_[which] = text;
}

void NameModule::setNameModuleState(unsigned s) {
  // The number is recorded even when it is above 5, but such a state changes nothing on the panel.
  nameModuleState_ = s;
  if (s > 5) return;
  if (s % 2 == 1) {
    enterEditState(s);
  } else {
    enterDisplayState(s);
  }
}
