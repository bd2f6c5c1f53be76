#pragma once
// The meter data records and their container.
//
// Everything the suite knows about one meter travels as a few fixed-size records: one MeterTop
// (identity, clock, counts), one MeterSecond (patient and settings) and arrays of MeterResult,
// MeterEvent, MeterTag, MeterReminder and MeterTagTable. Each record has the same byte image in
// memory, on the MAL client socket and in a MAL Binary file: packed, little-endian, starting with
// the 6-byte MeterDataRecord head. Text fields are fixed-width, NUL-terminated Windows-1252
// (see malstring.h); a text is cut to the field width minus one. Reserved bytes hold zero.
// Year fields of the records hold the year minus 2000; only malTime has four digits.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "malTime.h"

static_assert(std::endian::native == std::endian::little,
              "the records are stored in the machine's byte order, which must be little-endian");

// Record types (the head's `type`).
enum MeterRecordType : uint16_t {
  kMeterTopRecord = 1,
  kMeterSecondRecord = 2,
  kMeterResultRecord = 3,
  kMeterEventRecord = 4,
  kMeterTagRecord = 5,
  kMeterReminderRecord = 6,
  kMeterTagTableRecord = 7,
};

// Record sizes in bytes, head included.
constexpr uint16_t kMeterTopSize = 288;
constexpr uint16_t kMeterSecondSize = 14240;
constexpr uint16_t kMeterResultSize = 118;
constexpr uint16_t kMeterEventSize = 118;
constexpr uint16_t kMeterTagSize = 34;
constexpr uint16_t kMeterReminderSize = 38;
constexpr uint16_t kMeterTagTableSize = 254;
constexpr uint16_t kMeterRecordVersion = 1;

// Field limits.
constexpr int kMeterSerialNumberLength = 14;
constexpr int kMeterSoftwareVersionLength = 32;
constexpr int kMeterMaxLanguages = 32;
constexpr int kMeterCustomThemeMax = 13328;
constexpr int kMeterMaxTags = 11;
constexpr int kMeterMaxReminders = 12;
constexpr int kMeterTextLength = 21;  // tag, reminder and tag-table name texts

// Capacities of the standard collection (Dosalto driver and every client device slot).
constexpr int kStandardResults = 1024;
constexpr int kStandardEvents = 1024;
constexpr int kStandardReminders = 12;
constexpr int kStandardTags = 11;
constexpr int kStandardTagTables = 1024;

// MeterTop.meterType values.
constexpr uint16_t kMeterTypeDosalto = 1;
constexpr uint16_t kMeterTypeLegacyZentry = 3;
constexpr uint16_t kMeterTypeLegacyVantrel = 4;

// MeterTop.capabilities as the drivers set them (no reader tests single bits).
constexpr uint32_t kMeterCapabilitiesDosalto = 0x0FFF4000;
constexpr uint32_t kMeterCapabilitiesLegacy = 0x00008000;

// MeterTop.changeMask bits.
constexpr uint32_t kTopChangeDateTime = 0x01;   // date and time; from the server: a clock update
constexpr uint32_t kTopChangeClockType = 0x02;  // 12/24-hour display
constexpr uint32_t kTopChangeWithTags = 0x08;   // set along with tag changes; sends nothing itself
constexpr uint32_t kTopChangeRestore = 0x20;    // restore of a whole backup

// MeterSecond.changeMask bits: each selects a group of meter commands of a write.
constexpr uint32_t kSecondChangePatientName = 0x001;
constexpr uint32_t kSecondChangePatientId = 0x002;
constexpr uint32_t kSecondChangeLanguageSounds = 0x004;
constexpr uint32_t kSecondChangeTheme = 0x008;
constexpr uint32_t kSecondChangeInsulinLogging = 0x010;
constexpr uint32_t kSecondChangeReminders = 0x020;  // strings, order and every MeterReminder
constexpr uint32_t kSecondChangeTags = 0x040;       // enabled, order, language, table, every MeterTag
constexpr uint32_t kSecondChangeCalculator = 0x080;
constexpr uint32_t kSecondChangeDoseIncrement = 0x100;
constexpr uint32_t kSecondChangeWeeklyPattern = 0x200;
constexpr uint32_t kSecondChangeFirstStart = 0x400;
constexpr uint32_t kSecondChangeTagLanguageWritten = 0x800;  // set only by the device server

// MeterResult.kind values.
constexpr uint8_t kResultKindTest = 0;
constexpr uint8_t kResultKindCalculator = 1;
constexpr uint8_t kResultKindManualInsulin = 2;
constexpr uint8_t kResultKindTimedInsulin = 3;
constexpr uint8_t kResultKindWeeklyPattern = 4;
constexpr uint8_t kResultKindKetone = 5;
constexpr uint8_t kResultKindTimeChange = 6;

// Stored values of out-of-range readings.
constexpr uint16_t kGlucoseHighValue = 501;  // "HI"
constexpr uint16_t kGlucoseLowValue = 19;    // "LO"
constexpr uint16_t kKetoneHighValue = 145;   // "HI" of a ketone test

#pragma pack(push, 1)

// The head of every record.
struct MeterDataRecord {
  uint16_t size;     // of the whole record, head included
  uint16_t type;     // MeterRecordType
  uint16_t version;  // always 1
};

struct MeterTop {
  MeterDataRecord head;
  char serialNumber[kMeterSerialNumberLength];
  uint8_t hour;
  uint8_t minute;
  uint8_t clockType;  // 12- or 24-hour display
  uint8_t reserved23;
  uint16_t year;  // minus 2000
  uint8_t month;
  uint8_t day;
  uint8_t dateFormat;  // 0 as the Dosalto driver sets it, 1 the legacy drivers
  uint8_t reserved29[3];
  uint32_t resultCount;
  uint32_t eventCount;
  uint16_t tagCount;       // at most 11
  uint16_t reminderCount;  // at most 12
  char softwareVersion[kMeterSoftwareVersionLength];
  uint16_t meterType;
  uint8_t reserved78[2];
  uint32_t capabilities;
  uint32_t changeMask;
  uint8_t legacyFamily;    // 0 for Dosalto meters
  uint8_t recoveryNeeded;  // the meter asks for a software recovery
  uint8_t reserved90[2];
  malTime readTime;  // computer's local time when the driver created the collection
  uint16_t tagTableCount;
  uint8_t reserved102[186];
};

struct MeterSecond {
  MeterDataRecord head;
  char firstName[59];
  char lastName[59];
  char middleName[9];
  char patientId[129];
  uint8_t languageCount;  // at most 32
  uint8_t languageIds[kMeterMaxLanguages];
  uint8_t languageStatus[kMeterMaxLanguages];
  uint8_t language;
  uint8_t activeTheme;
  uint8_t reserved329;
  uint16_t customThemeSize;  // 0 when none; never more than kMeterCustomThemeMax is meaningful
  uint8_t customTheme[kMeterCustomThemeMax];  // BMP file bytes ("BM...")
  uint8_t reserved13660[2];
  uint16_t tagTable;
  uint8_t tagOrder[kMeterMaxTags];  // tag numbers 1-11 in display order, 0 = empty
  uint8_t tagOrderCount;
  uint8_t tagLanguage;
  uint8_t tagsEnabled;
  uint8_t reserved13678[2];
  uint8_t notificationSound;
  uint8_t reminderOrderCount;
  uint8_t reminderOrder[kMeterMaxReminders];
  uint8_t reminderStringLanguage[kMeterMaxReminders];
  char reminderStrings[kMeterMaxReminders][kMeterTextLength];  // string index 1 is the first
  uint8_t weeklyTrendStatus;
  uint8_t weeklyTrendHour;
  uint8_t weeklyTrendMinute;
  uint8_t weeklyTrendSecond;
  uint16_t weeklyTrendYear;
  uint8_t weeklyTrendMonth;
  uint8_t weeklyTrendDay;
  uint8_t weeklyTrendHigh;
  uint8_t weeklyTrendLow;
  uint8_t foodUnits;
  uint8_t carbRatioByTime;
  uint8_t carbRatios[5];  // indexed by time-of-day number
  uint8_t servingRatioByTime;
  uint8_t servingRatios[5];
  uint8_t servingDefinition;
  uint8_t correctionSetup;
  uint8_t mealDoses[3];
  uint8_t doseIncrement;
  uint8_t calculatorLock;
  uint8_t calculatorIcon;
  uint8_t calculatorSetup;
  uint8_t calculatorSetupStatus;
  uint8_t calculatorActive;
  uint8_t insulinOnBoard;
  uint8_t insulinDuration;
  uint8_t correctionType;
  uint8_t glucoseUnits;
  uint8_t reserved13996;
  uint8_t glucoseDropByTime;
  uint8_t glucoseDrops[5];
  uint8_t targetByTime;
  uint8_t targets[5];
  uint8_t targetRangeByTime;
  uint8_t targetRangeLow[5];
  uint8_t targetRangeHigh[5];
  uint8_t firstStartDone;
  uint8_t buttonSound;
  uint8_t insulinLogging;
  uint8_t longActingLogging;
  uint8_t reserved14024[8];
  uint32_t changeMask;
  uint32_t changeMask2;  // no bits assigned; non-zero counts as a change
  uint8_t reserved14040[200];
};

// Kind-specific part of a result (bytes 19-29), one view per kind.
struct MeterResultTest {  // kind 0
  uint8_t ketoneFlag;     // 0 glucose test, non-zero ketone test
  uint8_t temperature;    // in or out of range
  uint8_t battery;
  uint8_t mealMarker;
  uint8_t controlSolution;
  uint16_t value;     // glucose mg/dL, or the ketone value with ketoneFlag
  uint16_t tagMask;   // bit n-1: tag n of the tag table is attached
  uint16_t tagTable;  // tag table the mask refers to
};
struct MeterResultCalculator {  // kind 1, stored as the meter sends it
  uint8_t insulinStyle;
  uint8_t insulinStyleData;
  int8_t correctionAmount;
  int8_t overrideAmount;
  uint8_t insulinResult;
  uint8_t mealInsulin;
  uint8_t insulinOnBoard;
  uint8_t calculatorValue;
};
struct MeterResultManualInsulin {  // kind 2
  uint8_t actingType;              // 1 basal, otherwise bolus
  uint8_t insulinAmount;
};
struct MeterResultTimedInsulin {  // kind 3: the record's own time is the one the line ended with
  uint8_t effectiveMonth;
  uint8_t effectiveDay;
  uint8_t effectiveYear;  // low byte
  uint8_t effectiveHour;
  uint8_t effectiveMinute;
  uint8_t insulinUnits;
};
struct MeterResultWeeklyPattern {  // kind 4
  uint8_t messageData;
  uint16_t recordCount;
  uint8_t rangeLow;
  uint8_t rangeHigh;
  uint8_t testResult;
  uint8_t testLow;
  uint8_t testHigh;
};
struct MeterResultKetone {  // kind 5
  uint8_t ketoneFlag;
  uint8_t temperature;
  uint8_t battery;
  uint16_t value;
};
struct MeterResultTimeChange {  // kind 6: the meter clock before it was set
  uint8_t month;
  uint8_t day;
  uint8_t year;
  uint8_t hour;
  uint8_t minute;
};

// A result or an event (one layout, the head's type tells them apart).
struct MeterResult {
  MeterDataRecord head;
  uint16_t recordNumber;  // unique within one read
  uint8_t kind;           // kResultKind...
  uint8_t reserved9;
  uint8_t hour;
  uint8_t minute;
  uint16_t year;  // minus 2000
  uint8_t month;
  uint8_t day;
  uint8_t reserved16[2];
  uint8_t dateTimeValid;
  union {
    uint8_t bytes[11];
    MeterResultTest test;
    MeterResultCalculator calculator;
    MeterResultManualInsulin manualInsulin;
    MeterResultTimedInsulin timedInsulin;
    MeterResultWeeklyPattern weeklyPattern;
    MeterResultKetone ketone;
    MeterResultTimeChange timeChange;
  } data;
  uint8_t reserved30[88];
};

// No driver produces events; they travel like results and the application ignores them.
struct MeterEvent : MeterResult {};

// One smart tag of the current tag table; tag n (1-11) is element n-1 of the tag array.
struct MeterTag {
  MeterDataRecord head;
  uint16_t tagTable;
  uint8_t reserved8;
  uint8_t changed;      // non-zero when the application changed this tag
  uint16_t reserved10;  // shown by the file dump ("No")
  char text[kMeterTextLength];
  uint8_t reserved33;
};

struct MeterReminder {
  MeterDataRecord head;
  uint8_t reserved6;  // shown by the file dump ("Order")
  uint8_t reminderType;
  uint16_t stringIndex;  // 1-12 into MeterSecond.reminderStrings; 0 = none
  uint8_t status;
  uint8_t hour;
  uint8_t minute;
  uint8_t stringLanguage;
  uint8_t reserved14[2];
  uint8_t changed;  // non-zero when the application changed this reminder
  char text[kMeterTextLength];
};

// A tag table that results refer to.
struct MeterTagTable {
  MeterDataRecord head;
  uint16_t tableNumber;
  uint16_t requestMask;  // the result tag mask the table was fetched for
  uint8_t answerValue;
  uint8_t tagFlags[kMeterMaxTags];
  char names[kMeterMaxTags][kMeterTextLength];
  uint8_t reserved253;
};

#pragma pack(pop)

static_assert(sizeof(MeterDataRecord) == 6);
static_assert(offsetof(MeterDataRecord, type) == 2 && offsetof(MeterDataRecord, version) == 4);

static_assert(sizeof(MeterTop) == kMeterTopSize);
static_assert(offsetof(MeterTop, serialNumber) == 6);
static_assert(offsetof(MeterTop, hour) == 20);
static_assert(offsetof(MeterTop, minute) == 21);
static_assert(offsetof(MeterTop, clockType) == 22);
static_assert(offsetof(MeterTop, year) == 24);
static_assert(offsetof(MeterTop, month) == 26);
static_assert(offsetof(MeterTop, day) == 27);
static_assert(offsetof(MeterTop, dateFormat) == 28);
static_assert(offsetof(MeterTop, resultCount) == 32);
static_assert(offsetof(MeterTop, eventCount) == 36);
static_assert(offsetof(MeterTop, tagCount) == 40);
static_assert(offsetof(MeterTop, reminderCount) == 42);
static_assert(offsetof(MeterTop, softwareVersion) == 44);
static_assert(offsetof(MeterTop, meterType) == 76);
static_assert(offsetof(MeterTop, capabilities) == 80);
static_assert(offsetof(MeterTop, changeMask) == 84);
static_assert(offsetof(MeterTop, legacyFamily) == 88);
static_assert(offsetof(MeterTop, recoveryNeeded) == 89);
static_assert(offsetof(MeterTop, readTime) == 92);
static_assert(offsetof(MeterTop, tagTableCount) == 100);
static_assert(offsetof(MeterTop, reserved102) == 102);

static_assert(sizeof(MeterSecond) == kMeterSecondSize);
static_assert(offsetof(MeterSecond, firstName) == 6);
static_assert(offsetof(MeterSecond, lastName) == 65);
static_assert(offsetof(MeterSecond, middleName) == 124);
static_assert(offsetof(MeterSecond, patientId) == 133);
static_assert(offsetof(MeterSecond, languageCount) == 262);
static_assert(offsetof(MeterSecond, languageIds) == 263);
static_assert(offsetof(MeterSecond, languageStatus) == 295);
static_assert(offsetof(MeterSecond, language) == 327);
static_assert(offsetof(MeterSecond, activeTheme) == 328);
static_assert(offsetof(MeterSecond, customThemeSize) == 330);
static_assert(offsetof(MeterSecond, customTheme) == 332);
static_assert(offsetof(MeterSecond, tagTable) == 13662);
static_assert(offsetof(MeterSecond, tagOrder) == 13664);
static_assert(offsetof(MeterSecond, tagOrderCount) == 13675);
static_assert(offsetof(MeterSecond, tagLanguage) == 13676);
static_assert(offsetof(MeterSecond, tagsEnabled) == 13677);
static_assert(offsetof(MeterSecond, notificationSound) == 13680);
static_assert(offsetof(MeterSecond, reminderOrderCount) == 13681);
static_assert(offsetof(MeterSecond, reminderOrder) == 13682);
static_assert(offsetof(MeterSecond, reminderStringLanguage) == 13694);
static_assert(offsetof(MeterSecond, reminderStrings) == 13706);
static_assert(offsetof(MeterSecond, weeklyTrendStatus) == 13958);
static_assert(offsetof(MeterSecond, weeklyTrendHour) == 13959);
static_assert(offsetof(MeterSecond, weeklyTrendMinute) == 13960);
static_assert(offsetof(MeterSecond, weeklyTrendSecond) == 13961);
static_assert(offsetof(MeterSecond, weeklyTrendYear) == 13962);
static_assert(offsetof(MeterSecond, weeklyTrendMonth) == 13964);
static_assert(offsetof(MeterSecond, weeklyTrendDay) == 13965);
static_assert(offsetof(MeterSecond, weeklyTrendHigh) == 13966);
static_assert(offsetof(MeterSecond, weeklyTrendLow) == 13967);
static_assert(offsetof(MeterSecond, foodUnits) == 13968);
static_assert(offsetof(MeterSecond, carbRatioByTime) == 13969);
static_assert(offsetof(MeterSecond, carbRatios) == 13970);
static_assert(offsetof(MeterSecond, servingRatioByTime) == 13975);
static_assert(offsetof(MeterSecond, servingRatios) == 13976);
static_assert(offsetof(MeterSecond, servingDefinition) == 13981);
static_assert(offsetof(MeterSecond, correctionSetup) == 13982);
static_assert(offsetof(MeterSecond, mealDoses) == 13983);
static_assert(offsetof(MeterSecond, doseIncrement) == 13986);
static_assert(offsetof(MeterSecond, calculatorLock) == 13987);
static_assert(offsetof(MeterSecond, calculatorIcon) == 13988);
static_assert(offsetof(MeterSecond, calculatorSetup) == 13989);
static_assert(offsetof(MeterSecond, calculatorSetupStatus) == 13990);
static_assert(offsetof(MeterSecond, calculatorActive) == 13991);
static_assert(offsetof(MeterSecond, insulinOnBoard) == 13992);
static_assert(offsetof(MeterSecond, insulinDuration) == 13993);
static_assert(offsetof(MeterSecond, correctionType) == 13994);
static_assert(offsetof(MeterSecond, glucoseUnits) == 13995);
static_assert(offsetof(MeterSecond, glucoseDropByTime) == 13997);
static_assert(offsetof(MeterSecond, glucoseDrops) == 13998);
static_assert(offsetof(MeterSecond, targetByTime) == 14003);
static_assert(offsetof(MeterSecond, targets) == 14004);
static_assert(offsetof(MeterSecond, targetRangeByTime) == 14009);
static_assert(offsetof(MeterSecond, targetRangeLow) == 14010);
static_assert(offsetof(MeterSecond, targetRangeHigh) == 14015);
static_assert(offsetof(MeterSecond, firstStartDone) == 14020);
static_assert(offsetof(MeterSecond, buttonSound) == 14021);
static_assert(offsetof(MeterSecond, insulinLogging) == 14022);
static_assert(offsetof(MeterSecond, longActingLogging) == 14023);
static_assert(offsetof(MeterSecond, changeMask) == 14032);
static_assert(offsetof(MeterSecond, changeMask2) == 14036);
static_assert(offsetof(MeterSecond, reserved14040) == 14040);

static_assert(sizeof(MeterResult) == kMeterResultSize);
static_assert(sizeof(MeterEvent) == kMeterEventSize);
static_assert(offsetof(MeterResult, recordNumber) == 6);
static_assert(offsetof(MeterResult, kind) == 8);
static_assert(offsetof(MeterResult, hour) == 10);
static_assert(offsetof(MeterResult, minute) == 11);
static_assert(offsetof(MeterResult, year) == 12);
static_assert(offsetof(MeterResult, month) == 14);
static_assert(offsetof(MeterResult, day) == 15);
static_assert(offsetof(MeterResult, dateTimeValid) == 18);
static_assert(offsetof(MeterResult, data) == 19);
static_assert(offsetof(MeterResult, reserved30) == 30);
static_assert(offsetof(MeterResultTest, value) == 24 - 19);
static_assert(offsetof(MeterResultTest, tagMask) == 26 - 19);
static_assert(offsetof(MeterResultTest, tagTable) == 28 - 19);
static_assert(offsetof(MeterResultCalculator, calculatorValue) == 26 - 19);
static_assert(offsetof(MeterResultTimedInsulin, insulinUnits) == 24 - 19);
static_assert(offsetof(MeterResultWeeklyPattern, recordCount) == 20 - 19);
static_assert(offsetof(MeterResultWeeklyPattern, rangeLow) == 22 - 19);
static_assert(offsetof(MeterResultWeeklyPattern, testHigh) == 26 - 19);
static_assert(offsetof(MeterResultKetone, value) == 22 - 19);
static_assert(offsetof(MeterResultTimeChange, minute) == 23 - 19);

static_assert(sizeof(MeterTag) == kMeterTagSize);
static_assert(offsetof(MeterTag, tagTable) == 6);
static_assert(offsetof(MeterTag, changed) == 9);
static_assert(offsetof(MeterTag, reserved10) == 10);
static_assert(offsetof(MeterTag, text) == 12);

static_assert(sizeof(MeterReminder) == kMeterReminderSize);
static_assert(offsetof(MeterReminder, reserved6) == 6);
static_assert(offsetof(MeterReminder, reminderType) == 7);
static_assert(offsetof(MeterReminder, stringIndex) == 8);
static_assert(offsetof(MeterReminder, status) == 10);
static_assert(offsetof(MeterReminder, hour) == 11);
static_assert(offsetof(MeterReminder, minute) == 12);
static_assert(offsetof(MeterReminder, stringLanguage) == 13);
static_assert(offsetof(MeterReminder, changed) == 16);
static_assert(offsetof(MeterReminder, text) == 17);

static_assert(sizeof(MeterTagTable) == kMeterTagTableSize);
static_assert(offsetof(MeterTagTable, tableNumber) == 6);
static_assert(offsetof(MeterTagTable, requestMask) == 8);
static_assert(offsetof(MeterTagTable, answerValue) == 10);
static_assert(offsetof(MeterTagTable, tagFlags) == 11);
static_assert(offsetof(MeterTagTable, names) == 22);

// All records of one meter in one block of memory: this header, the MeterTop, the MeterSecond
// when there is one, then the result, event, tag, reminder and tag-table arrays in that order,
// each element a full, pre-headed record. The counts of held records live in the MeterTop, never
// here; walk an array with meterRecordsHeld(), which never passes the capacity.
struct MeterCollection {
  MeterTop* meterTop;
  MeterSecond* meterSecond;  // null when the collection has none
  int32_t maxResults;
  int32_t maxEvents;
  int32_t maxTags;
  int32_t maxReminders;
  int32_t maxTagTables;
  MeterResult* results;  // each array pointer is null for a capacity of 0
  MeterEvent* events;
  MeterTag* tags;
  MeterReminder* reminders;
  MeterTagTable* tagTables;
};

// A new zeroed collection with every record head written and all counts 0, or null (logged
// "MalAlloc error MeterCollection") when memory runs out or a capacity is negative. Note the
// argument order: reminders come before tags. Free it with freeMeterCollection.
MeterCollection* allocMeterCollection(int32_t hasSecond, int32_t results, int32_t events,
                                      int32_t reminders, int32_t tags, int32_t tagTables);

// As allocMeterCollection, but only the header and the record heads are written: the rest of
// each record is left unset, for a reader that writes every record of the capacities it asks for
// (so a large collection is not zeroed only to be overwritten).
MeterCollection* allocMeterCollectionToFill(int32_t hasSecond, int32_t results, int32_t events,
                                            int32_t reminders, int32_t tags, int32_t tagTables);

// Frees a collection made by allocMeterCollection (or by the MAL Binary reader); null is fine.
void freeMeterCollection(MeterCollection* collection);

// Bytes allocMeterCollection uses for these capacities (header included).
size_t meterCollectionSize(int32_t hasSecond, int32_t results, int32_t events, int32_t reminders,
                           int32_t tags, int32_t tagTables);

// Copies one record's body (everything after the head): both must be non-null, of the same type
// and have a head size of at least 6; (the smaller of the two sizes) - 6 bytes are copied and the
// destination's head is never changed. The source must really hold the size its head claims.
// Returns 0, -3 when the source is null, -4 when the destination is null, the types differ or a
// head size is below 6.
int copyMeterData(MeterDataRecord* destination, const MeterDataRecord* source);

// The size a record of `type` has (288, 14240, ...), or 0 for an unknown type.
uint16_t meterRecordSize(uint16_t type);

// Writes a record head (size of the type, type, version 1).
void setMeterRecordHead(MeterDataRecord* record, uint16_t type);

// The number of records of an array type (3-7) that may be read from the collection: the count
// in its MeterTop, never more than the array's capacity; 0 for other types or no MeterTop.
int32_t meterRecordsHeld(const MeterCollection* collection, uint16_t type);

// The capacity of the array of `type` (3-7), 0 for other types.
int32_t meterRecordCapacity(const MeterCollection* collection, uint16_t type);

// The element `index` of the array of `type` (3-7) as its head, or null when the index is not
// below the capacity.
MeterDataRecord* meterRecordAt(MeterCollection* collection, uint16_t type, int32_t index);
const MeterDataRecord* meterRecordAt(const MeterCollection* collection, uint16_t type,
                                     int32_t index);

// Appends a copy of `record` (copyMeterData) to the array of its type at the count held in the
// MeterTop and increments that count. Returns 0, -3 when the record is null, -4 when the
// collection has no MeterTop, the type has no array or copyMeterData refuses the record, -6 when
// the array is full (the record is dropped).
int appendMeterRecord(MeterCollection* collection, const MeterDataRecord* record);
