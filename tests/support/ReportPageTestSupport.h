#pragma once
// Common ground of the report page tests: pages drawn with the built bundle (the English string
// table, so that no "ID:" text can hide, and the generated pictures), the pinned fonts, the
// en_US locale and a fixed "today"; and a one-call PDF of a page model.
#include <string>

#include "ReportPageModel.h"

namespace vantrel_test {

// Points the application at the built bundle and the pinned fonts (unless the test's
// environment named other fonts) and sets the en_US locale. Call before the first string lookup.
void useBuiltReportBundle();
// Fixes "today" at noon of the given date (the trends and the date printed read it).
void setReportToday(int year, int month, int day);

// Writes every planned page of `model`, numbered 1 to n, into a PDF at `path` (a saved or a
// print file); false with the reason in `error`.
bool writeReportPdf(ReportPageModel& model, const std::string& path, PageOutput output, bool blackAndWhite,
                    std::string& error);

}  // namespace vantrel_test
