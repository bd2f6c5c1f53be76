#pragma once
// Tells the user why a report could not be saved or printed: the application's alert with the
// string-table text of the failure, the reason below it and an OK button that closes it.
// Failures of the viewer are shown this way, never only logged.
#include <string>

namespace ReportMessageWindow {

// String-table texts of the failures.
constexpr int kNoPrinterText = 2671;
constexpr int kNoPrinterDetailText = 2672;
constexpr int kNotPrintedText = 2673;
constexpr int kNotSavedText = 2674;
constexpr int kNotSavedAutomaticallyText = 2675;

// Shows the text of `messageId` with `detail` under it and returns at once; the alert stays in
// front of the application until OK is clicked. A newer message replaces one still shown.
void show(int messageId, const std::string& detail);

}  // namespace ReportMessageWindow
