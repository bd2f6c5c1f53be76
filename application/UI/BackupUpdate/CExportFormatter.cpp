/*
 * Turns device results into tab-separated lines driven by one column table. The constructor
 * settles the titles and whether the calculator columns are hidden; GetDataValues later applies
 * the same hidden() test to the values, so titles and numbers stay in step. FormatExportData joins
 * the title line and the rows.
 */
#include "CExportFormatter.h"

#include <algorithm>

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace {

using Field = const int32_t (stDeviceObject::*)[stDeviceObject::kMaxRecords];

// Columns in file order: the title's string id and the result array.
struct Column {
  int titleId;
  // Points to a member array, not to an element. The arrays share the length kMaxRecords, so one
  // result index fits whichever column is read.
  Field values;
};

constexpr int kInsulinTitleId = 1141;
constexpr int kBasalTitleId = 1613;
constexpr int kHiddenTitleId = 1198;
constexpr int kKetoneColumn = 11;
constexpr int kBasalColumn = 23;                               // its title is made of two texts
constexpr int kFirstHiddenColumn = 14, kLastHiddenColumn = 21;  // columns 15 to 22

// The position in this table is the column number that the constants above refer to: index 11 must
// stay the ketone result and 23 the basal insulin. Inserting or moving an entry means adjusting
// them and the hidden range. The id 0 at index 23 is not looked up, since the constructor joins
// two other texts for that title.
constexpr Column kColumnList[CExportFormatter::kColumns] = {
    {1756, &stDeviceObject::nRecordType_$result},      {1757, &stDeviceObject::nRecordNumber_$result},
    {1758, &stDeviceObject::nMonth_$result},           {1759, &stDeviceObject::nDate_$result},
    {1760, &stDeviceObject::nYear_$result},            {1761, &stDeviceObject::nHour_$result},
    {1762, &stDeviceObject::nMinute_$result},          {1763, &stDeviceObject::nTempRangeInOrOut_$result},
    {1764, &stDeviceObject::nBatteryLevel_$result},    {1765, &stDeviceObject::nMealTakenTime},
    {1766, &stDeviceObject::nGlucoseResultVal_$result}, {1767, &stDeviceObject::nKetoneResultVal_$result},
    {1768, &stDeviceObject::nSmartTagNumber_$result},  {1769, &stDeviceObject::nTableNumber_$result},
    {1770, &stDeviceObject::nInsulinStyle_$result},    {1772, &stDeviceObject::nInsulinStyleData},
    {1773, &stDeviceObject::nCorrVal_$result},         {1774, &stDeviceObject::nOverRideVal_$result},
    {1775, &stDeviceObject::nInsulinResult_$result},   {1169, &stDeviceObject::nMealInsulin_$result},
    {1776, &stDeviceObject::nIOB_$result},             {1777, &stDeviceObject::nGB_$result},
    {1778, &stDeviceObject::nActingType},              {0, &stDeviceObject::nInsulinBasal_$result},
    {1779, &stDeviceObject::nInsulinBolus_$result},
};

// Takes the index from 0, so 14 to 21 here are columns 15 to 22 of the file.
bool hidden(int column) { return column >= kFirstHiddenColumn && column <= kLastHiddenColumn; }

}  // namespace

CExportFormatter::CExportFormatter()
    : CExportFormatter(AppConfig::sharedConfigFile(), GlobalVariableClass::sharedGlobalVariableClass().HideInsulinCalcInfo()) {}

CExportFormatter::CExportFormatter(const AppConfig& strings, bool hideInsulinCalcInfo)
    : hideInsulinCalcInfo_(hideInsulinCalcInfo) {
  for (int c = 0; c < kColumns; ++c) {
    // Tested before the table is consulted, so a hidden column's own title is not looked up.
    if (hideInsulinCalcInfo_ && hidden(c))
      titles_[c] = strings.getValueOfKey(kHiddenTitleId);
    else if (c == kBasalColumn)
      titles_[c] = strings.getValueOfKey(kBasalTitleId) + " " + strings.getValueOfKey(kInsulinTitleId);
    else
      titles_[c] = strings.getValueOfKey(kColumnList[c].titleId);
  }
}

std::string CExportFormatter::titleLine() const {
  std::string line;
  for (const std::string& title : titles_) line += title + "\t";
  return line;
}

std::string CExportFormatter::GetColumnTitles(const std::string& path) {
  path_ = path;
  return titleLine();
}

std::string CExportFormatter::GetDataValues(const stDeviceObject& device, int index) const {
  std::string line;
  for (int c = 0; c < kColumns; ++c) {
    // `index` is not checked here; it must lie in 0 to kMaxRecords - 1, which FormatExportData
    // ensures by clamping.
    int32_t value = (device.*kColumnList[c].values)[index];
    if (c == kKetoneColumn) value = stDeviceObject::ketoneReading(value);  // the zero-reading marker is a 0
    if (hideInsulinCalcInfo_ && hidden(c)) value = 0;
    line += std::to_string(value);
    // A row has 24 tabs and ends in CR LF, whereas the title line has a tab after its last title
    // too.
    line += c + 1 < kColumns ? "\t" : "\r\n";
  }
  return line;
}

std::string CExportFormatter::FormatExportData(const stDeviceObject& device) const {
  std::string text = titleLine() + "\r\n";
  // A negative count gives a file with just the title line, and a count above the capacity stops
  // at the last array entry.
  const int count = std::clamp(device.nRecordCnt, 0, stDeviceObject::kMaxRecords);
  for (int i = 0; i < count; ++i) text += GetDataValues(device, i);
  return text;
}
