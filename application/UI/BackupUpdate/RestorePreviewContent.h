#pragma once
// What the restore preview lists for a backup, apart from its window: the rows of its document
// in order (section bars with their status, items with their value, lists of notes and
// reminders), the document's height, and the texts of single rows. Every text comes from the
// string table; numbers in the user's locale. The backup has been checked by the reader (every
// count and index within its array); texts are read within their fields all the same.
#include <ctime>
#include <string>
#include <vector>

class AppConfig;
class stBackupDeviceObject;

class RestorePreviewContent {
 public:
  enum class RowKind {
    kItem,  // a title and its value on one line
    kBar,   // a section bar; its one value, when it has one, is the status on its right
    kList,  // a title and one value a line, the first beside the title
  };
  struct Row {
    RowKind kind = RowKind::kItem;
    std::string title;
    std::vector<std::string> values;
  };

  // `hideInsulinCalcInfo`: the attached meter hides the insulin calculator; `path` and
  // `created`: the backup file's path and when it was made.
  RestorePreviewContent(const stBackupDeviceObject& backup, const AppConfig& strings, bool hideInsulinCalcInfo,
                        std::string path, time_t created);

  std::vector<Row> rows() const;
  // The height of the scrolling document in points.
  float getDocHeight() const;
  // The one-line text of reminder `index` (0-based): status, time, kind and the reminder's text.
  std::string getReminderText(int index) const;

  // The file name as the first row shows it: the last path component, cut after 33 characters.
  static std::string fileNameText(const std::string& path);
  // When the file was made, in local time and the table's language: "MM/d/yy h:mma" in US
  // English (the calendar year, never the year of the week).
  static std::string creationDateText(time_t created);

 private:
  std::string text(int id) const;
  std::string onOff(int value) const;
  std::string glucose(int mgdl) const;
  std::string correctionFactor(int value) const;
  void addCalculatorRows(std::vector<Row>& rows) const;
  // An item whose value is `values[0]`, or four time-of-day rows of `values[1]`-`values[4]`.
  void addByTimeOfDay(std::vector<Row>& rows, int titleId, bool byTime, const std::vector<std::string>& values) const;

  const stBackupDeviceObject& b_;
  const AppConfig& strings_;
  bool hideInsulinCalcInfo_;
  std::string path_;
  time_t created_;
  std::string unit_;
};
