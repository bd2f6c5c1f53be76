#pragma once
// The text of a meter data export: a line of 25 column titles, each followed by a tab, then one
// line of 25 tab-separated integers per result of the device data; every line ends CR LF. The
// titles are fixed when the formatter is made; with the insulin-calculator information hidden,
// columns 15 to 22 carry the title of string 1198 and the value 0.
#include <array>
#include <string>

class AppConfig;
class stDeviceObject;

class CExportFormatter {
 public:
  static constexpr int kColumns = 25;

  // Titles from the application's string table; hidden columns as the attached meter asks.
  CExportFormatter();
  CExportFormatter(const AppConfig& strings, bool hideInsulinCalcInfo);

  // The title line without its line end; remembers `path` as the file's.
  std::string GetColumnTitles(const std::string& path);
  // The line of result `index` of `device`, with its CR LF.
  std::string GetDataValues(const stDeviceObject& device, int index) const;
  // The whole file text: the title line, CR LF, and the line of every result held (at most the
  // result arrays' capacity, whatever the count says).
  std::string FormatExportData(const stDeviceObject& device) const;

  const std::string& path() const { return path_; }
  const std::array<std::string, kColumns>& titles() const { return titles_; }

 private:
  std::string titleLine() const;

  std::array<std::string, kColumns> titles_;
  bool hideInsulinCalcInfo_;
  std::string path_;
};
