// The Vantrel meter's answers: the reply check with its checksum, the memory dump (identity,
// clock, results) and the clock poll.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LegacyVantrelDriver.h"
#include "ResponseLines.h"

namespace {

// The two leading blanks belong to the mark, so a search for it returns the position right behind
// the checksum digits.
constexpr const char* kEndMark = "  END";
constexpr int kChecksumWidth = 6;
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// One byte less than the record field: memResponse zeroes the field and copies at most this much,
// so a terminator stays.
constexpr size_t kSerialMax = kMeterSerialNumberLength - 1;
constexpr size_t kVersionMax = kMeterSoftwareVersionLength - 1;
constexpr size_t kColqLineMax = 31;
// Index of the first result line, counted from 0. The count is at index 4 in both layouts; a
// serial starting with X has its results one line earlier.
constexpr int kFirstResultLineX = 5;
constexpr int kFirstResultLine = 6;

// 1-12 for the first three letters of an English month name, else 0.
int monthNumber(const char* name) {
  for (int i = 0; i < 12; ++i) {
    if (strncmp(name, kMonths[i], 3) == 0) return i + 1;
  }
  return 0;
}

// A reply shorter than expected yields empty text, so callers can parse any index without a null
// test.
const char* lineOr(const ResponseLines& lines, int index) {
  const char* line = lines.getLine(index);
  return line != nullptr ? line : "";
}

// The year limits keep year - 2000 within 0 to 99, which is what the records store. The day is
// held to 31 whatever the month.
bool dateInRange(int year, int month, int day, int hour, int minute) {
  return year >= 2000 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59;
}

// The stored value of a result's value text.
uint16_t resultValue(const char* text, bool ketone) {
  // The exact comparison works because storeResult reads this text with %3s, which drops
  // surrounding blanks. Text without digits gives 0 through strtol, and three characters cannot
  // overflow the 16-bit value.
  if (strcmp(text, "HI") == 0) return ketone ? kKetoneHighValue : kGlucoseHighValue;
  if (strcmp(text, "LO") == 0) return ketone ? 0 : kGlucoseLowValue;
  long value = strtol(text, nullptr, 10);
  return static_cast<uint16_t>(value < 0 ? 0 : value);
}

}  // namespace

// ---- Reply check ----

bool LegacyVantrelDriver::isCksumGood(const char* text, int length) {
  if (text == nullptr || length <= 0) return false;
  std::string reply(text, static_cast<size_t>(length));
  size_t end = reply.find(kEndMark);
  if (end == std::string::npos || end < static_cast<size_t>(kChecksumWidth)) return false;
  // The six characters before the mark are the checksum and everything before them is summed. With
  // the mark at offset 40, offsets 34 to 39 hold the digits and offsets 0 to 33 go into the sum.
  size_t start = end - kChecksumWidth;
  std::string digits = reply.substr(start, kChecksumWidth);
  char* stop = nullptr;
  unsigned long expected = strtoul(digits.c_str(), &stop, 16);
  // strtoul skips leading blanks, so a padded number reads; if it consumed nothing there was no
  // hex digit at all.
  if (stop == digits.c_str()) return false;
  uint16_t sum = 0;
  // The sum wraps at 16 bits, and each byte is added as 0 to 255, so characters above 0x7F do not
  // count as negative.
  for (size_t i = 0; i < start; ++i) sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(reply[i]));
  if (sum == expected) return true;
  eprintf(0, "\nCksum %x (%lx Diff %lx)\n", sum, expected, expected - sum);
  return false;
}

// Judges the reply received so far: wait for more, accept it, or ask for a retry when the reply is
// complete but its checksum does not match.
int LegacyVantrelDriver::OnVerifyRsp(char* reply, int length) {
  if (reply == nullptr || length <= 0) return kVerifyWaitMore;
  std::string text(reply, static_cast<size_t>(length));
  if (text.find("\r\n") == std::string::npos) return kVerifyWaitMore;
  // These two answers carry neither a checksum nor the blank-led end mark, so they have to be
  // accepted before the search for it; otherwise they would be waited on without end.
  if (text.find("CMD OK\r\n") != std::string::npos || text.find("Log Empty\r\nEND\r\n") != std::string::npos) {
    return kVerifyGood;
  }
  size_t end = text.find(kEndMark);
  if (end == std::string::npos) return kVerifyWaitMore;
  // The end mark's line end belongs to this reply: wait for it, so it does not reach the next one.
  if (text.find('\n', end) == std::string::npos) return kVerifyWaitMore;
  return isCksumGood(reply, length) ? kVerifyGood : kVerifyRetry;
}

// ---- Clock lines ----

bool LegacyVantrelDriver::parseVantrelDate(const char* line, VantrelDate* date) {
  // Takes the line with or without "Clock:". From "Clock: June 14 2021 09:30:15" it keeps "Jun",
  // skips ahead to the 14 and scans five numbers. The caller's date is written only when
  // everything reads.
  if (line == nullptr || date == nullptr) return false;
  const char* p = line;
  if (strncmp(p, "Clock:", 6) == 0) {
    p += 6;
    while (*p == ' ' || *p == '\t') ++p;
  }
  char name[4] = {};
  for (int i = 0; i < 3 && *p != '\0' && !isspace(static_cast<unsigned char>(*p)); ++i) name[i] = *p++;
  while (*p != '\0' && !numeric(*p)) ++p;
  VantrelDate read;
  int fields = *p == '\0' ? 0 : sscanf(p, "%d %d %d:%d:%d", &read.day, &read.year, &read.hour, &read.minute,
                                       &read.second);
  read.month = monthNumber(name);
  // The field count is tested before the range, so numbers that sscanf did not fill are not
  // examined.
  if (read.month == 0 || fields < 4 || !dateInRange(read.year, read.month, read.day, read.hour, read.minute)) {
    eprintf(0, "Bad Date: [%s]\n", line);
    return false;
  }
  // Four fields are enough; a line without seconds counts as second 0.
  if (fields < 5) read.second = 0;
  *date = read;
  return true;
}

// Leaves the minute alone: memResponse and updateClock each store it themselves. The year is kept
// as an offset, 2021 as 21.
void LegacyVantrelDriver::storeClock(const VantrelDate& date) {
  MeterTop* top = meterData->meterTop;
  top->clockType = 0;
  top->year = static_cast<uint16_t>(date.year - 2000);
  top->month = static_cast<uint8_t>(date.month);
  top->day = static_cast<uint8_t>(date.day);
  top->dateFormat = 1;
  top->hour = static_cast<uint8_t>(date.hour);
}

void LegacyVantrelDriver::updateClock(const VantrelDate& date) {
  MeterTop* top = meterData->meterTop;
  // Any change of the clock counts, so that a clock moved by whole hours reaches the clients too.
  bool changed = top->minute != date.minute || top->hour != date.hour || top->day != date.day ||
                 top->month != date.month || top->year != date.year - 2000;
  // Must follow the comparison above, since it overwrites most of the fields that were compared.
  storeClock(date);
  if (!changed) {
    eprintf(0, "%s: Heartbeat update\n", MalTimestamp());
    return;
  }
  eprintf(0, "%s: Time Changed\n", MalTimestamp());
  top->minute = static_cast<uint8_t>(date.minute);
  // The clients get a copy with the clock-update mark; the collection itself stays unmarked.
  MeterTop update = *top;
  update.changeMask = kTopChangeDateTime;
  if (serverLink().sendMeterRecord) serverLink().sendMeterRecord(serverRef, &update.head);
}

// ---- Memory dump ----

std::string LegacyVantrelDriver::dumpSerial(const char* text) {
  // The serial number is the second line of the dump. It is cut to the field size here because
  // memResponse copies it without another length check.
  ResponseLines lines(text);
  return std::string(lineOr(lines, 1)).substr(0, kSerialMax);
}

// The first dump fills the whole collection. Once readCompleted_ is set, a further dump only
// confirms the serial number and updates the clock.
void LegacyVantrelDriver::memResponse(char* text, bool ok) {
  eprintf(0, "LegacyVantrelDriver::MemResponseHandler (%s)\n", ok ? "good" : "bad");
  if (!ok) {
    giveUp("no memory dump");
    return;
  }
  if (meterData == nullptr || leaving_) return;
  ResponseLines lines(text);
  MeterTop* top = meterData->meterTop;
  std::string serial = dumpSerial(text);
  if (readCompleted_ && serial != top->serialNumber) {
    eprintf(1, "Serial Number: New [%s]  Old [%s]\n", serial.c_str(), top->serialNumber);
    giveUp("another meter");
    return;
  }
  memset(top->serialNumber, 0, sizeof top->serialNumber);
  memcpy(top->serialNumber, serial.data(), serial.size());
  // Selects the result layout below. An empty serial is harmless here, as index 0 of an empty
  // std::string is the terminator.
  bool xSerial = serial[0] == 'X';
  uint16_t family = logMeterFamily(vantrelMeterTypes, top->serialNumber);
  if (family == 0) {
    giveUp("model not supported", true);
    return;
  }
  top->legacyFamily = static_cast<uint8_t>(family);
  top->meterType = kMeterTypeLegacyVantrel;
  std::string version;
  // Blanks and tabs are dropped and do not count towards the length limit.
  for (const char* p = lineOr(lines, 2); *p != '\0' && version.size() < kVersionMax; ++p) {
    if (*p != ' ' && *p != '\t') version.push_back(*p);
  }
  memset(top->softwareVersion, 0, sizeof top->softwareVersion);
  memcpy(top->softwareVersion, version.data(), version.size());
  VantrelDate date;
  if (!parseVantrelDate(lineOr(lines, 3), &date)) {
    giveUp("bad clock line");
    return;
  }
  if (readCompleted_) {
    updateClock(date);
    startClockTimer();
    // A read of a meter read before ends with this answer: its records stay as they were.
    if (readPending) ReadMeterComplete(true);
    return;
  }
  storeClock(date);
  top->minute = static_cast<uint8_t>(date.minute);
  top->resultCount = 0;
  const char* countLine = lineOr(lines, 4);
  if (strncmp(countLine, "Log Empty", 9) != 0) {
    long count = strtol(countLine, nullptr, 10);
    eprintf(0, "Result Count: %ld\n", count);
    int firstLine = xSerial ? kFirstResultLineX : kFirstResultLine;
    // The result lines lie between the header and the checksum line.
    long present = lines.lineCount() - firstLine - 1;
    // With 20 lines and results from index 6, present is 20 - 6 - 1 = 13, indexes 6 to 18. A count
    // beyond that means lines are missing, and the read fails instead of storing a part.
    if (count < 0 || count > present) {
      eprintf(1, "result count (%ld) too large\n", count);
      firstParseDone(false);
      return;
    }
    // Unlike missing lines this is no failure: the first maxResults lines are kept. storeResult
    // does not check for room itself, so this cap keeps it inside the array.
    if (count > meterData->maxResults) {
      eprintf(1, "result count (%ld) above the collection's %d: the rest is dropped\n", count,
              meterData->maxResults);
      count = meterData->maxResults;
    }
    for (int i = 0; i < count; ++i) storeResult(lineOr(lines, firstLine + i), i, xSerial);
  }
  fillSecond();
  firstParseDone(true);
}

// Every line takes a slot, even an unreadable one, so record numbers stay in step with the lines
// of the dump.
void LegacyVantrelDriver::storeResult(const char* line, int index, bool xSerial) {
  char valueText[4] = {};
  char monthText[5] = {};
  int day = 0, year = 0, hour = 0, minute = 0, kindNumber = 0;
  char kind = 0;
  unsigned status = 0;
  // The layouts differ only in the seventh field, a letter or a number. kindNumber is read just so
  // that the status behind it is reached.
  int fields = xSerial ? sscanf(line, "%3s  %4s %d %d %d:%d %c %x", valueText, monthText, &day, &year, &hour,
                                &minute, &kind, &status)
                       : sscanf(line, "%3s  %4s %d %d %d:%d %d %x", valueText, monthText, &day, &year, &hour,
                                &minute, &kindNumber, &status);
  MeterResult& result = meterData->results[meterData->meterTop->resultCount];
  result.recordNumber = static_cast<uint16_t>(index + 1);
  result.kind = kResultKindTest;
  int month = monthNumber(monthText);
  // The minute is the sixth field, so a date can be complete without kind and status, which then
  // stay 0.
  bool dateRead = fields >= 6 && dateInRange(year, month, day, hour, minute);
  if (fields < 6) {
    // The line's text is the patient's result: only in the debug detail.
    eprintf(1, "  unreadable result line %d\n", index + 1);
    eprintf(0, "  [%s]\n", line);
  }
  result.hour = static_cast<uint8_t>(dateRead ? hour : 0);
  result.minute = static_cast<uint8_t>(dateRead ? minute : 0);
  result.year = static_cast<uint16_t>(dateRead ? year - 2000 : 0);
  result.month = static_cast<uint8_t>(dateRead ? month : 0);
  result.day = static_cast<uint8_t>(dateRead ? day : 0);
  MeterResultTest& test = result.data.test;
  test.tagMask = 0;
  test.tagTable = 0;
  test.mealMarker = 0;
  test.controlSolution = status & 0x01;
  // A result whose date the meter did not give readably is marked as such.
  if (xSerial) {
    result.dateTimeValid = dateRead && !(status & 0x02);
    test.ketoneFlag = kind == 'K';
    test.temperature = 0;
    test.battery = 0;
  } else {
    // The status bits differ by layout: 0x02 invalidates the date on an X line, but here 0x04 does
    // and 0x02 sets the temperature. Status 0x06 here gives an invalid date and temperature 3.
    result.dateTimeValid = dateRead && !(status & 0x04);
    test.ketoneFlag = 0;
    test.temperature = (status & 0x02) ? 3 : 0;
    test.battery = strncmp(meterData->meterTop->serialNumber, kVantrelBatteryModelPrefix, 2) == 0 && (status & 0x08);
  }
  // Needs ketoneFlag set first, because it decides what HI and LO are stored as.
  test.value = resultValue(valueText, test.ketoneFlag != 0);
  eprintf(0, "  value: %d\n", test.value);
  meterData->meterTop->resultCount++;
}

void LegacyVantrelDriver::fillSecond() {
  MeterSecond* second = meterData->meterSecond;
  if (second == nullptr) return;
  second->firstStartDone = 1;
  // Needs the serial number stored already. 0 is mmol/L and 1 is mg/dL; a serial shorter than
  // three characters reads a zero byte here and gives 1.
  second->glucoseUnits = meterData->meterTop->serialNumber[2] == 'M' ? 0 : 1;
  second->languageCount = 1;
  second->languageIds[0] = 0;
  second->languageStatus[0] = 1;
  second->language = 0;
}

// ---- Clock poll answer ----

void LegacyVantrelDriver::colqResponse(char* text, bool ok) {
  if (!ok) {
    giveUp("no poll answer");
    return;
  }
  if (meterData == nullptr || leaving_) return;
  while (*text == ' ' || *text == '\r' || *text == '\n') ++text;
  ResponseLines lines(text);
  // The serial number is looked for anywhere in the first line, or in the second if the first is
  // empty; the clock is at index 2.
  if (lines.lineCount() >= 1) {
    const char* chosen = lines.getLine(0);
    if (chosen[0] == '\0') chosen = lines.getLine(1);
    if (chosen != nullptr) {
      std::string line = std::string(chosen).substr(0, kColqLineMax);
      if (line.find(meterData->meterTop->serialNumber) == std::string::npos) {
        eprintf(1, "Serial Number mismatch old [%s]  new [%s]\n", meterData->meterTop->serialNumber, line.c_str());
        giveUp("another meter");
        return;
      }
      eprintf(0, " --- match\n");
    }
  }
  VantrelDate date;
  if (lines.lineCount() >= 3 && parseVantrelDate(lines.getLine(2), &date)) {
    updateClock(date);
  }
  // Also reached when the clock line did not read: the stored clock stays and the next poll tries
  // again.
  startClockTimer();
}
