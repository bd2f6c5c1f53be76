#pragma once
// Upper and lower case, never by the process's locale. Names, extensions and codes (file names,
// "pdf", "zip", language codes, button titles compared with a fixed word) are changed and
// compared in ASCII, so a Turkish session does not fold "ZIP" to "zıp"; a text a person reads is
// cased by the rules of the language it is written in, which a caller names.
#include <string>
#include <string_view>

namespace textcase {

// ASCII letters changed; every other byte kept.
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
// Equal, ASCII letters compared without case.
bool asciiEqualNoCase(std::string_view a, std::string_view b);
// `text` ends with `suffix`, ASCII letters compared without case.
bool asciiEndsWithNoCase(std::string_view text, std::string_view suffix);

// A UTF-8 text in upper (lower) case by the rules of `language`: a language code ("tr") or a
// string table's language code ("TR_TR"); anything else gives the rules no language adds to.
std::string upper(std::string_view text, std::string_view language);
std::string lower(std::string_view text, std::string_view language);
// The text with its first character in upper case by the rules of `language`.
std::string upperFirst(std::string_view text, std::string_view language);

}  // namespace textcase
