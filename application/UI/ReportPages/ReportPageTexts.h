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
// The layout language (1-9) and the application language (1-18).
int layoutLanguage();
int realLanguage();

}  // namespace reportpage
