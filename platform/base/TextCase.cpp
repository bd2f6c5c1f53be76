/*
 * Two kinds of case change live here and share no state. One folds single ASCII bytes; the other
 * decodes UTF-8 into an ICU string, cases it by a locale and encodes it again. The locale comes
 * from localeOf, which folds its own code through the ASCII kind.
 */
#include "TextCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace textcase {

namespace {

// Bytes from 0x80 up fall outside both ranges, so multi-byte UTF-8 passes through whole.
char lowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "tr" of "tr", "TR_TR" or "tr-TR"; "" (the root's rules) for what names no language.
icu::Locale localeOf(std::string_view language) {
  // A third character must be a separator: "tr-TR" goes on as "tr", while "eng" gets the root's
  // rules.
  if (language.size() < 2 || (language.size() > 2 && language[2] != '_' && language[2] != '-')) return icu::Locale::getRoot();
  const std::string code = asciiLower(language.substr(0, 2));
  if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return icu::Locale::getRoot();
  return icu::Locale(code.c_str());
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

std::string asciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerByte);
  return out;
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upperByte);
  return out;
}

bool asciiEqualNoCase(std::string_view a, std::string_view b) {
  // The sizes come first, since this form of std::equal reads as many bytes of `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerByte(x) == lowerByte(y); });
}

bool asciiEndsWithNoCase(std::string_view text, std::string_view suffix) {
  // Without the size test the subtraction would wrap round for a suffix longer than the text.
  return text.size() >= suffix.size() && asciiEqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string upper(std::string_view text, std::string_view language) {
  return utf8(unicode(text).toUpper(localeOf(language)));
}

std::string lower(std::string_view text, std::string_view language) {
  return utf8(unicode(text).toLower(localeOf(language)));
}

std::string upperFirst(std::string_view text, std::string_view language) {
  int32_t end = 0;
  const auto size = static_cast<int32_t>(text.size());
  if (size == 0) return "";
  // Moves `end` past one whole code point: 2 for "éa". It reads the first byte unchecked, hence
  // the return for an empty text above. The cased part may grow: "ßa" gives "SSa".
  U8_FWD_1(reinterpret_cast<const uint8_t*>(text.data()), end, size);
  const auto first = static_cast<size_t>(end);
  return upper(text.substr(0, first), language) + std::string(text.substr(first));
}

}  // namespace textcase
