#pragma once
// What the meal-event target popup edits: the before-meal and after-meal target ranges of the
// meal-event averages report, as texts in the meter's unit, with the typing rules and the range
// checks. The popup's view mirrors the four texts, the message strip and which fields may be
// edited.
#include <array>
#include <optional>
#include <string>

class AppConfig;
class AppConfiguration;
class CReportSettingVO;

class MealEventTargetsModel {
 public:
  enum Field { BeforeMealMin, BeforeMealMax, AfterMealMin, AfterMealMax };

  // String ids of the messages.
  static constexpr int kMinAboveMax = 1507;
  static constexpr int kBeforeMealRangeMgdl = 1585;
  static constexpr int kBeforeMealRangeMmol = 1586;
  static constexpr int kAfterMealRangeMgdl = 1587;
  static constexpr int kAfterMealRangeMmol = 1588;  // a text with two number placeholders

  MealEventTargetsModel(bool mmol, char decimalSeparator);

  // The mg/dL target a field starts from when the set holds no meal-event report: the
  // configuration's default, held within the range the popup accepts.
  static double defaultTarget(const AppConfiguration& config, Field field);

  // The four texts from the first meal-event report of the set, else from the configuration
  // defaults (mg/dL), in the meter's unit; they become the last accepted texts.
  void createControlsForGlucoseTarget(const CReportSettingVO& settings, const AppConfiguration& config);
  // Puts a value in display units into a field as the popup's opener does (the report's own
  // targets held by the report icon), and takes it as the last accepted text.
  void setValue(Field field, float displayValue);

  const std::string& text(Field field) const { return texts_[field]; }
  float floatValue(Field field) const;

  // A keystroke made `proposed` the field's text; answers the text the field shows afterwards.
  const std::string& controlTextDidChange(Field field, const std::string& proposed);
  void controlTextDidBeginEditing(Field field);
  void controlTextDidEndEditing(Field field);
  // Done: YES when the values may be taken (the strip is hidden); NO shows the strip.
  bool editButtonForGlucoseTargetAction();

  // The checks in order; the last failing one's message is kept. YES when all pass.
  bool validateEntries();

  int messageId() const { return messageId_; }
  // The message as the strip shows it.
  std::string messageText(const AppConfig& strings) const;
  bool stripShown() const { return stripShown_; }
  bool bCanWindowClose() const { return bCanWindowClose_; }
  bool bTabEnabled() const { return bTabEnabled_; }
  // After a range error when editing ended, only this field may be edited until a keystroke
  // there makes the values valid.
  std::optional<Field> lockedField() const { return lockedField_; }

 private:
  std::string displayText(double mgdl) const;

  bool mmol_;
  char separator_;
  std::array<std::string, 4> texts_;
  std::array<std::string, 4> accepted_;
  bool bTabEnabled_ = true;
  bool bCanWindowClose_ = true;
  bool stripShown_ = false;
  int messageId_ = kMinAboveMax;
  std::optional<Field> lockedField_;
};
