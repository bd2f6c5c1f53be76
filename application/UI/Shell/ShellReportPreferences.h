#pragma once
// The report preferences file as the shell uses it: read into the report settings at start and
// whenever a meter connects (the report dates then end today), written when report mode is left.
#include <string>

namespace ShellReportPreferences {

// "/Applications/Vantrel Obrixa/Reportsettting.mrx" under the root.
std::string path();
// Reads the file into the report settings; false when there is none.
bool restore();
// Writes the report settings to the file; false when it was not written.
bool save();

}  // namespace ShellReportPreferences
