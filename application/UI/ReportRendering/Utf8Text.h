#pragma once
// Byte and character limits on report texts. Cairo draws UTF-8 only: a text cut inside a
// character, or one that is not UTF-8 at all, would put the drawing context into an error state
// and blank the rest of the page. These helpers cut at character boundaries and count characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace utf8text {

// True when `text` is well-formed UTF-8.
bool isValid(std::string_view text);
// `text` when it is UTF-8; otherwise the bytes read as Windows-1252 (the meter's encoding).
std::string drawable(std::string_view text);
// The longest start of `text` of at most `maxBytes` bytes that ends on a character boundary.
std::string cut(std::string_view text, size_t maxBytes);
// Number of characters (code points).
size_t length(std::string_view text);
// `count` characters from character `first` on (fewer at the end of the text).
std::string substr(std::string_view text, size_t first, size_t count = std::string_view::npos);
// The first character of `text` ("" for an empty text).
std::string firstCharacter(std::string_view text);
// `text` (a text of the string table) in upper case by the rules of the table's language, not
// the session's: an English text stays English in a Turkish session.
std::string upper(std::string_view text);

}  // namespace utf8text
