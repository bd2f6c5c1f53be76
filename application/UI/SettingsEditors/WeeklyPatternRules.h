#pragma once
// The rules of the weekly pattern's target range, apart from its screen: what may be typed into
// the low and high fields, the range check with its message, and the conversion between the
// stored mg/dL and the text the fields show in the meter's unit.
#include <string>
#include <string_view>
#include <vector>

class stDeviceObject;

class WeeklyPatternRules {
 public:
  static constexpr int kLowestMgdl = 70;
  static constexpr int kHighestMgdl = 180;
  static constexpr double kLowestMmol = 3.9;
  static constexpr double kHighestMmol = 10.0;
  static constexpr int kDefaultLowMgdl = 70;
  static constexpr int kDefaultHighMgdl = 140;
  // Messages of the range check.
  static constexpr int kOutsideMgdlMessage = 1508;  // with the two limits
  static constexpr int kOutsideMmolMessage = 1555;  // with the two limits
  static constexpr int kLowAboveHighMessage = 1507;

  // `unitsMg`: the meter shows mg/dL; `decimalChar`: the user's decimal separator.
  WeeklyPatternRules(bool unitsMg, char decimalChar);
  // For the meter whose device data is `device` and the user's locale.
  explicit WeeklyPatternRules(const stDeviceObject& device);

  enum class Typing { kEmpty, kAccepted, kRefused };
  // A field's text after a keystroke: empty (left empty, the last accepted text stays), accepted
  // (it becomes the last accepted text) or refused (the last accepted text comes back). What a
  // glucose entry field takes in the meter's unit is accepted (GlucoseEntryRule).
  Typing typing(std::string_view text) const;

  struct Check {
    bool valid = true;
    int messageId = 0;                   // 0 when valid
    std::vector<std::string> arguments;  // the texts the message's placeholders take
    bool tabEnabled = true;              // false when a value lies outside the limits
  };
  Check validation(std::string_view lowText, std::string_view highText) const;

  // The text a field shows for a stored mg/dL value, and the mg/dL a field's text stores.
  std::string displayText(int mgdl) const;
  int storedValue(std::string_view text) const;
  // A field's text as a number (the locale's decimal character; nothing typed reads 0).
  double number(std::string_view text) const;

  // Stored targets of 0 and 0 become 70 and 140 (what the screen shows for a new meter).
  static void defaultTargets(stDeviceObject& device);

 private:
  bool unitsMg_;
  char decimalChar_;
};
