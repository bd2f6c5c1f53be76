/*
 * Turns glucose figures into the text and the target side a page prints; showsMmol() picks both
 * the decimals and the string ids, so figure and unit agree.
 */
#include "ReportPageTexts.h"

#include <cmath>

#include "AppConfig.h"
#include "CBaseTransfrmr.h"
#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"

namespace reportpage {

bool showsMmol() { return CBaseTransfrmr::m_nGluUnits == 0; }

std::string unitText() { return text(showsMmol() ? 1537 : 1180); }

std::string tableName(int reportTitle, const std::string& part) {
  constexpr int kNameForm = 9540;  // "%@: %@"
  return localizedFormat(text(kNameForm), {text(reportTitle), part});
}

std::string glucoseText(double value) { return numberText(value, showsMmol() ? 1 : 0); }

std::string numberText(double value, int decimals) { return GlobalVariableClass::convert(value, decimals); }

std::string highReadingLegend(bool mmol) { return DecimalText::shownInText(text(mmol ? 1557 : 1036)); }

// A float 7.2 widens to about 7.1999998; times ten, rounded and divided by ten it is 7.2 again, so
// equal printed tenths compare equal.
double shownNumber(double value, int decimals) {
  const double rounded = GlobalVariableClass::RoundDecimalNumber(static_cast<float>(value), decimals);
  // As the text does: tenths without the float's binary noise.
  return decimals == 1 ? std::round(rounded * 10.0) / 10.0 : rounded;
}

// Both limits count as Inside: with 0 decimals and a high of 180, 180.4 is Inside and 180.6 is
// Above. A value of 0 is Below once the low rounds above 0, so callers using 0 for "no figure"
// test for that first.
TargetSide glucoseSide(double value, double low, double high, int decimals) {
  const double shown = shownNumber(value, decimals);
  if (shown < shownNumber(low, decimals)) return TargetSide::Below;
  if (shown > shownNumber(high, decimals)) return TargetSide::Above;
  return TargetSide::Inside;
}

TargetSide glucoseSide(double value, double low, double high) {
  return glucoseSide(value, low, high, showsMmol() ? 1 : 0);
}

int layoutLanguage() { return GlobalVariableClass::sharedGlobalVariableClass().iApplicationLanguage(); }

int realLanguage() { return GlobalVariableClass::sharedGlobalVariableClass().iRealApplicationLanguage(); }

}  // namespace reportpage
