#pragma once
// Reads the meter settings report back from its PDF as a person would go through the table: the
// words of the table area of every page, line by line, and checks that each setting of the
// page model's sections stands there exactly as often as the sections hold it (once, for a
// value only one setting has): none left out, none shown on two pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfInspector.h"

class MeterSettingsReportModel;

namespace vantrel_test {

// The table's words of all pages in reading order (saved or print sheets).
std::vector<std::string> meterSettingsTableWords(const PdfInspector& pdf);

::testing::AssertionResult listsEverySettingOnce(const PdfInspector& pdf, const MeterSettingsReportModel& model);

}  // namespace vantrel_test
