#include "malstring.h"

#include <cstdint>
#include <cstring>

namespace {

// Code points of the bytes 0x80-0x9F; the rest of the code page equals Latin-1.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t decodeByte(unsigned char byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kHighControls[byte - 0x80] : char32_t{byte};
}

// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
int encodeCodePoint(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == code) return 0x80 + i;
  return -1;
}

void appendUTF8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads one UTF-8 character at `pos`; returns its length, or 0 when the bytes there are not a
// valid, shortest-form character (then one byte is skipped by the caller).
size_t readUTF8(std::string_view text, size_t pos, char32_t& code) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  unsigned char lead = byte(0);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > text.size()) return 0;
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  code = lead & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < kSmallest[length] || code > 0x10FFFF || surrogate) return 0;
  return length;
}

}  // namespace

size_t malStringLength(const char* field, size_t width) {
  return field == nullptr ? 0 : strnlen(field, width);
}

std::string malStringBytes(const char* field, size_t width) {
  return std::string(field == nullptr ? "" : field, malStringLength(field, width));
}

std::string malStringToUTF8(const char* field, size_t width) {
  std::string out;
  size_t length = malStringLength(field, width);
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) appendUTF8(out, decodeByte(static_cast<unsigned char>(field[i])));
  return out;
}

int malStringFromUTF8(std::string_view utf8, char* field, size_t width) {
  if (field == nullptr || width == 0) return 0;
  std::memset(field, 0, width);
  int replaced = 0;
  size_t stored = 0;
  for (size_t pos = 0; pos < utf8.size() && stored + 1 < width;) {
    char32_t code = 0;
    size_t length = readUTF8(utf8, pos, code);
    int byte = length == 0 ? -1 : encodeCodePoint(code);
    if (byte < 0) ++replaced;
    if (byte == 0) break;  // an embedded NUL ends the text, as it would in the field
    field[stored++] = static_cast<char>(byte < 0 ? '?' : byte);
    pos += length == 0 ? 1 : length;
  }
  return replaced;
}
