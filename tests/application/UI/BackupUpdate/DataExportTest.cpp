// The meter data export: UTF-32LE with its mark, 25 tab-separated columns, CR LF lines, one line
// per result; a failed write is told apart from a written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppConfig.h"
#include "BackupTestDevice.h"
#include "CDataExport.h"
#include "CExportFormatter.h"
#include "CFileUtil.h"
#include "TempRoot.h"
#include "stDeviceObject.h"

namespace {

using backup_test::readFile;
using vantrel::testing::TempRoot;

// UTF-32LE with its mark, for a text of ASCII characters only.
std::string asciiAsUtf32(const std::string& text) {
  // The length is given because the mark holds zero bytes; without it the string would end after
  // the first two.
  std::string bytes("\xFF\xFE\0\0", 4);
  // Low byte first, then three zeros: 'A' becomes 41 00 00 00. This holds only below 0x80, where
  // the byte equals the code point.
  for (char c : text) bytes += std::string(1, c) + std::string(3, '\0');
  return bytes;
}

// Each title is followed by a tab, the last one too, so the title line ends in tab, CR, LF. The
// data lines in kLines have no tab after their last value.
const char* const kTitles =
    "Record type\tRecord number\tMonth\tDay\tYear\tHour\tMinute\tTemperature in range\tBattery level\tMeal time\t"
    "Glucose result\tKetone result\tNotes\tNote table\tInsulin style\tInsulin style data\tCorrection insulin\t"
    "Override\tInsulin result\tMeal insulin\tInsulin on board\tGrams of carbohydrate\tActing type\tBasal Insulin\t"
    "Bolus insulin\t\r\n";

// Two results: a glucose reading with a ketone reading of 0, and a dose with a negative value.
std::unique_ptr<stDeviceObject> smallMeter() {
  // The names and the date also decide the suggested file name, so changing them here changes what
  // the CDataExport tests expect.
  auto d = std::make_unique<stDeviceObject>();
  std::strcpy(d->sz_SecondName_$ptname, "Berg");
  std::strcpy(d->sz_FirstName_$ptname, "Anna");
  d->nMonth_$date = 2, d->nDate_$date = 3, d->nYear_$date = 13;
  d->nInsCalIconStatus_$inslock = 1;
  d->nRecordCnt = 2;
  // Listed in column order, so that columns 1 to 11 get the values 1 to 11 and a field exported in
  // the wrong column shows up as a number out of sequence.
  int32_t* first[] = {&d->nRecordType_$result[0], &d->nRecordNumber_$result[0], &d->nMonth_$result[0],
                      &d->nDate_$result[0], &d->nYear_$result[0], &d->nHour_$result[0], &d->nMinute_$result[0],
                      &d->nTempRangeInOrOut_$result[0], &d->nBatteryLevel_$result[0], &d->nMealTakenTime[0],
                      &d->nGlucoseResultVal_$result[0]};
  for (size_t c = 0; c < std::size(first); ++c) *first[c] = static_cast<int32_t>(c + 1);
  // A marker stands for a measured 0, and the export has to print it as 0 in column 12, not as the
  // marker's own value.
  d->nKetoneResultVal_$result[0] = stDeviceObject::kKetoneZeroMarker;
  d->nSmartTagNumber_$result[0] = 4;
  // Counting columns from 1, the second result puts 3 in column 15, -5 in 17, 8 in 20, 45 in 22,
  // 12 in 24 and 6 in 25; its other columns after the first two stay 0.
  d->nRecordType_$result[1] = 2;
  d->nRecordNumber_$result[1] = 2;
  d->nInsulinStyle_$result[1] = 3;
  d->nCorrVal_$result[1] = -5;
  d->nMealInsulin_$result[1] = 8;
  d->nGB_$result[1] = 45;
  d->nInsulinBasal_$result[1] = 12;
  d->nInsulinBolus_$result[1] = 6;
  return d;
}

const char* const kLines =
    "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t0\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
    "2\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t3\t0\t-5\t0\t0\t8\t0\t45\t0\t12\t6\r\n";

TEST(CFileUtil, Utf32LittleEndianWithItsMark) {
  EXPECT_EQ(CFileUtil::utf32WithMark(""), std::string("\xFF\xFE\0\0", 4));
  // One character each of one, two, three and four UTF-8 bytes. The last, U+1F600, must come out
  // as the single unit 00 F6 01 00, not as a surrogate pair.
  EXPECT_EQ(CFileUtil::utf32WithMark("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
            std::string("\xFF\xFE\0\0" "A\0\0\0" "\xE9\0\0\0" "\xAC\x20\0\0" "\x00\xF6\x01\0", 20));
  // Bytes that are no UTF-8 become U+FFFD each.
  EXPECT_EQ(CFileUtil::utf32WithMark("\xFFx\xC3"),
            std::string("\xFF\xFE\0\0" "\xFD\xFF\0\0" "x\0\0\0" "\xFD\xFF\0\0", 16));
}

TEST(CExportFormatter, GoldenBytesOfASmallMeter) {
  auto d = smallMeter();
  CExportFormatter formatter(AppConfig::sharedConfigFile(), false);
  // GetColumnTitles leaves out the line end and keeps the path it is given, whereas
  // FormatExportData puts the complete title line before the results.
  EXPECT_EQ(formatter.GetColumnTitles("/x.txt") + "\r\n", kTitles);
  EXPECT_EQ(formatter.path(), "/x.txt");
  const std::string text = formatter.FormatExportData(*d);
  EXPECT_EQ(text, std::string(kTitles) + kLines);
  EXPECT_EQ(CFileUtil::utf32WithMark(text), asciiAsUtf32(std::string(kTitles) + kLines));
}

TEST(CExportFormatter, HiddenCalculatorColumnsAndATrustedCountThatIsTooLarge) {
  auto d = smallMeter();
  CExportFormatter hidden(AppConfig::sharedConfigFile(), true);
  // Counted from 0, columns 14 to 21 run from "Insulin style" to "Grams of carbohydrate". When
  // hidden they all carry the same replacement title, but the number of columns stays 25.
  for (int c = 0; c < CExportFormatter::kColumns; ++c)
    EXPECT_EQ(hidden.titles()[c] == AppConfig::sharedConfigFile().getValueOfKey(1198), c >= 14 && c <= 21) << c;
  // Index 1 is the second result. Its 3, -5, 8 and 45 are hidden as 0, while basal 12 and bolus 6
  // lie outside the hidden range and stay.
  EXPECT_EQ(hidden.GetDataValues(*d, 1), "2\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t12\t6\r\n");

  d->nRecordCnt = 5000;  // more than the arrays hold
  const std::string text = CExportFormatter(AppConfig::sharedConfigFile(), false).FormatExportData(*d);
  // The count is cut to kMaxRecords, and the title line adds one more line end.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + stDeviceObject::kMaxRecords);
  d->nRecordCnt = 0;
  EXPECT_EQ(CExportFormatter(AppConfig::sharedConfigFile(), false).FormatExportData(*d), kTitles);
}

TEST(CDataExport, ExportWritesTheFileCancelWritesNothingAndAFailureIsNoSuccess) {
  TempRoot root;
  // ExportMeterData takes no device and reads the shared object, so that has to be filled first.
  // It keeps these values after the test.
  stDeviceObject::sharedDevObj().copyFrom(*smallMeter());
  std::string askedFolder, askedName;
  const std::string path = root / "/export.txt";
  // The callback gets the suggested folder and name and returns the path to write, or an empty
  // optional to cancel. It captures locals by reference, so they must outlive the exporter.
  CDataExport exporter([&](const std::string& folder, const std::string& name) {
    askedFolder = folder;
    askedName = name;
    return std::optional<std::string>(path);
  });
  ASSERT_EQ(exporter.ExportMeterData(), CDataExport::kExported);
  EXPECT_EQ(askedFolder, root / "/Applications/Vantrel Obrixa/Meter Data Export");
  EXPECT_TRUE(std::filesystem::is_directory(askedFolder));
  EXPECT_EQ(askedName, "Berg_Anna__020313");
  EXPECT_EQ(readFile(path), asciiAsUtf32(std::string(kTitles) + kLines));

  CDataExport cancelled([](const std::string&, const std::string&) { return std::optional<std::string>(); });
  EXPECT_EQ(cancelled.ExportMeterData(), CDataExport::kCancelled);

  // The folder of the chosen path does not exist, so the file can't be opened. The export must
  // report this as a failure, distinct from a cancel, and must not create the folder.
  CDataExport failing([&](const std::string&, const std::string&) {
    return std::optional<std::string>(root / "/no folder/export.txt");
  });
  EXPECT_EQ(failing.ExportMeterData(), CDataExport::kFailed);
  EXPECT_FALSE(std::filesystem::exists(root / "/no folder"));
}

// The name is built from the last name, else the patient ID, else the serial number, followed by
// month, day and year in two digits each: 2, 3, 13 gives 020313.
TEST(CDataExport, SuggestedNames) {
  auto d = smallMeter();
  EXPECT_EQ(CDataExport::GetFileNameSuggestion(*d), "Berg_Anna__020313");
  // The first name is still "Anna" here, yet the patient ID is used: a first name alone is not
  // enough. The space in the ID is kept.
  std::strcpy(d->sz_SecondName_$ptname, "");
  std::strcpy(d->sz_PatientID_$ptid, "ID 7");
  EXPECT_EQ(CDataExport::GetFileNameSuggestion(*d), "ID 7_020313");
  std::strcpy(d->sz_PatientID_$ptid, "");
  // A '/' would split the name into a folder and a file, so it becomes '_'.
  std::strcpy(d->sz_SerialNumber, "DOS/1");
  EXPECT_EQ(CDataExport::GetFileNameSuggestion(*d), "DOS_1_020313");
  // The literal is split because "be" would otherwise be read as more hex digits of the escape.
  // Byte D6 is U+00D6, which is C3 96 in UTF-8.
  std::strcpy(d->sz_SecondName_$ptname, "\xD6" "berg");  // Windows-1252, as the meter holds it
  EXPECT_EQ(CDataExport::GetFileNameSuggestion(*d), "\xC3\x96" "berg_Anna__020313");
}

}  // namespace
