#pragma once
// Texts of simulated meters. Scenario files and dumps keep them in UTF-8; on its link a meter sends
// and takes them as Windows-1252 bytes, one byte a character, as a real meter stores them. A meter
// holds printable characters only: no control characters and none of the five bytes that
// Windows-1252 leaves undefined.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The meter's bytes for a UTF-8 text, cut to `maxChars` characters. A character the meter cannot
// hold goes out as '?': scenarios are checked when they load, so only a model made in code can
// hold one.
std::string meterBytes(std::string_view utf8, size_t maxChars = std::string::npos);

// The UTF-8 text of bytes the meter received, cut to `maxChars` characters; nothing when a byte
// is no character the meter can hold.
std::optional<std::string> meterTextFromBytes(std::string_view bytes, size_t maxChars = std::string::npos);

// Checks a scenario text: true when the meter can hold every character of it and it has none of
// the ASCII characters in `refused`; otherwise false, with an error naming the field and the
// first character that cannot be held.
bool checkMeterText(std::string_view field, std::string_view utf8, std::string& error,
                    std::string_view refused = {});
