#pragma once
// Texts the report pages write: string-table texts, glucose values in the meter's unit, and the
// two languages that steer the layouts.
#include <string>

#include "ScreenContext.h"

namespace reportpage {

// The text of a string id.
using screen::text;
// True when the meter shows mmol/L (as the report engine read it from the device data).
bool showsMmol();
// "mmol/L" or "mg/dL".
std::string unitText();
// A glucose value: one decimal in mmol/L, none in mg/dL.
std::string glucoseText(double value);
// A number in the user's style with 0 or 1 decimals.
std::string numberText(double value, int decimals);
// The legend of the mark for a reading above the meter's range, in mmol/L or mg/dL; its fixed
// decimal written with the user's decimal character.
std::string highReadingLegend(bool mmol);

// The number numberText shows: `value` rounded half away from zero to 0 or 1 decimals.
double shownNumber(double value, int decimals);
// Where a glucose figure stands against a target range whose limits both belong to it. A page
// prints the figure and the limits rounded (whole mg/dL, tenths of mmol/L), so they are compared
// as printed: a shaded "7.2" beside a range printed "3.9 - 7.2" would contradict itself.
enum class TargetSide { Below, Inside, Above };
TargetSide glucoseSide(double value, double low, double high, int decimals);
// The same with the decimals of the meter's unit (1 in mmol/L, 0 in mg/dL).
TargetSide glucoseSide(double value, double low, double high);
// What assistive tools call a table of a report: the report's title (a string id) and the
// part's own title ("Meal Event Averages: Breakfast"), in the language's form of a name.
std::string tableName(int reportTitle, const std::string& part);
// The layout language (1-9) and the application language (1-18).
int layoutLanguage();
int realLanguage();

}  // namespace reportpage
