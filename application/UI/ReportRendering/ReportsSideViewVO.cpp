/*
 * Builds the side panel's texts afresh at each call from configured strings and shared values,
 * keeping no state. The labels come first in their texts because SideView::render tells the texts
 * apart by how they start.
 */
#include "ReportsSideViewVO.h"

#include <sstream>

#include "AppConfig.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "WallClock.h"

std::string ReportsSideViewVO::getPatientName() const {
  return GlobalVariableClass::sharedGlobalVariableClass().getPatientName();
}

std::string ReportsSideViewVO::getPatientID() const {
  return GlobalVariableClass::sharedGlobalVariableClass().getPatientID();
}

std::string ReportsSideViewVO::getApplicationName() const {
  const std::string label = AppConfig::sharedConfigFile().getValueOfKey(1846);
  const std::string family = GlobalVariableClass::sharedGlobalVariableClass().getMeterFamilyName();
  std::istringstream words(family);
  std::string word;
  int count = 0;
  while (words >> word) ++count;
  // A family name of two or more words is added as it is; one word, or an empty name, is followed
  // by two blanks.
  return count > 1 ? label + " " + family : label + " " + family + "  ";
}

std::string ReportsSideViewVO::getNumberOfPages(int currentPage, int totalPages) const {
  return localizedFormat(AppConfig::sharedConfigFile().getValueOfKey(1844),
                         {std::to_string(currentPage), std::to_string(totalPages)});
}

// The clock is read at each call, so the date is that of building the text.
std::string ReportsSideViewVO::getDatePrinted() const {
  return AppConfig::sharedConfigFile().getValueOfKey(1843) + " " +
         DateFormatUtil().dateFormatterToStringShortYear(wallClockNow());
}
