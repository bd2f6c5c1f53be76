#pragma once
// The update service's answer to CheckConfigServlet, read as text: fields separated by ";":
// 0 the available version, 1 its description (HTML sections separated by "DIV"), 2 the meter
// software version it requires, 3 restart needed, 4 importance, 5 the package size in bytes,
// 6 a firmware text. Further fields are ignored.
#include <optional>
#include <string>
#include <string_view>

struct CheckConfigAnswer {
  std::string avlVersion;
  std::string avlVersionDescription;
  std::string reqdSoftVersion;
  int reqdRestart = 0;
  int importance = 0;
  int fileSize = 0;
  std::string reqdFarmware;

  // The description's application and firmware sections, each rebuilt as an HTML document of
  // part 0, the section and the last part joined by "DIV"; nothing when the description has no
  // such section or the section holds no "<p>".
  std::optional<std::string> swUpdateLabel;
  std::optional<std::string> mtUpdateLabel;
  // The description names an application or a firmware section (with or without "<p>").
  bool describesUpdate = false;

  // The answer's fields; nothing when it has fewer than seven.
  static std::optional<CheckConfigAnswer> parse(std::string_view text);
  // The decimal integer at the start of a field, blanks skipped; 0 when none, and clamped to
  // the range of int.
  static int leadingInteger(std::string_view field);
};
