/*
 * Reads the report preferences text back into the settings: the text is split into records at each
 * CR LF, each record into fields at tabs, and the record's position decides which settings it
 * fills. Numbers are read leniently, and an unknown code is replaced by a default or its report
 * left out, with a log line. Short records are accepted, and fields they lack are passed over.
 * Parsing does not report a cut text, so isWhole has to be asked for that separately.
 */
#include "CReportPreferencesRestoreParser.h"

#include <climits>
#include <memory>

#include "CReportSettingVO.h"
#include "ReportType.h"
#include "fileio.h"

namespace {

// The highest time-frame type accepted from a file.
constexpr int kCustomTimeFrame = 4;
// The highest file-name format accepted; 0 is valid too and stands for none chosen.
constexpr int kFileNameFormats = 4;

// The value when it lies in [low, high], else `fallback`, with the reason logged.
int checked(int value, int low, int high, int fallback, const char* what) {
  // Both ends belong to the range: with 0 to 4, a 4 is kept and a 5 gives the fallback.
  if (value >= low && value <= high) return value;
  eprintf(0, "Report preferences: %s %d is not known, %d taken\n", what, value, fallback);
  return fallback;
}

// Any number but 0 counts as set, so "2" gives 1, while an empty field or plain letters give 0.
unsigned char flag(std::string_view field) { return CReportPreferencesRestoreParser::leadingInt(field) != 0; }

// Month, day and year from three fields starting at `first`.
CMRXDate dateAt(const std::vector<std::string>& fields, size_t first) {
  using Parser = CReportPreferencesRestoreParser;
  // Reads three fields without a bounds test; callers check the field count first.
  return CMRXDate(Parser::leadingInt(fields[first]), Parser::leadingInt(fields[first + 1]),
                  Parser::leadingInt(fields[first + 2]));
}

// The fields of one report of the report-set record: [first, end).
struct ReportFields {
  size_t first;
  size_t end;
  size_t size() const { return end - first; }
};

// The reports of the record: the runs of fields between "~" fields; empty runs (left by files
// that wrote a "~" for a report without fields) are no report.
std::vector<ReportFields> reportRuns(const std::vector<std::string>& fields) {
  std::vector<ReportFields> runs;
  size_t first = 0;
  // Runs one step past the last field so that a final run without a closing "~" is kept too. The
  // fields 3, 70, 130, ~, ~, 5 give the runs [0, 3) and [5, 6); the empty run between the two
  // marks is dropped.
  for (size_t j = 0; j <= fields.size(); ++j) {
    if (j < fields.size() && fields[j] != "~") continue;
    if (j > first) runs.push_back({first, j});
    first = j + 1;
  }
  return runs;
}

std::shared_ptr<CReportVO> readReport(const std::vector<std::string>& fields, const ReportFields& run) {
  using Parser = CReportPreferencesRestoreParser;
  // A run from reportRuns has at least one field, so the type can be read without a test.
  const int type = Parser::leadingInt(fields[run.first]);
  if (!isReportType(type)) {
    eprintf(0, "Report preferences: report type %d is not known, left out\n", type);
    return nullptr;
  }
  auto report = std::make_shared<CReportVO>();
  report->setReportType(static_cast<unsigned>(type));
  const size_t b = run.first;
  // Targets are taken in pairs: the type and both limits make three fields, hence more than 2, and
  // the after-meal pair needs five.
  if (run.size() > 2) report->setBeforeMealTargets(Parser::leadingInt(fields[b + 1]), Parser::leadingInt(fields[b + 2]));
  if (run.size() > 4) report->setAfterMealGlucoseTargets(Parser::leadingInt(fields[b + 3]), Parser::leadingInt(fields[b + 4]));
  // Only the daily statistics has dates of its own, and only a whole range gives it a time frame.
  if (type == static_cast<int>(ReportType::DailyStatistics) && run.size() > 10) {
    // A whole range needs eleven fields: the type, four targets, the start date at offsets 5 to 7
    // and the end date at 8 to 10.
    auto frame = std::make_shared<CTimeFrameVO>();
    frame->setStartDate(dateAt(fields, b + 5));
    frame->setEndDate(dateAt(fields, b + 8));
    report->setTimeFrame(std::move(frame));
  }
  return report;
}

}  // namespace

// Skips leading blanks, takes an optional sign and stops at the first character that is no digit:
// " -12abc" gives -12, and "" or "abc" gives 0. Numbers too large for an int end at its limits
// instead of wrapping.
int CReportPreferencesRestoreParser::leadingInt(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' || field[i] == '\r')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  long long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Holding the value at INT_MAX + 1 keeps a long run of digits from overflowing. The extra one
    // is needed so that a negative number can still reach INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool CReportPreferencesRestoreParser::isWhole(std::string_view text, std::string* why) {
  // Every file written holds the six records; a record may be empty (earlier writers left some
  // so), but one missing means the file was cut or is something else.
  size_t records = 0;
  // Counts line ends, not content, and stops at kRecords, so text after the last record does not
  // matter.
  for (size_t at = text.find("\r\n"); at != std::string_view::npos && records < kRecords; at = text.find("\r\n", at + 2))
    ++records;
  if (records == kRecords) return true;
  if (why != nullptr) *why = text.empty() ? "is empty" : "is cut short or is no report preferences file";
  return false;
}

// Stops at the first record without its CR LF, leaving the later settings as they were. The result
// is 1 even then, so it says nothing about completeness.
int CReportPreferencesRestoreParser::ParseReportPreferenceSettingsString(std::string_view text,
                                                                         CReportSettingVO& settings) const {
  for (int index = 0; index < kRecords; ++index) {
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos) break;
    RestoreDetails(settings, text.substr(0, end), index);
    text.remove_prefix(end + 2);
  }
  return 1;
}

int CReportPreferencesRestoreParser::RestoreDetails(CReportSettingVO& settings, std::string_view record,
                                                    int index) const {
  std::vector<std::string> fields;
  GetAllFields(record, '\t', fields);
  // Records carry no name of their own; only their position identifies them, so this order has to
  // match the order in which they are written.
  switch (index) {
    case 0: RestoreUserDetails(settings, fields); break;
    case 1: RestoreTimeFrameDetails(settings, fields); break;
    case 2: RestoreSelectReportDetails(settings, fields); break;
    case 3: RestoreGlucoseTargetDetails(settings, fields); break;
    case 4: RestoreAutoSaveOptionDetails(settings, fields); break;
    case 5: RestoreColorPrintAndQuickPrintDetails(settings, fields); break;
    default: break;
  }
  return 1;
}

// A field counts only when a separator follows it: "a", tab, "b" gives just "a", and a tab after
// "b" is needed to get both. Empty fields between separators are kept, so later positions do not
// shift.
int CReportPreferencesRestoreParser::GetAllFields(std::string_view text, char separator,
                                                  std::vector<std::string>& fields) const {
  fields.clear();
  for (size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
    fields.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return 1;
}

int CReportPreferencesRestoreParser::RestoreUserDetails(CReportSettingVO& settings,
                                                        const std::vector<std::string>& fields) const {
  // A record without fields leaves the stored name untouched.
  if (fields.empty()) return 0;
  if (!settings.getName()) settings.setName(std::make_shared<CNameVO>());
  CNameVO& name = *settings.getName();
  const size_t n = fields.size();
  name.setFirstName(fields[0]);
  if (n > 1) name.setMiddleName(fields[1]);
  if (n > 2) name.setLastName(fields[2]);
  if (n > 3) name.setPatientID(fields[3]);
  if (n > 4) name.setHideName(flag(fields[4]));
  return 1;
}

int CReportPreferencesRestoreParser::RestoreTimeFrameDetails(CReportSettingVO& settings,
                                                             const std::vector<std::string>& fields) const {
  if (fields.empty()) return 0;
  if (!settings.getTimeFrame()) settings.setTimeFrame(std::make_shared<CTimeFrameVO>());
  CTimeFrameVO& frame = *settings.getTimeFrame();
  // An unknown type reads as the last two weeks.
  frame.setType(static_cast<unsigned>(checked(leadingInt(fields[0]), 0, kCustomTimeFrame, 1, "time-frame type")));
  // Field 0 is the type, 1 to 3 the start date and 4 to 6 the end date; a date is set only when
  // all three of its fields are there.
  if (fields.size() > 3) frame.setStartDate(dateAt(fields, 1));
  if (fields.size() > 6) frame.setEndDate(dateAt(fields, 4));
  return 1;
}

int CReportPreferencesRestoreParser::RestoreSelectReportDetails(CReportSettingVO& settings,
                                                                const std::vector<std::string>& fields) const {
  if (fields.empty()) return 0;
  // A record with fields replaces the whole report set, even when none of its reports can be read;
  // an empty record keeps the old set.
  auto set = std::make_shared<CReportSetVO>();
  int slot = 0;
  for (const ReportFields& run : reportRuns(fields)) {
    if (slot == CReportSetVO::kSlots) {
      eprintf(0, "Report preferences: more than %d reports, the rest left out\n", CReportSetVO::kSlots);
      break;
    }
    std::shared_ptr<CReportVO> report = readReport(fields, run);
    // A report that is left out uses no slot, so the others stay without gaps: a known, an unknown
    // and a known type fill slots 0 and 1.
    if (!report) continue;
    // The type has to be read before the report is moved into the set, because the pointer is
    // empty afterwards. These marks are only set here; those of types not in the record are not
    // cleared.
    settings.setReportConfigured(report->getReportType(), 1);
    settings.setReportConfiguredSmall(report->getReportType(), 1);
    set->setReportSet(std::move(report), slot++);
  }
  settings.setReportSet(std::move(set));
  return 1;
}

int CReportPreferencesRestoreParser::RestoreGlucoseTargetDetails(CReportSettingVO& settings,
                                                                 const std::vector<std::string>& fields) const {
  if (fields.empty()) return 0;
  CGlucoseTargetsVO* targets = settings.getGlucoseTargets().get();
  // Unlike the name and the time frame, missing targets are not created; the record is skipped.
  if (!targets) return 0;
  targets->setTargetRangeType(checked(leadingInt(fields[0]), 0, 1, 0, "target range type"));
  if (fields.size() > 2) {
    const double min = leadingInt(fields[1]), max = leadingInt(fields[2]);
    // The range in use and the stored custom range start out equal, and are set only when both
    // limits are present.
    targets->setCustomRange(min, max);
    targets->setStoredCustomRange(min, max);
  }
  if (fields.size() > 3) targets->setHypoThreshold(leadingInt(fields[3]));
  return 1;
}

int CReportPreferencesRestoreParser::RestoreAutoSaveOptionDetails(CReportSettingVO& settings,
                                                                  const std::vector<std::string>& fields) const {
  if (fields.empty()) return 0;
  CAutoSaveVO* autoSave = settings.getAutoSave().get();
  if (!autoSave) return 0;
  // The fields are, in order, the on or off flag, the format number, the folder and the file name
  // as composed when it was saved.
  autoSave->setEnabled(flag(fields[0]));
  if (fields.size() > 1)
    autoSave->setFileNameFormat(static_cast<unsigned>(checked(leadingInt(fields[1]), 0, kFileNameFormats, 0, "file-name format")));
  if (fields.size() > 2) autoSave->setPath(fields[2]);
  if (fields.size() > 3) autoSave->setStrFileNameFormat(fields[3]);
  return 1;
}

int CReportPreferencesRestoreParser::RestoreColorPrintAndQuickPrintDetails(
    CReportSettingVO& settings, const std::vector<std::string>& fields) const {
  if (fields.empty()) return 0;
  // Only the number 1 turns these on; a 2 means off here, though flag() would take it as set.
  settings.setColorPrint(leadingInt(fields[0]) == 1);
  if (fields.size() > 1) settings.setQuickPrint(leadingInt(fields[1]) == 1);
  return 1;
}
