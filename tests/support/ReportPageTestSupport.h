#pragma once
// Common ground of the report page tests: pages drawn with the built bundle (the English string
// table, so that no "ID:" text can hide, and the generated pictures), the pinned fonts, the
// en_US locale and a fixed "today"; and a one-call PDF of a page model.
#include <string>
#include <utility>
#include <vector>

#include "ReportPageModel.h"

namespace vantrel_test {

// Points the application at the built bundle and the pinned fonts (unless the test's
// environment named other fonts) and sets the en_US locale. Call before the first string lookup.
void useBuiltReportBundle();
// Points the application at a bundle of its own holding just `strings` (id and English text),
// for tests that need texts the shipped table does not have; with the pinned fonts and the
// en_US locale. The bundle lasts until the test program ends.
void useTestStringBundle(const std::vector<std::pair<int, std::string>>& strings);
// Fixes "today" at noon of the given date (the trends and the date printed read it).
void setReportToday(int year, int month, int day);

// Writes every planned page of `model`, numbered 1 to n, into a PDF at `path` (a saved or a
// print file); false with the reason in `error`.
bool writeReportPdf(ReportPageModel& model, const std::string& path, PageOutput output, bool blackAndWhite,
                    std::string& error);

}  // namespace vantrel_test
