// The reply check of the insulin-calculator meters and what each reply fills in the collection.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "MalDosaltoDriver.h"
#include "ResponseLines.h"

namespace {

// At 16 bytes a line, 833 lines carry at most 13328 bytes; customTheme caps its writes by
// kMeterCustomThemeMax as well.
constexpr int kThemeLines = 833;
constexpr int kThemeBytesPerLine = 16;
constexpr int kBmpHeaderSize = 54;
// In both tag replies these lines start at line index 2, after two lines that hold plain numbers.
constexpr int kTagLines = 11;
constexpr uint32_t kQueryTimeoutMs = 3000;

// Bundles the driver with the reply text for the fill functions and owns neither. The accessors
// dereference meterData without a check, so a Reply may be built only after replyUsable has
// accepted the collection, as handleReply does.
struct Reply {
  DosaltoDriver& d;
  char* text;
  MeterTop* top() const { return d.meterData->meterTop; }
  MeterSecond* second() const { return d.meterData->meterSecond; }
  // The first `n` numbers of the reply; missing ones are left as `fill`.
  std::vector<int> numbers(int n, int* count = nullptr, char* from = nullptr, int fill = 0) const {
    // Prefilled, so a short reply leaves `fill` in the tail; callers that must tell a missing
    // number from a real one pass `count` or choose a `fill` of their own.
    std::vector<int> values(static_cast<size_t>(n), fill);
    int got = 0;
    MeterDriver::parseParams(n, from ? from : text, values.data(), &got);
    if (count) *count = got;
    return values;
  }
  int number(int fallback) const {
    int got = 0;
    std::vector<int> v = numbers(1, &got);
    return got == 1 ? v[0] : fallback;
  }
};

// Narrowing keeps the low bits and does not clamp: u8(300) gives 44. Range checks belong before
// the call.
uint8_t u8(int value) { return static_cast<uint8_t>(value); }
uint16_t u16(int value) { return static_cast<uint16_t>(value); }

// The field changes only if a number was parsed; an empty reply leaves the earlier value in place.
void single(Reply r, uint8_t& field) {
  int count = 0;
  std::vector<int> v = r.numbers(1, &count);
  if (count == 1) field = u8(v[0]);
}

// Fields filled from the first numbers of the reply, in order; a missing number keeps its field.
void several(Reply r, std::initializer_list<uint8_t*> fields) {
  int count = 0;
  std::vector<int> v = r.numbers(static_cast<int>(fields.size()), &count);
  int i = 0;
  for (uint8_t* field : fields) {
    if (i < count) *field = u8(v[static_cast<size_t>(i)]);
    ++i;
  }
}

// Five lines "index,value" (or "index,low,high"), then one more number.
void indexed(Reply r, uint8_t* values, uint8_t* highs, uint8_t& last) {
  ResponseLines lines(r.text);
  // The presence of `highs` selects the line form: three numbers with it, two without.
  int perLine = highs ? 3 : 2;
  for (int i = 0; i < 5; ++i) {
    char* line = lines.getLine(i);
    // A reply cut short ends the work here, so `last` keeps its value and the entries already
    // stored stay.
    if (line == nullptr) return;
    int count = 0;
    std::vector<int> v = r.numbers(perLine, &count, line);
    // The index comes from the meter, so it is checked before it addresses the five-entry arrays.
    // A line "2,15" stores 15 in values[2]; a line "7,15" is skipped and the following lines are
    // still read.
    if (count < perLine || v[0] < 0 || v[0] > 4) continue;
    values[v[0]] = u8(v[1]);
    if (highs) highs[v[0]] = u8(v[2]);
  }
  if (char* line = lines.getLine(5)) {
    int count = 0;
    std::vector<int> v = r.numbers(1, &count, line);
    if (count == 1) last = u8(v[0]);
  }
}

// Compares four characters, so the "CKSM:" line that closes the data of a reply matches. The list
// readers stop there instead of taking the checksum for an entry.
bool isChecksumLine(const char* line) { return strncmp(line, "CKSM", 4) == 0; }

void copyText(char* field, const char* text, size_t width) {
  // Leaves one byte for the terminator, so longer text is cut to width - 1 characters. `width`
  // must be at least 1, because the subtraction is unsigned.
  size_t n = strnlen(text, width - 1);
  memcpy(field, text, n);
  field[n] = '\0';
}

void reminderStrings(Reply r) {
  ResponseLines lines(r.text);
  MeterSecond* s = r.second();
  // The position of a line decides its slot: line i fills entry i of both arrays, and slots after
  // the last line are not touched.
  for (int i = 0; i < kMeterMaxReminders; ++i) {
    char* line = lines.getLine(i);
    if (line == nullptr || isChecksumLine(line)) return;
    int count = 0;
    std::vector<int> v = r.numbers(1, &count, line);
    // The same number is parsed a second time because numbers() does not hand back where parsing
    // stopped, and the string starts at that point.
    char* rest = MeterDriver::parseParams(1, line, v.data(), &count);
    if (count == 1) s->reminderStringLanguage[i] = u8(v[0]);
    MeterDriver::parseStringParam(rest, s->reminderStrings[i], kMeterTextLength);
  }
}

void reminders(Reply r) {
  ResponseLines lines(r.text);
  MeterCollection* c = r.d.meterData;
  MeterTop* top = c->meterTop;
  const MeterSecond* s = c->meterSecond;
  // Reset before the first line is read, so an empty reply leaves no reminders from an earlier
  // read counted.
  top->reminderCount = 0;
  for (int i = 0; i < kMeterMaxReminders; ++i) {
    char* line = lines.getLine(i);
    if (line == nullptr || isChecksumLine(line)) return;
    // Missing numbers read as -1 here, which keeps an absent type apart from the type 0 that is
    // skipped below.
    std::vector<int> v = r.numbers(5, nullptr, line, -1);
    eprintf(0, "%d %d %d %d %d\n", v[0], v[1], v[2], v[3], v[4]);
    // Skipped lines take no slot, so the kept reminders are packed: types 1, 0, 2 on three lines
    // end up as reminders[0] and reminders[1]. Once maxReminders is reached, further lines are
    // read and logged but not stored.
    if (v[0] == 0 || top->reminderCount >= c->maxReminders) continue;
    MeterReminder& m = c->reminders[top->reminderCount];
    setMeterRecordHead(&m.head, kMeterReminderRecord);
    m.reminderType = u8(v[0]);
    m.stringIndex = u16(v[1]);
    m.status = u8(v[2]);
    m.hour = u8(v[3]);
    m.minute = u8(v[4]);
    // Runs after the numeric fields are set, since it gets the record together with MeterSecond,
    // where reminderStrings puts the texts it parsed.
    DosaltoDriver::reminderTextFromSecond(m, *s);
    top->reminderCount++;
  }
}

// Reads the theme as hexadecimal bytes and settles its size in one of two ways. If the lines run
// out or the checksum line comes first, the size is the number of bytes parsed. If all 833 lines
// were present, the size is taken from the BMP header instead.
void customTheme(Reply r) {
  ResponseLines lines(r.text);
  MeterSecond* s = r.second();
  int size = 0;
  s->customThemeSize = 0;
  for (int i = 0; i < kThemeLines; ++i) {
    char* line = lines.getLine(i);
    if (line == nullptr || isChecksumLine(line)) {
      eprintf(0, "total size %d\n", size);
      s->customThemeSize = u16(size);
      return;
    }
    char* p = line;
    // The second condition bounds the write whatever the number of lines. strtoul skips leading
    // white space only, so the bytes must be separated by blanks: "42 4D" stores 0x42 and 0x4D,
    // the letters 'B' and 'M'.
    for (int k = 0; k < kThemeBytesPerLine && size < kMeterCustomThemeMax; ++k) {
      char* end = nullptr;
      unsigned long value = strtoul(p, &end, 16);
      // No hexadecimal number was found, so this line is used up and reading goes on with the next
      // one.
      if (end == p) break;
      s->customTheme[size++] = static_cast<uint8_t>(value);
      p = end;
    }
  }
  uint32_t bmpSize = 0;
  // A BMP file holds its total size in four bytes at offset 2, in little-endian order. The offset
  // is not aligned for a uint32_t, hence the copy; the result is right on a little-endian host.
  memcpy(&bmpSize, s->customTheme + 2, sizeof bmpSize);
  // Only a BMP image that fits the image area is kept: a larger size would be read past it.
  if (s->customTheme[0] == 'B' && s->customTheme[1] == 'M' && bmpSize >= kBmpHeaderSize &&
      bmpSize <= static_cast<uint32_t>(kMeterCustomThemeMax)) {
    s->customThemeSize = u16(static_cast<int>(bmpSize));
    eprintf(0, "\nTheme Size %d\n", s->customThemeSize);
  } else {
    s->customThemeSize = 0;
    // The bytes are wiped along with the size, so nothing of a rejected image stays in the
    // collection.
    memset(s->customTheme, 0, kMeterCustomThemeMax);
  }
}

// Reads pairs of language id and status. Each parse returns the place where it stopped, and the
// next one starts there; the first incomplete pair or a full table ends the loop, and an
// incomplete pair is not stored.
void languages(Reply r) {
  MeterSecond* s = r.second();
  s->languageCount = 0;
  char* p = r.text;
  while (s->languageCount < kMeterMaxLanguages) {
    int v[2] = {0, 0};
    int count = 0;
    p = MeterDriver::parseParams(2, p, v, &count);
    if (count < 2) break;
    s->languageIds[s->languageCount] = u8(v[0]);
    s->languageStatus[s->languageCount] = u8(v[1]);
    s->languageCount++;
  }
}

void tagOrder(Reply r) {
  MeterSecond* s = r.second();
  int count = 0;
  // Asks for one number more than there are tags, because the first is the table number, which is
  // only logged here. Four numbers therefore give three entries, in tagOrder[0] to tagOrder[2].
  std::vector<int> v = r.numbers(1 + kMeterMaxTags, &count);
  if (count >= 1) eprintf(0, "  Smart Tag Table: %d\n  Tags:", v[0]);
  s->tagOrderCount = 0;
  for (int i = 1; i < count; ++i) {
    s->tagOrder[i - 1] = u8(v[static_cast<size_t>(i)]);
    eprintf(0, " %d", v[static_cast<size_t>(i)]);
    s->tagOrderCount++;
  }
  eprintf(0, "\n  CountTagOrder: %d\n", s->tagOrderCount);
}

// One "T<n>=<k>,<text>" line of a tag table; false (logged) when it is malformed.
bool tagLine(const char* line, int position, int* n, int* k, const char** text) {
  // For "T3=1,Lunch" the outputs are n = 3, k = 1 and a text that starts at "Lunch". The text is
  // not copied: it points into the reply, so callers must copy it before the reply goes away. On
  // false the outputs may be partly set.
  if (line == nullptr || line[0] != 'T') {
    eprintf(0, "bad tag format-T (%d)\n", position);
    return false;
  }
  char* end = nullptr;
  *n = static_cast<int>(strtol(line + 1, &end, 10));
  // Checks the upper bound alone. Zero and negative numbers pass, so both callers test n < 1
  // before they use n - 1 as an index.
  if (end == line + 1 || *end != '=' || *n > kMeterMaxTags) {
    eprintf(0, "bad tag format = (%d)\n", position);
    return false;
  }
  const char* value = end + 1;
  *k = static_cast<int>(strtol(value, &end, 10));
  if (end == value || *end != ',') {
    eprintf(0, "bad tag format , (%d)\n", position);
    return false;
  }
  *text = end + 1;
  return true;
}

int lineNumber(const ResponseLines& lines, int index) {
  char* line = lines.getLine(index);
  // A missing line and a line without a number both give 0, so callers cannot tell either from a
  // real 0.
  return line ? atoi(line) : 0;
}

// One row per query. `query` has to equal the sent text to the last character, including "\r\n". A
// null `fill` means that the reply needs the driver itself, and handleReply picks the member
// function.
struct Setting {
  const char* query;
  const char* title;
  void (*fill)(Reply r);
};

const Setting kSettings[] = {
    {"$serlnum?\r\n", "Device Serial Number",
     [](Reply r) { MeterDriver::parseStringParam(r.text, r.top()->serialNumber, kMeterSerialNumberLength); }},
    {"$swver?\r\n", "Device SW Version",
     [](Reply r) {
       ResponseLines lines(r.text);
       // The first line is the version text, the second a number for recoveryNeeded. Each is
       // optional and leaves its field alone when absent.
       if (char* line = lines.getLine(0)) {
         MeterDriver::parseStringParam(line, r.top()->softwareVersion, kMeterSoftwareVersionLength);
       }
       if (char* line = lines.getLine(1)) {
         int count = 0;
         std::vector<int> v = r.numbers(1, &count, line);
         if (count == 1) r.top()->recoveryNeeded = u8(v[0]);
       }
     }},
    {"$date?\r\n", "Device Date",
     [](Reply r) {
       int count = 0;
       std::vector<int> v = r.numbers(3, &count);
       // The date is taken whole or not at all, so a short reply cannot mix new parts with old
       // ones.
       if (count < 3) {
         eprintf(1, "Bad Date\n");
         return;
       }
       MeterTop* top = r.top();
       top->month = u8(v[0]), top->day = u8(v[1]), top->year = u16(v[2]), top->dateFormat = 0;
       eprintf(0, "Date:  %d  %d  %d\n", v[0], v[1], v[2]);
     }},
    {"$time?\r\n", "Device Time",
     [](Reply r) {
       int count = 0;
       std::vector<int> v = r.numbers(2, &count);
       // As with the date, hour and minute are stored together or not at all.
       if (count < 2) {
         eprintf(1, "Bad Time\n");
         return;
       }
       r.top()->hour = u8(v[0]), r.top()->minute = u8(v[1]);
       eprintf(0, "Time:  %d  %d\n", v[0], v[1]);
     }},
    {"$clktyp?\r\n", "Clock", [](Reply r) { single(r, r.top()->clockType); }},
    {"$ptname?\r\n", "Patient Name",
     [](Reply r) {
       MeterSecond* s = r.second();
       // The meter sends first, last and middle name in that order. Each call returns where the
       // next name starts, so the three calls cannot be swapped.
       char* p = MeterDriver::parseStringParam(r.text, s->firstName, sizeof s->firstName);
       p = MeterDriver::parseStringParam(p, s->lastName, sizeof s->lastName);
       MeterDriver::parseStringParam(p, s->middleName, sizeof s->middleName);
     }},
    {"$ptid?\r\n", "Patient ID",
     [](Reply r) { MeterDriver::parseStringParam(r.text, r.second()->patientId, sizeof r.second()->patientId); }},
    {"$getrmndrst,0\r\n", "Reminders Strings", reminderStrings},
    {"$getrmndr,0\r\n", "Reminders", reminders},
    {"$rmdstrorder?\r\n", "Reminder Order",
     [](Reply r) {
       MeterSecond* s = r.second();
       int count = 0;
       std::vector<int> v = r.numbers(kMeterMaxReminders, &count);
       count = std::clamp(count, 0, kMeterMaxReminders);  // never past the order's room
       s->reminderOrderCount = u8(count);
       for (int i = 0; i < count; ++i) s->reminderOrder[i] = u8(v[static_cast<size_t>(i)]);
       eprintf(0, "NumberRemindersOrder %d\n", count);
     }},
    {"$actthm?\r\n", "Active Theme", [](Reply r) { single(r, r.second()->activeTheme); }},
    {"$custthm?\r\n", "Custom Theme", customTheme},
    {"$wktrend?\r\n", "Weekly Trend",
     [](Reply r) {
       MeterSecond* s = r.second();
       int count = 0;
       std::vector<int> v = r.numbers(9, &count);
       // The null entry at index 5 marks the sixth number, the year, which needs 16 bits: as a
       // uint8_t a year of 2031 would become 239. The order of this table is the order of the
       // numbers in the reply.
       uint8_t* fields[] = {&s->weeklyTrendStatus, &s->weeklyTrendLow,   &s->weeklyTrendHigh,
                            &s->weeklyTrendMonth,  &s->weeklyTrendDay,   nullptr,
                            &s->weeklyTrendHour,   &s->weeklyTrendMinute, &s->weeklyTrendSecond};
       for (int i = 0; i < count; ++i) {
         if (fields[i]) {
           *fields[i] = u8(v[static_cast<size_t>(i)]);
         } else {
           s->weeklyTrendYear = u16(v[static_cast<size_t>(i)]);
         }
       }
     }},
    {"$gunits?\r\n", "GUnits", [](Reply r) { single(r, r.second()->glucoseUnits); }},
    {"$alllang?\r\n", "All Lang", languages},
    {"$lang?\r\n", "Lang", [](Reply r) { single(r, r.second()->language); }},
    {"$inslock?\r\n", "Insulin Calculator Lock",
     [](Reply r) { several(r, {&r.second()->calculatorLock, &r.second()->calculatorIcon}); }},
    {"$actinscal?\r\n", "Insulin Calculator Lock", [](Reply r) { single(r, r.second()->calculatorActive); }},
    {"$iobstatus?\r\n", "Set IOB Feature Status and Insulin Duration",
     [](Reply r) { several(r, {&r.second()->insulinOnBoard, &r.second()->insulinDuration}); }},
    {"$foodunits?\r\n", "Food Units", [](Reply r) { single(r, r.second()->foodUnits); }},
    {"$svgsdef?\r\n", "Servings Definition", [](Reply r) { single(r, r.second()->servingDefinition); }},
    {"$corsetup?\r\n", "Correction Setup", [](Reply r) { single(r, r.second()->correctionSetup); }},
    {"$insdose?\r\n", "Insulin Dose", [](Reply r) { single(r, r.second()->doseIncrement); }},
    {"$inslog?\r\n", "Manual Insulin Feature",
     [](Reply r) { several(r, {&r.second()->insulinLogging, &r.second()->longActingLogging}); }},
    {"$inscalsetup?\r\n", "Insulin Calculator Setup",
     [](Reply r) { several(r, {&r.second()->calculatorSetup, &r.second()->calculatorSetupStatus}); }},
    {"$carbratio?\r\n", "Carb Ratio",
     [](Reply r) { indexed(r, r.second()->carbRatios, nullptr, r.second()->carbRatioByTime); }},
    {"$svgsratio?\r\n", "Servings Ratio",
     [](Reply r) { indexed(r, r.second()->servingRatios, nullptr, r.second()->servingRatioByTime); }},
    {"$mlcalget,3\r\n", "Meal Calculator Setup",
     [](Reply r) {
       uint8_t* m = r.second()->mealDoses;
       several(r, {&m[0], &m[1], &m[2]});
     }},
    {"$cttype?\r\n", "Correction Type Target", [](Reply r) { single(r, r.second()->correctionType); }},
    {"$bgdrop?\r\n", "Blood Glucose Drop",
     [](Reply r) { indexed(r, r.second()->glucoseDrops, nullptr, r.second()->glucoseDropByTime); }},
    {"$bgtrgt?\r\n", "Correction Blood Glucose Single Target",
     [](Reply r) { indexed(r, r.second()->targets, nullptr, r.second()->targetByTime); }},
    {"$bgtgrng?\r\n", "Correction Blood Glucose Target Ratio",
     [](Reply r) {
       MeterSecond* s = r.second();
       // The one query whose lines have three numbers: index, low and high.
       indexed(r, s->targetRangeLow, s->targetRangeHigh, s->targetRangeByTime);
     }},
    {"$ntsound?\r\n", "Notification Sound", [](Reply r) { single(r, r.second()->notificationSound); }},
    {"$btsound?\r\n", "Button Sound", [](Reply r) { single(r, r.second()->buttonSound); }},
    {"$taglang?\r\n", "Tag Table Language", nullptr},
    {"$tagsenbl?\r\n", "Smart Tags Enable", [](Reply r) { single(r, r.second()->tagsEnabled); }},
    {"$tagorder?\r\n", "Tag Order", tagOrder},
    {"$frststrt?\r\n", "First Startup Sequence Status", [](Reply r) { single(r, r.second()->firstStartDone); }},
    {"$result?\r\n", "Result", nullptr},
};

// Compares the whole text, so a command with other arguments finds no row. The pointer leads into
// a static table and stays valid.
const Setting* findSetting(const std::string& query) {
  for (const Setting& s : kSettings) {
    if (query == s.query) return &s;
  }
  return nullptr;
}

// The common start of every reply handler: the title line, then whether there is something to
// fill and a good reply to fill it from.
bool replyUsable(DosaltoDriver& d, const char* title, char* reply, bool ok) {
  eprintf(0, "%s Rsp: (%s) %s\n", title, ok ? "good" : "bad", d.printSafe(reply));
  // Checked even for a bad reply. The reply handlers dereference all three pointers without
  // looking again, so every one of them has to be reached through this function.
  if (d.meterData == nullptr || d.meterData->meterTop == nullptr || d.meterData->meterSecond == nullptr) {
    eprintf(0, "Bad Meter Collection\n");
    return false;
  }
  return ok;
}

// Reads one value and moves `p` past it, so the caller can go on with the numbers behind it. "HI"
// gives a glucose or a ketone limit depending on the flag, "LO" the same low value for both. If no
// number is found, the value is 0.
uint16_t glucoseValue(char*& p, uint8_t ketoneFlag) {
  if (strncmp(p, "HI", 2) == 0 || strncmp(p, "LO", 2) == 0) {
    bool high = p[0] == 'H';
    p += 2;
    if (*p == ',') ++p;
    if (!high) return kGlucoseLowValue;
    return ketoneFlag == 0 ? kGlucoseHighValue : kKetoneHighValue;
  }
  int value = 0;
  int count = 0;
  p = MeterDriver::parseParams(1, p, &value, &count);
  return u16(value);
}

// Whether the rest of the reply still holds a result line (at least 8 commas).
bool holdsResultLine(const char* p) {
  int commas = 0;
  // Counts to the end of the reply, not of the line, so a short line passes when longer text
  // follows; resultReply checks the single line later.
  for (; *p != '\0' && commas < 8; ++p) commas += *p == ',';
  return commas >= 8;
}

}  // namespace

// BytesRecieved calls this again with the whole text gathered so far whenever more bytes arrive.
// The order of the tests matters: first completeness, then the failure word, then the checksum,
// and last the checks that depend on the command.
int DosaltoDriver::OnVerifyRsp(char* reply, int length) {
  std::string_view text(reply, static_cast<size_t>(length));
  bool failed = text.find("CMD Fail!\r\n") != std::string_view::npos;
  if (text.find("\r\n") == std::string_view::npos || (!failed && text.find("CMD OK\r\n") == std::string_view::npos)) {
    return kVerifyWaitMore;
  }
  if (failed) return kVerifyRetry;
  size_t check = text.find("CKSM:");
  if (check == std::string_view::npos) return kVerifyRetry;
  unsigned long sum = 0;
  // The checksum is the plain sum of all bytes before "CKSM:", taken unsigned. For the text
  // "1\r\n" it is 49 + 13 + 10 = 72, so the meter has to send 48 in hexadecimal.
  for (size_t i = 0; i < check; ++i) sum += static_cast<unsigned char>(text[i]);
  // The 5 skips "CKSM:". The copy gives strtoul a terminated string, and parsing stops at the
  // first character that is not a hexadecimal digit, such as the line end.
  std::string sent(text.substr(check + 5, 16));
  if (strtoul(sent.c_str(), nullptr, 16) != sum) return kVerifyRetry;
  // The checks below apply to commands queued with the context value 1; for others a matching
  // checksum is enough.
  if (commandQueue.empty() || commandQueue.front()->context != reinterpret_cast<void*>(1)) return kVerifyGood;

  const std::string& command = commandQueue.front()->text;
  const char* serial = meterData ? meterData->meterTop->serialNumber : "";
  eprintf(0, "DosaltoDriver::OnVerifyRsp rsp check [%s]  [%s]\n", printSafe(reply), serial);
  // A late second answer to the serial-number query. Without a serial number there is nothing
  // to recognise it by.
  if (serial[0] != '\0' && text.find(serial) != std::string_view::npos) {
    // Discarding drops the text but leaves the command waiting at the front of the queue, so its
    // own answer can still arrive.
    eprintf(0, " *** duplicate $serlnum? response\n");
    return kVerifyDiscard;
  }
  int v[3] = {0, 0, 0};
  int count = 0;
  // The numbers are month, day and year, with the year accepted from 10 to 41. Month 12, day 31,
  // year 25 passes; month 13 is discarded, and the command waits for another answer until it times
  // out.
  if (command == "$date?\r\n") {
    parseParams(3, reply, v, &count);
    if (count == 3 && v[0] >= 1 && v[0] <= 12 && v[1] >= 1 && v[1] <= 31 && v[2] >= 10 && v[2] <= 41) {
      return kVerifyGood;
    }
    eprintf(1, "*** Bad Date\n");
    return kVerifyDiscard;
  }
  if (command == "$time?\r\n") {
    parseParams(2, reply, v, &count);
    if (count == 2 && v[0] >= 0 && v[0] <= 23 && v[1] >= 0 && v[1] <= 59) return kVerifyGood;
    eprintf(1, "*** Bad Time\n");
    return kVerifyDiscard;
  }
  return kVerifyGood;
}

void DosaltoDriver::handleReply(const std::string& query, char* reply, bool ok) {
  const Setting* setting = findSetting(query);
  if (setting == nullptr) {
    // A written setting follows its command word: only the word is an event.
    eprintf(1, "DosaltoDriver: no reply handler for [%s]\n",
            printSafe(query.substr(0, query.find_first_of(",\r\n")).c_str()));
    return;
  }
  if (!replyUsable(*this, setting->title, reply, ok)) return;
  // Rows without `fill` are told apart by their text: "$taglang?" has its own branch, and whatever
  // else has no `fill` goes to resultReply. A new row with a null `fill` needs a branch here
  // first.
  if (setting->fill) {
    setting->fill(Reply{*this, reply});
  } else if (query == "$taglang?\r\n") {
    taglangReply(reply);
  } else {
    resultReply(reply);
  }
}

void DosaltoDriver::taglangReply(char* reply) {
  int v[2] = {0, 0};
  int count = 0;
  parseParams(2, reply, v, &count);
  MeterSecond* s = meterData->meterSecond;
  // Each field is replaced only if its number came. The command below uses the stored table
  // number, which may thus be the one from before.
  if (count >= 1) s->tagTable = u16(v[0]);
  if (count >= 2) s->tagLanguage = u8(v[1]);
  char command[48];
  snprintf(command, sizeof command, "$gettags,%d,%d\r\n", s->tagTable, s->tagTable);
  // The lambda captures nothing and works on the driver it is handed. It calls replyUsable itself,
  // because this reply does not pass through handleReply.
  queueFullReadStep(command, [](MeterDriver* driver, char* text, bool good, void*) {
    auto* self = static_cast<DosaltoDriver*>(driver);
    if (replyUsable(*self, "Get Tag Table", text, good)) self->mainTagsReply(text);
  }, nullptr, kQueryTimeoutMs);
  // Queued after the tag table request; its reply goes back through handleReply and the settings
  // table.
  queueFullReadStep("$frststrt?\r\n", [](MeterDriver* driver, char* text, bool good, void*) {
    static_cast<DosaltoDriver*>(driver)->handleReply("$frststrt?\r\n", text, good);
  }, nullptr, kQueryTimeoutMs);
}

void DosaltoDriver::mainTagsReply(char* reply) {
  ResponseLines lines(reply);
  MeterSecond* s = meterData->meterSecond;
  MeterTop* top = meterData->meterTop;
  s->tagTable = u16(lineNumber(lines, 0));
  top->tagCount = 0;
  for (int i = 0; i < kTagLines; ++i) {
    int n = 0, k = 0;
    const char* text = nullptr;
    // The first missing or malformed line ends the table; tags stored before it stay.
    if (!tagLine(lines.getLine(i + 2), i, &n, &k, &text)) return;
    // Tags whose k is not 1 are left out, and n is held to 1..kMeterMaxTags because it selects the
    // slot below.
    if (k != 1 || n < 1 || n > kMeterMaxTags) continue;
    // tagCount is the highest tag number stored, not how many there are. If just T1 and T4 have k
    // = 1, it becomes 4, and slots 2 and 3 keep what they held.
    if (top->tagCount < n) top->tagCount = u16(n);
    MeterTag& tag = meterData->tags[n - 1];
    copyText(tag.text, text, kMeterTextLength);
    tag.tagTable = s->tagTable;
  }
}

void DosaltoDriver::resultTagsReply(char* reply, uint16_t mask) {
  MeterTop* top = meterData->meterTop;
  // Checked before a slot is claimed, so a full collection drops this table and keeps the earlier
  // ones.
  if (top->tagTableCount >= meterData->maxTagTables) {
    eprintf(0, "Overflow of maxTabTableCount\n");
    return;
  }
  MeterTagTable& table = meterData->tagTables[top->tagTableCount++];
  // Clears everything behind the record head, which must be the first member, and leaves the head
  // itself as it is. Tags the reply does not name thus end up with flag 0 and an empty name.
  memset(reinterpret_cast<uint8_t*>(&table) + sizeof(MeterDataRecord), 0, sizeof table - sizeof(MeterDataRecord));
  ResponseLines lines(reply);
  table.tableNumber = u16(lineNumber(lines, 0));
  table.answerValue = u8(lineNumber(lines, 1));
  table.requestMask = mask;
  for (int i = 0; i < kTagLines; ++i) {
    int n = 0, k = 0;
    const char* text = nullptr;
    if (!tagLine(lines.getLine(i + 2), i, &n, &k, &text)) return;
    if (n < 1) continue;
    // Unlike mainTagsReply, this keeps every k as the flag, so tags with k = 0 get their name
    // stored too.
    table.tagFlags[n - 1] = u8(k);
    copyText(table.names[n - 1], text, kMeterTextLength);
    eprintf(0, "%d %d [%s]\n", n, k, table.names[n - 1]);
  }
}

// Turns each line of the result list into a MeterResult, then queues one request per tag table the
// results refer to. Results are appended behind those already counted, while the check for
// duplicates covers this reply alone.
void DosaltoDriver::resultReply(char* reply) {
  MeterTop* top = meterData->meterTop;
  std::set<int> seen;
  std::map<int, uint16_t> tables;  // tag table number -> union of the masks that refer to it
  char* p = reply;
  while (static_cast<int>(top->resultCount) < meterData->maxResults) {
    if (!holdsResultLine(p)) {
      eprintf(0, "\n%d Results read\n", static_cast<int>(top->resultCount));
      for (const auto& entry : tables) {
        int key = entry.first;
        uint16_t mask = entry.second;
        eprintf(0, "Go fetch Smart Tag Table %d (mask 0x%x)\n", key, mask);
        char command[48];
        snprintf(command, sizeof command, "$gettags,%d,%d\r\n", key, key);
        // The mask is captured by value, since `tables` is gone by the time the meter answers.
        queueFullReadStep(command, [mask](MeterDriver* driver, char* text, bool good, void*) {
          auto* self = static_cast<DosaltoDriver*>(driver);
          if (replyUsable(*self, "Get Result Tags", text, good)) self->resultTagsReply(text, mask);
        }, nullptr, kQueryTimeoutMs);
      }
      return;
    }
    int head[8] = {};
    int count = 0;
    char* rest = parseParams(8, p, head, &count);
    char* lineEnd = strchr(p, '\n');
    // The next line is found from the start of this one, not from where parsing stopped, so a line
    // with too many or too few numbers cannot shift the lines after it. Without a final LF this is
    // the end of the text, which ends the loop.
    char* next = lineEnd ? lineEnd + 1 : p + strlen(p);
    if (count < 8) {
      p = next;
      continue;
    }
    // head[1] is the record number. The first line with a number wins; later ones take no slot.
    if (!seen.insert(head[1]).second) {
      eprintf(1, "  Record %d is a duplicate\n", head[1]);
      p = next;
      continue;
    }
    MeterResult& r = meterData->results[top->resultCount++];
    memset(&r, 0, sizeof r);
    // Has to follow the memset, which would wipe the head again.
    setMeterRecordHead(&r.head, kMeterResultRecord);
    // The part that depends on the kind is written by byte offset, from 19 on, behind the common
    // fields. Any change to the layout of MeterResult must be matched in these offsets.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
    auto put16 = [bytes](int offset, int value) {
      // Copied with memcpy, so the offset needs no alignment; the bytes are in the host's order.
      uint16_t v = u16(value);
      memcpy(bytes + offset, &v, sizeof v);
    };
    // Stores up to n numbers as single bytes and moves `rest` on, so successive calls read
    // successive fields. n may not exceed the 8 entries of `v`. Bytes for missing numbers keep the
    // 0 from the memset.
    auto take = [&rest](int n, uint8_t* to) {
      int v[8] = {};
      int got = 0;
      rest = parseParams(n, rest, v, &got);
      for (int i = 0; i < got; ++i) to[i] = u8(v[i]);
    };
    r.kind = u8(head[0]);
    r.recordNumber = u16(head[1]);
    r.month = u8(head[2]);
    r.day = u8(head[3]);
    r.year = u16(head[4]);
    r.hour = u8(head[5]);
    r.minute = u8(head[6]);
    r.dateTimeValid = u8(head[7]);
    switch (head[0]) {
      case kResultKindCalculator:
        take(8, bytes + 19);
        break;
      case kResultKindManualInsulin:
        take(2, bytes + 19);
        break;
      case kResultKindTimedInsulin: {
        // The line's own date is when the dose took effect; the record keeps the other one.
        bytes[19] = r.month, bytes[20] = r.day, bytes[21] = u8(r.year), bytes[22] = r.hour, bytes[23] = r.minute;
        int v[6] = {};
        int got = 0;
        rest = parseParams(6, rest, v, &got);
        // The second date replaces the first only when all five of its parts are there; otherwise
        // the result keeps the date of the line.
        if (got >= 5) r.month = u8(v[0]), r.day = u8(v[1]), r.year = u16(v[2]), r.hour = u8(v[3]), r.minute = u8(v[4]);
        if (got == 6) bytes[24] = u8(v[5]);
        break;
      }
      case kResultKindWeeklyPattern: {
        int v[7] = {};
        int got = 0;
        rest = parseParams(7, rest, v, &got);
        bytes[19] = u8(v[0]);
        put16(20, v[1]);
        // The 16-bit number fills bytes 20 and 21, so the other five go to 22 (i = 2) up to 26 (i
        // = 6).
        for (int i = 2; i < 7; ++i) bytes[20 + i] = u8(v[i]);
        break;
      }
      case kResultKindKetone:
        // Must come before glucoseValue, which needs the flag stored in byte 19 to choose the
        // limit for "HI".
        take(3, bytes + 19);
        put16(22, glucoseValue(rest, bytes[19]));
        break;
      case kResultKindTimeChange:
        take(5, bytes + 19);
        break;
      default: {
        take(5, bytes + 19);
        put16(24, glucoseValue(rest, bytes[19]));
        int v[2] = {};
        int got = 0;
        rest = parseParams(2, rest, v, &got);
        put16(26, v[0]);
        put16(28, v[1]);
        // Bits of results that share a table are joined: masks 0x1 and 0x4 give 0x5 and a single
        // request. The table number is one more than the number in the line, and a mask of 0 asks
        // for no table.
        if (v[0] != 0) tables[v[1] + 1] |= u16(v[0]);
        break;
      }
    }
    p = next;
  }
}
