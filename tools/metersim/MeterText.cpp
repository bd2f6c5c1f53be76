#include "MeterText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Joined.h"
#include "malstring.h"

namespace {

// A byte the meter keeps as a character of its text.
bool holdable(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return false;
  return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

// Length of the UTF-8 character that starts with `lead` (1 for a byte that starts none).
size_t characterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point of one UTF-8 character, or -1 when the bytes are not one.
long codePoint(std::string_view character) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() != characterLength(lead) || (character.size() == 1 && lead >= 0x80)) return -1;
  long code = lead & kLeadMask[character.size()];
  for (size_t i = 1; i < character.size(); ++i) {
    auto next = static_cast<unsigned char>(character[i]);
    if ((next & 0xC0) != 0x80) return -1;
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

// How an error names a character: the character itself when it can be shown, and its number.
std::string describe(std::string_view character) {
  long code = codePoint(character);
  char number[24];
  if (code < 0) {
    snprintf(number, sizeof number, "byte 0x%02X", static_cast<unsigned char>(character[0]));
    return std::string(number) + " (not UTF-8)";
  }
  snprintf(number, sizeof number, "U+%04lX", static_cast<unsigned long>(code));
  bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
  return control ? std::string(number) + " (a control character)"
                 : vantrel::joined("\"", character, "\" (", number, ")");
}

}  // namespace

std::string meterBytes(std::string_view utf8, size_t maxChars) {
  // Windows-1252 never takes more bytes than UTF-8.
  std::vector<char> field(utf8.size() + 1);
  malStringFromUTF8(utf8, field.data(), field.size());
  std::string bytes = malStringBytes(field.data(), field.size());
  for (char& byte : bytes)
    if (!holdable(static_cast<unsigned char>(byte))) byte = '?';
  return bytes.substr(0, maxChars);
}

std::optional<std::string> meterTextFromBytes(std::string_view bytes, size_t maxChars) {
  bytes = bytes.substr(0, maxChars);
  for (unsigned char byte : bytes)
    if (!holdable(byte)) return std::nullopt;
  return malStringToUTF8(bytes.data(), bytes.size());
}

bool checkMeterText(std::string_view field, std::string_view utf8, std::string& error, std::string_view refused) {
  for (size_t at = 0; at < utf8.size();) {
    size_t length = std::min(characterLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
    std::string_view character = utf8.substr(at, length);
    at += length;
    char byte[2];
    bool held = malStringFromUTF8(character, byte, sizeof byte) == 0 && holdable(static_cast<unsigned char>(byte[0]));
    bool allowedHere = length > 1 || refused.find(character[0]) == std::string_view::npos;
    if (held && allowedHere) continue;
    error = vantrel::joined(field, ": the meter cannot hold ", describe(character),
                            held ? " in this text" : ": its texts are Windows-1252 characters");
    return false;
  }
  return true;
}
