#pragma once
// What a simulated insulin-calculator meter holds, in the meter's own terms (not in the device
// server's records): the "$" command layer answers queries from it and applies set commands to
// it, and scenario files load and save it. Texts are UTF-8 here; the meter sends and takes them
// as Windows-1252 (MeterText.h), and their lengths are counted in characters.
#include <array>
#include <map>
#include <string>
#include <vector>

struct DosaltoIndexed {        // "$carbratio?" style settings: five indexed values and one more
  std::array<int, 5> values{};
  int last = 0;
};

struct DosaltoTargetRanges {   // "$bgtgrng?": five (low, high) pairs and one more value
  std::array<int, 5> low{};
  std::array<int, 5> high{};
  int last = 0;
};

struct DosaltoReminderText {
  int number = 0;              // the language the text is in (a meter language number)
  std::string text;            // at most 20 characters
};

struct DosaltoReminder {
  int type = 0;                // 0: empty slot
  int textIndex = 0;           // 1-12 refers to a reminder text
  int status = 0;
  int hour = 0;
  int minute = 0;
};

struct DosaltoTag {
  int k = 0;                   // in the meter's main table, 1 means the tag is present
  std::string text;            // at most 20 characters
};

struct DosaltoTagTable {
  int info = 0;                // the number on the second line of a "$gettags" reply
  std::array<DosaltoTag, 11> tags{};
};

// One stored record as the meter lists it in "$result?": the common part, then the numbers (or
// HI / LO texts) that follow for its type, kept as the texts the meter sends.
struct DosaltoResult {
  int type = 0;
  int recordNumber = 0;
  int month = 1, day = 1, year = 26;  // two-digit year
  int hour = 0, minute = 0;
  int valid = 1;
  std::vector<std::string> rest;
};

struct DosaltoMeterModel {
  std::string serialNumber = "DOS0000000001";    // at most 13 characters
  std::string softwareVersion = "01.02.03";      // at most 31 characters
  int recoveryFlag = 0;
  int month = 1, day = 1, year = 26, hour = 12, minute = 0;  // the meter's clock
  int clockType = 0;
  std::string firstName, lastName, middleName, patientId;
  std::array<DosaltoReminderText, 12> reminderTexts{};
  std::array<DosaltoReminder, 12> reminders{};
  std::vector<int> reminderOrder;
  int activeTheme = 1;
  std::vector<unsigned char> customTheme;        // the theme image bytes (at most 13328)
  std::array<int, 9> weeklyTrend{};               // status, low, high, month, day, year, h, m, s
  int glucoseUnits = 1;
  std::vector<std::pair<int, int>> languages;    // (language id, status), at most 32
  int language = 0;
  std::array<int, 2> insulinLock{};
  int calculatorActive = 0;
  std::array<int, 2> insulinOnBoard{};          // status, duration
  int foodUnits = 0, servingsDefinition = 0, correctionSetup = 0, doseIncrement = 1;
  std::array<int, 2> insulinLogging{};
  std::array<int, 2> calculatorSetup{};
  DosaltoIndexed carbRatio, servingsRatio, bgDrop, bgTarget;
  DosaltoTargetRanges bgTargetRange;
  std::array<int, 3> mealDoses{};
  int correctionType = 0;
  int notificationSound = 1, buttonSound = 1;
  int tagTable = 1, tagLanguage = 0, tagsEnabled = 1;
  std::vector<int> tagOrder;                     // at most 11
  std::map<int, DosaltoTagTable> tagTables;      // by table number
  int firstStart = 1;
  std::vector<DosaltoResult> results;
};
