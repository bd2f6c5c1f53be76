#pragma once
// The two report buttons of the create-reports screen's status bar (Print, View on Screen), as
// its editors leave them after each check: on only while the auto-save, time-frame and
// glucose-target entries are all valid and the report set holds a report.
namespace ReportStatusBarButtons {

// Turns the buttons of the first status bar of the screen on display on or off by the rule above.
void changeButtons();

}  // namespace ReportStatusBarButtons
