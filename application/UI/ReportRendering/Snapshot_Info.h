#pragma once
// Three texts handed to a text row (label, value, unit) or to a page title (two lines). Each is
// cut to 127 bytes, at a character boundary, as the fixed fields of the report layouts allow.
#include <cstddef>
#include <string>
#include <string_view>

struct Snapshot_Info {
  static constexpr size_t kTextBytes = 127;

  Snapshot_Info() = default;
  Snapshot_Info(std::string_view text1, std::string_view text2 = {}, std::string_view text3 = {});

  std::string szText1;
  std::string szText2;
  std::string szText3;
};
