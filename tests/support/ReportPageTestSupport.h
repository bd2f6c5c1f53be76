#pragma once
// Common ground of the report page tests: pages drawn with the built bundle (the English string
// table, so that no "ID:" text can hide, and the generated pictures), the pinned fonts, the
// en_US locale and a fixed "today"; and a one-call PDF of a page model.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "PdfInspector.h"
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

// The same, into `folder`/`name`; a failure fails the running test. The file's path.
std::string writeReportPdf(ReportPageModel& model, const std::string& folder, const std::string& name,
                           PageOutput output, bool blackAndWhite);

// The artefact folder of the running test: <build>/artefacts/<prefix><test name>.
std::string testArtefactFolder(const std::string& prefix);

// True when `text` (a page as pdftotext lays it out) has `label` followed on its own line by the
// given values, each in a column of its own.
::testing::AssertionResult showsRow(const std::string& text, const std::string& label,
                                    std::initializer_list<std::string> values);

// The whole lines of `text` from the first that holds `from` up to the next that holds `to` (not
// included; to the end when no later line holds it): one table of a page whose tables share
// row labels.
std::string linesBetween(const std::string& text, const std::string& from, const std::string& to);

// The snapshot page's glucose table and its trend table, whose rows have the same names.
std::string snapshotGlucoseRows(const std::string& page);
std::string snapshotTrendRows(const std::string& page);

// True when a segment of the snapshot's target-range bar on page 1 shows `share` (as "14%")
// right above its `label`, at the same x.
::testing::AssertionResult segmentShows(const PdfInspector& pdf, const std::string& share, const std::string& label);

}  // namespace vantrel_test
