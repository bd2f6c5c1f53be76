#pragma once
// The string table of the drawing primitive tests: the texts the primitives compare cell texts
// with or draw themselves.
#include <string>
#include <utility>
#include <vector>

#include "ReportPageTestSupport.h"

namespace renderingtest {

inline const std::vector<std::pair<int, std::string>>& strings() {
  static const std::vector<std::pair<int, std::string>> table = {
      {1024, "avg"},           {1047, "Basal"},     {1072, "Date"},     {1073, "days"},     {1106, "Dosalto"},
      {1180, "mg/dL"},         {1211, "mmol"},      {1262, "Serial:"},  {1315, "units"},    {1359, "Time"},
      {1454, "U"},             {1514, "Carbs"},     {1520, "Notes"},    {1522, "Meal"},     {1537, "mmol/L"},
      {1570, "Servings"},      {1618, "g"},         {1692, "Totals"},   {1843, "Printed:"}, {1844, "Page %d of %d"},
      {1846, "Vantrel Obrixa"},
  };
  return table;
}

// Installs the table; call in SetUp before any text is looked up.
inline void useStrings() { vantrel_test::useTestStringBundle(strings()); }

}  // namespace renderingtest
