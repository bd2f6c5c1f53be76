#pragma once
// Text fields of the meter records are fixed-width, NUL-terminated Windows-1252; the screens and
// files of the application use UTF-8. These convert between the two and read fields safely: a
// field from a meter, a socket or a file may fill its width without a NUL.
#include <cstddef>
#include <string>
#include <string_view>

// Length of the text in a field of `width` bytes: up to the first NUL, never past the width.
size_t malStringLength(const char* field, size_t width);

// The field's raw Windows-1252 bytes up to the first NUL (never past the width).
std::string malStringBytes(const char* field, size_t width);

// Decodes a Windows-1252 field to UTF-8. Every byte has a character: the five bytes the code page
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, so that a text converted back gives the same bytes.
std::string malStringToUTF8(const char* field, size_t width);

// Encodes UTF-8 text into a field of `width` bytes: cut to width - 1 bytes (never inside a
// character) and padded with NULs. A character Windows-1252 lacks, or a byte that is not valid
// UTF-8, becomes '?'. Returns the number of such replacements (0: the text is stored exactly).
int malStringFromUTF8(std::string_view utf8, char* field, size_t width);

// The same for fields declared as arrays, e.g. malStringToUTF8(tag.text).
template <size_t N>
std::string malStringToUTF8(const char (&field)[N]) {
  return malStringToUTF8(field, N);
}
template <size_t N>
int malStringFromUTF8(std::string_view utf8, char (&field)[N]) {
  return malStringFromUTF8(utf8, field, N);
}
template <size_t N>
std::string malStringBytes(const char (&field)[N]) {
  return malStringBytes(field, N);
}
