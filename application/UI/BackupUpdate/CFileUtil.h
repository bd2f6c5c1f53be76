#pragma once
// Writes a whole text file as UTF-32, little-endian, beginning with the byte-order mark, the
// encoding the meter data export uses. The text comes in as UTF-8; a byte that is not part of
// a UTF-8 character becomes U+FFFD.
#include <string>
#include <string_view>

class CFileUtil {
 public:
  // The UTF-32LE bytes of `text`, mark first.
  static std::string utf32WithMark(std::string_view text);
  // Writes `text` to `path` through a temporary file (readable by its owner only) and empties
  // `text`. 1 written, 0 when the file could not be written (the old one stays).
  static int WriteToFile(std::string& text, const std::string& path);
};
