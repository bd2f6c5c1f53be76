/*
 * Accepts or rejects whole texts by testing each character against the classes that are switched
 * on. Both checks go through allCharacters, which decodes the UTF-8 text and stops at the first
 * character that fails, and isInClass holds the code ranges they share. The typing check also
 * applies the length limit and the two comma classes. With no class on, valid UTF-8 of permitted
 * length passes.
 */
#include "CustomFormatterForTextFields.h"

#include <glib.h>

namespace {

bool within(char32_t code, char32_t low, char32_t high) { return code >= low && code <= high; }
bool letter(char32_t code) { return within(code, 'A', 'Z') || within(code, 'a', 'z'); }
bool digit(char32_t code) { return within(code, '0', '9'); }
// The single-byte range the meter stores: printable ASCII with DEL, and Latin-1 from 161.
bool meterByte(char32_t code) { return within(code, 32, 127) || within(code, 161, 255); }

}  // namespace

bool CustomFormatterForTextFields::isInClass(char32_t code, CharacterClass characterClass) {
  switch (characterClass) {
    case CharacterClass::AlphabetsOnly: return code == ' ' || letter(code);
    case CharacterClass::NumberOnly: return digit(code);
    case CharacterClass::AlphabetsAndNumbers: return code == ' ' || letter(code) || digit(code);
    case CharacterClass::AlphabetsNumbersAndSpecialCharacters: return meterByte(code);
    // Accented Latin-1 letters pass through the upper range, while digits and ASCII punctuation
    // such as the hyphen fail.
    case CharacterClass::NameAndReminderCharacters: return code == ' ' || letter(code) || within(code, 161, 255);
    case CharacterClass::ValidAsciiNoNumbersNoComma: return meterByte(code) && !digit(code) && code != ',';
    case CharacterClass::ValidAsciiNoComma: return meterByte(code) && code != ',';
  }
  // Reached only for a value outside the enumeration, which then admits nothing.
  return false;
}

template <typename Test>
bool CustomFormatterForTextFields::allCharacters(const std::string& text, Test test) {
  // Validation must come first because the GLib stepping calls below assume valid UTF-8. It also
  // rejects embedded zero bytes, so the loop cannot end early on one and leave the rest untested.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    if (!test(static_cast<char32_t>(g_utf8_get_char(p)))) return false;
  }
  return true;
}

bool CustomFormatterForTextFields::isPartialStringValid(const std::string& proposed, const std::string&) {
  long length = g_utf8_strlen(proposed.data(), static_cast<gssize>(proposed.size()));
  // Length counts characters, not bytes, so "é" is 1. The limit starts at 0, so until it is set
  // only the empty text is accepted.
  if (length > iMaximunNumberOfChar_) return false;
  if (proposed.empty()) return true;
  return allCharacters(proposed, [this](char32_t c) {
    // Classes narrow each other: with letters-only and numbers-only both on, no character passes,
    // as the two sets share none.
    if (bAlphabetsOnly_ && !isInClass(c, CharacterClass::AlphabetsOnly)) return false;
    if (bNumberOnly_ && !isInClass(c, CharacterClass::NumberOnly)) return false;
    if (bAplhebetsAndNumbers_ && !isInClass(c, CharacterClass::AlphabetsAndNumbers)) return false;
    if (bAlphabetsNumbersAndSpecialCharacters_ && !isInClass(c, CharacterClass::AlphabetsNumbersAndSpecialCharacters))
      return false;
    if (bNameAndReminderCharacters_ && !isInClass(c, CharacterClass::NameAndReminderCharacters)) return false;
    // Returning directly skips the no-comma test, which loses nothing because this class already
    // excludes the comma.
    if (bValidAsciiNoNumbersNoCommaCharacters_) return isInClass(c, CharacterClass::ValidAsciiNoNumbersNoComma);
    if (bValidAsciiNoComma_) return isInClass(c, CharacterClass::ValidAsciiNoComma);
    return true;
  });
}

bool CustomFormatterForTextFields::isFinalStringValid(const std::string& text) {
  if (text.empty()) return true;
  // With unchanged flags, text that passed the typing check also passes here, since these tests
  // are a subset of that one.
  return allCharacters(text, [this](char32_t c) {
    if (bAlphabetsOnly_ && !isInClass(c, CharacterClass::AlphabetsOnly)) return false;
    if (bNumberOnly_ && !isInClass(c, CharacterClass::NumberOnly)) return false;
    if (bAlphabetsNumbersAndSpecialCharacters_ && !isInClass(c, CharacterClass::AlphabetsNumbersAndSpecialCharacters))
      return false;
    return !bNameAndReminderCharacters_ || isInClass(c, CharacterClass::NameAndReminderCharacters);
  });
}
