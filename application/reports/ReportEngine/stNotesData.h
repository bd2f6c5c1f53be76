#pragma once
// The notes (tag texts) of one day of the logbook and daily-statistics reports, in the order they
// were found: the minute of the day of the reading each note belongs to, and its text.
#include <string>

struct stNotesData {
  static constexpr int kMaxNotes = 48;
  int noteCount = 0;
  int noteTime[kMaxNotes] = {};
  std::string noteText[kMaxNotes];
};
