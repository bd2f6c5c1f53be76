#include "ReportPageTexts.h"

#include "AppConfig.h"
#include "CBaseTransfrmr.h"
#include "GlobalVariableClass.h"

namespace reportpage {

bool showsMmol() { return CBaseTransfrmr::m_nGluUnits == 0; }

std::string unitText() { return text(showsMmol() ? 1537 : 1180); }

std::string glucoseText(double value) { return numberText(value, showsMmol() ? 1 : 0); }

std::string numberText(double value, int decimals) { return GlobalVariableClass::convert(value, decimals); }

int layoutLanguage() { return GlobalVariableClass::sharedGlobalVariableClass().iApplicationLanguage(); }

int realLanguage() { return GlobalVariableClass::sharedGlobalVariableClass().iRealApplicationLanguage(); }

}  // namespace reportpage
