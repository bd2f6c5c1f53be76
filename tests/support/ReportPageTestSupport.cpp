#include "ReportPageTestSupport.h"

#include <unicode/locid.h>

#include <cstdlib>
#include <ctime>

#include "ReportPdfFile.h"
#include "WallClock.h"

namespace vantrel_test {

void useBuiltReportBundle() {
  setenv("VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app", 1);
  setenv("FONTCONFIG_FILE", VANTREL_SOURCE_DIR "/resources/fonts/fonts.conf", 0);
  setenv("LANGUAGE", "en_US", 1);
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
}

void setReportToday(int year, int month, int day) {
  std::tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  setWallClockForTesting(std::mktime(&noon));
}

bool writeReportPdf(ReportPageModel& model, const std::string& path, PageOutput output, bool blackAndWhite,
                    std::string& error) {
  ReportPdfFile file(path, output);
  const int pages = model.pagePlan().pageCount();
  const bool drawn = file.addReport(model, blackAndWhite, 1, pages);
  const bool written = file.finish();
  if (!written) {
    error = file.error();
  } else if (!drawn) {
    error = "a page was not drawn";
  }
  return drawn && written;
}

}  // namespace vantrel_test
