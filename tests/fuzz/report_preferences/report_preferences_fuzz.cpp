// Feeds arbitrary text to the report preferences reader, then writes what it read and reads that
// back: the written text is always six records, and from then on reading and writing change
// nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CReportPreferencesRestoreParser.h"
#include "CReportSettingVO.h"
#include "CRptPreferencesFormatter.h"
#include "fileio.h"

namespace {

std::string readAndWrite(std::string_view text) {
  CReportSettingVO settings;
  CReportPreferencesRestoreParser().ParseReportPreferenceSettingsString(text, settings);
  if (settings.getReportSet()->count() > CReportSetVO::kSlots) __builtin_trap();
  std::string written;
  CRptPreferencesFormatter().FormatReportPreferencesString(settings, written);
  return written;
}

size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eprintfDebugLevel = 2;  // the reader's reasons are not wanted here
  const std::string first = readAndWrite(std::string_view(reinterpret_cast<const char*>(data), size));
  // Six records, and no CR or LF anywhere else.
  if (count(first, "\r\n") != 6 || count(first, "\r") != 6 || count(first, "\n") != 6) __builtin_trap();
  if (first.size() < 2 || first.compare(first.size() - 2, 2, "\r\n") != 0) __builtin_trap();
  if (readAndWrite(first) != first) __builtin_trap();
  return 0;
}
