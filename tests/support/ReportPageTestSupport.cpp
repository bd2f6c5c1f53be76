/*
 * Prepares the process for report page tests, writes reports to PDF and checks the text read back.
 * The set-up functions change the environment, ICU's default locale and the wall clock for the
 * whole process and restore none of it, so their effect lasts into later tests. The row helpers
 * search plain text, while segmentShows() compares word positions.
 */
#include "ReportPageTestSupport.h"

#include <unicode/locid.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "BuildPaths.h"
#include "PdfInspector.h"
#include "ReportPdfFile.h"
#include "WallClock.h"

namespace vantrel_test {

void useBuiltReportBundle() {
  setenv("VANTREL_BUNDLE", vantrel_test::bundleDir().c_str(), 1);
  // The final 0 keeps a FONTCONFIG_FILE already in the environment; the bundle and language are
  // overwritten.
  setenv("FONTCONFIG_FILE", (vantrel_test::sourceDir() + "/resources/fonts/fonts.conf").c_str(), 0);
  setenv("LANGUAGE", "en_US", 1);
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
}

namespace {

// Removes the test bundle when the program ends.
struct BundleFolder {
  std::filesystem::path path;
  ~BundleFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

void useTestStringBundle(const std::vector<std::pair<int, std::string>>& strings) {
  // One folder serves all calls: its files are truncated and rewritten, so a later call's strings
  // replace the earlier ones.
  static BundleFolder bundle;
  if (bundle.path.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "report-test-bundle-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    bundle.path = pattern;
  }
  const std::filesystem::path resources = bundle.path / "Contents" / "Resources";
  std::filesystem::create_directories(resources / "lang");
  std::filesystem::create_directories(resources / "image");
  std::ofstream table(resources / "lang" / "EN_US_App_Strings.xml");
  table << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings>\n";
  // The text is written as is, so characters special to XML must arrive already escaped.
  for (const auto& [id, text] : strings) table << "<String><Id>" << id << "</Id><Value>" << text << "</Value></String>\n";
  table << "</Strings>\n";
  std::ofstream(resources / "App_Config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n</Config>\n";
  setenv("VANTREL_BUNDLE", bundle.path.c_str(), 1);
  setenv("FONTCONFIG_FILE", (vantrel_test::sourceDir() + "/resources/fonts/fonts.conf").c_str(), 0);
  setenv("LANGUAGE", "en_US", 1);
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
}

void setReportToday(int year, int month, int day) {
  std::tm noon{};
  // std::tm counts years from 1900 and months from 0, so 5 March 2024 becomes 124, 2, 5; the -1
  // below has mktime work out daylight saving.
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
  // finish() runs even after a failed draw, and its error is the one reported when both fail.
  const bool written = file.finish();
  if (!written) {
    error = file.error();
  } else if (!drawn) {
    error = "a page was not drawn";
  }
  return drawn && written;
}

std::string writeReportPdf(ReportPageModel& model, const std::string& folder, const std::string& name,
                           PageOutput output, bool blackAndWhite) {
  const std::string path = folder + "/" + name;
  std::string error;
  if (!writeReportPdf(model, path, output, blackAndWhite, error)) ADD_FAILURE() << name << ": " << error;
  return path;
}

std::string testArtefactFolder(const std::string& prefix) {
  // GoogleTest gives a null test info outside a running test, so this must be called from within
  // one.
  return PdfInspector::artefactFolder(prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

::testing::AssertionResult showsRow(const std::string& text, const std::string& label,
                                    std::initializer_list<std::string> values) {
  std::string pattern = label;
  // Only dots in the values are escaped; the label is used as a regex. Label Average with 7.5 and
  // 12 needs both values on the label's line, and the closing group keeps 12 from matching 120.
  for (const std::string& value : values) pattern += "[ \\t]+" + std::regex_replace(value, std::regex(R"([.])"), "\\.");
  if (std::regex_search(text, std::regex(pattern + "(\\s|$)"))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no row /" << pattern << "/ in:\n" << text;
}

// Cuts whole lines: the one holding `from` is included, the one holding `to` is not. Without
// `from` the result is empty; without `to` it runs to the end of the text.
std::string linesBetween(const std::string& text, const std::string& from, const std::string& to) {
  const size_t first = text.find(from);
  if (first == std::string::npos) return "";
  const size_t lineEnd = text.rfind('\n', first);
  const size_t start = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  // Searching from the end of the first line ignores a `to` on that same line.
  const size_t next = text.find('\n', first);
  const size_t last = next == std::string::npos ? std::string::npos : text.find(to, next);
  if (last == std::string::npos) return text.substr(start);
  const size_t end = text.rfind('\n', last);
  return text.substr(start, end - start + 1);
}

std::string snapshotGlucoseRows(const std::string& page) { return linesBetween(page, "Glucose (", "Historical Trends"); }

std::string snapshotTrendRows(const std::string& page) {
  return linesBetween(page, "Historical Trends", "Insulin and Carbohydrate");
}

::testing::AssertionResult segmentShows(const PdfInspector& pdf, const std::string& share, const std::string& label) {
  const auto caption = pdf.findPhrase(label, 1);
  if (!caption) return ::testing::AssertionFailure() << "no " << label;
  for (const PdfWord& w : pdf.words()) {
    // y grows down the page: a share with xMin 100 and yMax 200 belongs to a caption with xMin 101
    // and yMin 208, being 1 aside and 8 above.
    if (w.page == 1 && w.text == share && std::abs(w.xMin - caption->xMin) < 2 && caption->yMin > w.yMax &&
        caption->yMin - w.yMax < 15)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no " << share << " above " << label << " in:\n" << pdf.text(1);
}

}  // namespace vantrel_test
