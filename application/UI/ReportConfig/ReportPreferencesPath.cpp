#include "ReportPreferencesPath.h"

#include "VantrelPath.h"

std::string reportPreferencesPath() { return vantrel::rootPath("/Applications/Vantrel Obrixa/Reportsettting.mrx"); }

std::string parkedReportPreferencesPath() {
  return vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/Back up/Reportsettting.mrx");
}
