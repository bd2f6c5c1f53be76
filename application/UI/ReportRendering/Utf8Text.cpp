/*
 * Walks UTF-8 with ICU's macros to check, cut and count report texts. cut(), length() and substr()
 * step over whole characters, and drawable() turns other bytes into UTF-8, so it belongs before
 * them. Offsets are kept in int32_t, which limits the size of a text to that range.
 */
#include "Utf8Text.h"

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "TextCase.h"

namespace utf8text {
namespace {

const uint8_t* bytesOf(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Byte offset of character `n` (the text's size when it has fewer).
size_t offsetOfCharacter(std::string_view text, size_t n) {
  const int32_t size = static_cast<int32_t>(text.size());
  int32_t i = 0;
  // A count past the end stops at the size, so substr() from there gives an empty text.
  for (size_t k = 0; k < n && i < size; ++k) U8_FWD_1(bytesOf(text), i, size);
  return static_cast<size_t>(i);
}

}  // namespace

bool isValid(std::string_view text) {
  const int32_t size = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c = 0;
    U8_NEXT(bytesOf(text), i, size, c);
    // U8_NEXT sets a negative code point for a malformed sequence.
    if (c < 0) return false;
  }
  return true;
}

std::string drawable(std::string_view text) {
  if (isValid(text)) return std::string(text);
  return GlobalVariableClass::convertCharToString(text.data(), text.size());
}

std::string cut(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  const int32_t size = static_cast<int32_t>(text.size());
  int32_t end = 0;
  while (end < size) {
    int32_t next = end;
    U8_FWD_1(bytesOf(text), next, size);
    // For "a" followed by a two-byte character and a limit of 2, next goes to 1, then 3, and end
    // stays at 1.
    if (static_cast<size_t>(next) > maxBytes) break;
    end = next;
  }
  return std::string(text.substr(0, static_cast<size_t>(end)));
}

size_t length(std::string_view text) {
  const int32_t size = static_cast<int32_t>(text.size());
  size_t count = 0;
  for (int32_t i = 0; i < size; ++count) U8_FWD_1(bytesOf(text), i, size);
  return count;
}

std::string substr(std::string_view text, size_t first, size_t count) {
  const size_t begin = offsetOfCharacter(text, first);
  if (count == std::string_view::npos) return std::string(text.substr(begin));
  // The second count starts at begin, so its result is relative and begin is added back.
  const size_t end = begin + offsetOfCharacter(text.substr(begin), count);
  return std::string(text.substr(begin, end - begin));
}

std::string firstCharacter(std::string_view text) { return substr(text, 0, 1); }

std::string upper(std::string_view text) {
  constexpr int kTableLanguageText = 1000;
  return textcase::upper(text, AppConfig::sharedConfigFile().getValueOfKey(kTableLanguageText));
}

}  // namespace utf8text
