/*
 * Converts UTF-8 text to UTF-32 and writes it out in one step. utf32WithMark walks the text with
 * decode(), which reports how many bytes each character used.
 */
#include "CFileUtil.h"

#include <cstdint>

#include "VantrelPath.h"
#include "fileio.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void put32(std::string& out, char32_t c) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(c) >> (8 * i)) & 0xFF);
}

// The character at `at` and its length in bytes; a malformed sequence is one replacement byte.
char32_t decode(std::string_view s, size_t at, size_t& length) {
  const auto lead = static_cast<unsigned char>(s[at]);
  length = 1;
  if (lead < 0x80) return lead;
  size_t more = 0;
  char32_t c = 0, lowest = 0;
  // `lowest` is the smallest value that needs this many bytes. E2 82 AC starts with c = 2, becomes
  // 0x82 and then 0x20AC.
  if ((lead & 0xE0) == 0xC0) more = 1, c = lead & 0x1F, lowest = 0x80;
  else if ((lead & 0xF0) == 0xE0) more = 2, c = lead & 0x0F, lowest = 0x800;
  else if ((lead & 0xF8) == 0xF0) more = 3, c = lead & 0x07, lowest = 0x10000;
  else return kReplacement;
  if (s.size() - at <= more) return kReplacement;
  for (size_t i = 1; i <= more; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (next & 0x3F);
  }
  // Refuses overlong forms such as C0 80, values past Unicode's end and surrogates. `length` is
  // still 1, so decoding resumes at the next byte.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  length = more + 1;
  return c;
}

}  // namespace

std::string CFileUtil::utf32WithMark(std::string_view text) {
  std::string out;
  // Enough for the worst case, one character per input byte, plus the mark.
  out.reserve(4 * (text.size() + 1));
  put32(out, 0xFEFF);
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    put32(out, decode(text, at, length));
    at += length;
  }
  return out;
}

int CFileUtil::WriteToFile(std::string& text, const std::string& path) {
  const bool written = vantrel::writeFileAtomically(path, utf32WithMark(text), 0600);
  text.clear();
  if (!written) eprintf(1, "File not created\n");
  return written ? 1 : 0;
}
