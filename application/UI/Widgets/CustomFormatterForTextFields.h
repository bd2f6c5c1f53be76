#pragma once
// The formatter of the application's text fields: a maximum length and classes of accepted
// characters, checked on every keystroke (and on paste, which goes through the same test). The
// meter keeps its texts as single-byte fields, so every class admits at most the codes up to
// 255. Several classes may be on at once; a character must pass each of them.
#include <cstdint>
#include <string>

#include "Formatter.h"

class CustomFormatterForTextFields : public kit::Formatter {
 public:
  // The character classes, each a set of code ranges.
  enum class CharacterClass {
    AlphabetsOnly,                         // blank and letters
    NumberOnly,                            // digits
    AlphabetsAndNumbers,                   // blank, letters and digits
    AlphabetsNumbersAndSpecialCharacters,  // 32-127 and 161-255
    NameAndReminderCharacters,             // blank, letters and 161-255
    ValidAsciiNoNumbersNoComma,            // 32-127 and 161-255 without digits and comma
    ValidAsciiNoComma,                     // 32-127 and 161-255 without comma
  };
  static bool isInClass(char32_t code, CharacterClass characterClass);

  bool bAlphabetsOnly() const { return bAlphabetsOnly_; }
  void setBAlphabetsOnly(bool on) { bAlphabetsOnly_ = on; }
  bool bNumberOnly() const { return bNumberOnly_; }
  void setBNumberOnly(bool on) { bNumberOnly_ = on; }
  bool bAplhebetsAndNumbers() const { return bAplhebetsAndNumbers_; }
  void setBAplhebetsAndNumbers(bool on) { bAplhebetsAndNumbers_ = on; }
  int iMaximunNumberOfChar() const { return iMaximunNumberOfChar_; }
  void setIMaximunNumberOfChar(int maximum) { iMaximunNumberOfChar_ = maximum; }
  bool bAlphabetsNumbersAndSpecialCharacters() const { return bAlphabetsNumbersAndSpecialCharacters_; }
  void setBAlphabetsNumbersAndSpecialCharacters(bool on) { bAlphabetsNumbersAndSpecialCharacters_ = on; }
  bool bNameAndReminderCharacters() const { return bNameAndReminderCharacters_; }
  void setBNameAndReminderCharacters(bool on) { bNameAndReminderCharacters_ = on; }
  bool bValidAsciiNoNumbersNoCommaCharacters() const { return bValidAsciiNoNumbersNoCommaCharacters_; }
  void setBValidAsciiNoNumbersNoCommaCharacters(bool on) { bValidAsciiNoNumbersNoCommaCharacters_ = on; }
  bool bValidAsciiNoComma() const { return bValidAsciiNoComma_; }
  void setBValidAsciiNoComma(bool on) { bValidAsciiNoComma_ = on; }

  // The per-keystroke test on the whole proposed text: length first, then every class that is
  // on. The no-numbers-no-comma class replaces the no-comma class when both are on.
  bool isPartialStringValid(const std::string& proposed, const std::string& original) override;
  // The test when editing ends: only the letters, numbers, letters-digits-special and name
  // classes (the others and the length are typing rules).
  bool isFinalStringValid(const std::string& text) override;
  // The object's text; a missing object gives "".
  static std::string stringForObjectValue(const std::string* object) { return object ? *object : std::string(); }

 private:
  // True when every character of `text` passes `test`; text that is not UTF-8 fails.
  template <typename Test>
  static bool allCharacters(const std::string& text, Test test);

  bool bAlphabetsOnly_ = false;
  bool bNumberOnly_ = false;
  bool bAplhebetsAndNumbers_ = false;
  int iMaximunNumberOfChar_ = 0;
  bool bAlphabetsNumbersAndSpecialCharacters_ = false;
  bool bNameAndReminderCharacters_ = false;
  bool bValidAsciiNoNumbersNoCommaCharacters_ = false;
  bool bValidAsciiNoComma_ = false;
};
