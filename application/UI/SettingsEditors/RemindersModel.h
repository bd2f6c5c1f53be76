#pragma once
// The reminders the reminders editor works on, apart from the screen: up to twelve reminders (kind,
// text slot, on/off, time), the nine custom text slots beside the three texts the meter knows
// itself, the texts the lists offer, and what a save hands the meter.
//
// A custom text on the meter that no reminder uses is neither offered nor kept: loading leaves
// its slot free, and a save clears every slot no reminder uses then and leaves it out of the text
// order. A reminder marked for deletion stays until the save.
#include <array>
#include <string>
#include <vector>

struct stDeviceObject;

struct ReminderRow {
  int kind = 0;      // position in the kind list: 0 and 1 times of day, 2 the timer
  int slot = 11;     // text slot 0-11 (0-8 custom, 9-11 built in); -1 a text index the meter gave badly
  int status = 1;    // 1 on, 0 off
  int hour = 0, minute = 0;
  bool marked = false;  // marked for deletion
};

class RemindersModel {
 public:
  static constexpr int kMaxReminders = 12;  // the meter's capacity
  static constexpr int kCustomSlots = 9;
  static constexpr int kTextSlots = 12;
  static constexpr int kKinds = 3;
  static constexpr int kTimerKind = 2;
  static constexpr int kMaxTextLength = 20;

  // `builtIn`: the texts shown for the three texts the meter knows itself (indexes 10-12).
  explicit RemindersModel(std::array<std::string, 3> builtIn);

  // Takes the reminders and texts of the device data; counts and codes out of range are bounded.
  void load(const stDeviceObject& d);
  // Removes the rows marked for deletion and frees the texts no reminder uses any more, then
  // writes reminders, texts and text order into `d` with every text slot in language
  // `meterLanguage`.
  void store(stDeviceObject& d, int meterLanguage);

  const std::vector<ReminderRow>& rows() const { return rows_; }
  int size() const { return static_cast<int>(rows_.size()); }
  bool canAdd() const { return size() < kMaxReminders; }
  std::string slotText(int slot) const;
  // The texts every text list offers: the custom texts, then the three built-in ones.
  std::vector<std::string> offeredTexts() const;
  // The entry of offeredTexts a row shows; the last built-in text when its own is not offered.
  int offeredIndexOfRow(int row) const;
  // True when a new custom text can find no slot.
  bool customFull() const;

  void setStatus(int row, int status);
  void setKind(int row, int kind);
  void setTime(int row, int hour, int minute);
  // The row takes the text at `offeredIndex`; false when there is none.
  bool setText(int row, int offeredIndex);
  // The row takes a typed text: the slot that holds it already, else a free one (offered at
  // `offeredPosition` among the custom texts, -1 after them). False for a blank text or when no
  // slot can take it; the row then keeps its text.
  bool setTypedText(int row, const std::string& text, int offeredPosition);
  void setMarked(int row, bool marked);
  // Swaps the row with the nearest row in direction `delta` (-1 up, +1 down) that is not
  // marked; false when there is none.
  bool move(int row, int delta);
  // Appends a reminder with the text at `offeredIndex`, or with a typed text when `typed` is not
  // empty; false (nothing added) when the list is full or the text finds no slot.
  bool add(ReminderRow row, int offeredIndex, const std::string& typed = "");

  // A text of only blanks (or nothing) is no text.
  static bool isBlank(const std::string& text);

 private:
  bool usedByRow(int slot) const;
  // The slot for a typed text: one holding it, an empty one, then one whose text no reminder
  // uses any more since loading; -1 none.
  int slotForText(const std::string& text, int offeredPosition);
  void freeSlotIfUnused(int slot);
  bool validRow(int row) const { return row >= 0 && row < size(); }

  std::array<std::string, 3> builtIn_;
  std::array<std::string, kCustomSlots> custom_{};
  std::vector<int> offeredCustom_;  // custom slots in the order the lists offer them
  std::vector<ReminderRow> rows_;
};
