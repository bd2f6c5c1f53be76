#pragma once
// The update descriptions come from the update service as HTML. They are shown as plain text:
// tags are dropped (the contents of script and style elements with them), paragraphs, line
// breaks, list items, headings and "DIV" blocks end lines, list items begin with "- ", character
// references are decoded (named ones of HTML's common set, decimal and hexadecimal; anything
// else stays as written), runs of blanks become one and blank lines at most one.
#include <string>
#include <string_view>

class UpdateDescriptionText {
 public:
  // UTF-8 plain text of an HTML text.
  static std::string plainText(std::string_view html);
};
