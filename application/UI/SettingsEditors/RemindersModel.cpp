/*
 * Holds an editable copy of the reminders between load, which reads them from the device data, and
 * store, which writes them back. Rows refer to texts by slot number while callers pick them by
 * position in the offered list, and offeredCustom_ translates between the two. A custom slot holds
 * text exactly while offeredCustom_ lists it, so code that changes one must change the other. Rows
 * marked for deletion still take up capacity and keep their text slots in use until store drops
 * them.
 */
#include "RemindersModel.h"

#include <algorithm>
#include <cstring>

#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace {
// Also the offset between a built-in slot and its place in builtIn_: slot 10 is builtIn_[1].
constexpr int kBuiltInSlot = RemindersModel::kCustomSlots;  // slots 9-11
}  // namespace

RemindersModel::RemindersModel(std::array<std::string, 3> builtIn) : builtIn_(std::move(builtIn)) {}

bool RemindersModel::isBlank(const std::string& text) { return GlobalVariableClass::IsStringDataEmpty(text); }

// The rows must be read before the texts, because usedByRow decides from them which custom texts
// are kept.
void RemindersModel::load(const stDeviceObject& d) {
  rows_.clear();
  offeredCustom_.clear();
  const int count = std::clamp<int>(d.nReminderCount$getrmndr, 0, kMaxReminders);
  for (int j = 0; j < count; ++j) {
    ReminderRow r;
    const int index = d.nReminderStringIndex_$rmndr[j];
    // The device counts texts from 1 and the model from 0, so index 10 becomes slot 9, the first
    // built-in text.
    r.slot = index >= 1 && index <= kTextSlots ? index - 1 : -1;
    const int kind = d.nReminderType_$rmndr[j];
    r.kind = kind >= 1 && kind <= kKinds ? kind - 1 : 0;
    r.status = d.nStatusOfReminder_$rmndr[j] != 0 ? 1 : 0;
    r.hour = std::clamp<int>(d.nHH_$rmndr[j], 0, 23);
    r.minute = std::clamp<int>(d.nMM_$rmndr[j], 0, 59);
    rows_.push_back(r);
  }
  for (int s = 0; s < kCustomSlots; ++s) {
    std::string text = GlobalVariableClass::convertCharToString(d.sz_str_$rmndrstr[s], stDeviceObject::kNoteSize);
    custom_[s] = isBlank(text) || !usedByRow(s) ? std::string() : text;
    if (!custom_[s].empty()) offeredCustom_.push_back(s);
  }
}

// Gives an empty string for slot -1 and for a custom slot without text.
std::string RemindersModel::slotText(int slot) const {
  if (slot >= 0 && slot < kCustomSlots) return custom_[slot];
  if (slot >= kBuiltInSlot && slot < kTextSlots) return builtIn_[slot - kBuiltInSlot];
  return {};
}

std::vector<std::string> RemindersModel::offeredTexts() const {
  std::vector<std::string> texts;
  for (int s : offeredCustom_) texts.push_back(custom_[s]);
  texts.insert(texts.end(), builtIn_.begin(), builtIn_.end());
  return texts;
}

int RemindersModel::offeredIndexOfRow(int row) const {
  const int slot = validRow(row) ? rows_[row].slot : -1;
  // Position of the last built-in text: with two custom texts the list has entries 0 to 4, and
  // this is 4.
  const int last = static_cast<int>(offeredCustom_.size()) + 2;
  if (slot >= kBuiltInSlot && slot < kTextSlots) return static_cast<int>(offeredCustom_.size()) + slot - kBuiltInSlot;
  const auto found = std::find(offeredCustom_.begin(), offeredCustom_.end(), slot);
  return found == offeredCustom_.end() ? last : static_cast<int>(found - offeredCustom_.begin());
}

bool RemindersModel::usedByRow(int slot) const {
  return std::any_of(rows_.begin(), rows_.end(), [slot](const ReminderRow& r) { return r.slot == slot; });
}

// A slot counts as available under the same two conditions by which slotForText takes one: it is
// empty, or no row uses its text.
bool RemindersModel::customFull() const {
  for (int s = 0; s < kCustomSlots; ++s) {
    if (custom_[s].empty() || !usedByRow(s)) return false;
  }
  return true;
}

void RemindersModel::setStatus(int row, int status) {
  if (validRow(row)) rows_[row].status = status != 0 ? 1 : 0;
}

void RemindersModel::setKind(int row, int kind) {
  if (validRow(row) && kind >= 0 && kind < kKinds) rows_[row].kind = kind;
}

void RemindersModel::setTime(int row, int hour, int minute) {
  if (!validRow(row)) return;
  rows_[row].hour = std::clamp(hour, 0, 23);
  rows_[row].minute = std::clamp(minute, 0, 59);
}

bool RemindersModel::setText(int row, int offeredIndex) {
  const int customs = static_cast<int>(offeredCustom_.size());
  if (!validRow(row) || offeredIndex < 0 || offeredIndex >= customs + 3) return false;
  // With two custom texts, entry 3 gives 9 + 3 - 2 = slot 10, the second built-in text.
  rows_[row].slot = offeredIndex < customs ? offeredCustom_[offeredIndex] : kBuiltInSlot + offeredIndex - customs;
  return true;
}

// The text must not be blank, since an empty one would match the first empty slot; setTypedText
// checks this beforehand. A typed copy of a built-in text takes the built-in slot and uses up no
// custom one.
int RemindersModel::slotForText(const std::string& text, int offeredPosition) {
  for (int s = 0; s < kTextSlots; ++s) {
    if (slotText(s) == text) return s;
  }
  int slot = -1;
  for (int s = 0; s < kCustomSlots && slot < 0; ++s) {
    if (custom_[s].empty()) slot = s;
  }
  // A text no reminder uses gives its slot up only when no slot is empty.
  for (int s = 0; s < kCustomSlots && slot < 0; ++s) {
    if (!usedByRow(s)) slot = s;
  }
  if (slot < 0) return -1;
  // A slot taken over from an unused text is still listed, and without this it would be offered
  // twice. The position below is therefore checked against the shortened list.
  std::erase(offeredCustom_, slot);
  custom_[slot] = text;
  const int customs = static_cast<int>(offeredCustom_.size());
  const int at = offeredPosition < 0 || offeredPosition > customs ? customs : offeredPosition;
  offeredCustom_.insert(offeredCustom_.begin() + at, slot);
  return slot;
}

bool RemindersModel::setTypedText(int row, const std::string& text, int offeredPosition) {
  if (!validRow(row) || isBlank(text)) return false;
  const int slot = slotForText(text, offeredPosition);
  if (slot >= 0) rows_[row].slot = slot;
  return slot >= 0;
}

// The row's text stays in use while it is marked, so unmarking restores the reminder with its
// text.
void RemindersModel::setMarked(int row, bool marked) {
  if (validRow(row)) rows_[row].marked = marked;
}

bool RemindersModel::move(int row, int delta) {
  // A delta of 0 would keep the loop on the same row, endlessly if that row is marked.
  if (!validRow(row) || delta == 0) return false;
  for (int other = row + delta; validRow(other); other += delta) {
    if (rows_[other].marked) continue;
    // Marked rows in between stay where they are: moving A down in A, B (marked), C gives C, B, A.
    std::swap(rows_[row], rows_[other]);
    return true;
  }
  return false;
}

bool RemindersModel::add(ReminderRow row, int offeredIndex, const std::string& typed) {
  if (!canAdd()) return false;
  row.marked = false;
  // The row goes in first because setText and setTypedText work on a row of the list; it is taken
  // out again if they refuse the text.
  rows_.push_back(row);
  const int added = size() - 1;
  const bool taken = typed.empty() ? setText(added, offeredIndex) : setTypedText(added, typed, -1);
  if (!taken) rows_.pop_back();
  return taken;
}

// Built-in slots are refused here, so they can never be cleared.
void RemindersModel::freeSlotIfUnused(int slot) {
  if (slot < 0 || slot >= kCustomSlots || usedByRow(slot)) return;
  custom_[slot].clear();
  std::erase(offeredCustom_, slot);
}

void RemindersModel::store(stDeviceObject& d, int meterLanguage) {
  // Marked rows must go before the slots are freed, or their texts would still count as used. This
  // changes the model as well as the device data.
  std::erase_if(rows_, [](const ReminderRow& r) { return r.marked; });
  // A text left to no reminder, by a deletion or a row that took another text, goes now: its
  // slot is written empty and the text order no longer lists it.
  for (int s = 0; s < kCustomSlots; ++s) freeSlotIfUnused(s);
  const int n = size();
  d.nReminderCount$getrmndr = n;
  std::fill(std::begin(d.nLanguageID_$rmndrstr), std::end(d.nLanguageID_$rmndrstr), meterLanguage);
  // Only slots in use are written below, so this is what removes the old text of a freed slot.
  std::memset(d.sz_str_$rmndrstr, 0, sizeof d.sz_str_$rmndrstr);
  // The count is that of reminders with a custom text, as the meter link scans it, bounded by
  // the meter's twelve text slots.
  int withCustomText = 0;
  for (const ReminderRow& r : rows_) {
    if (r.slot < 0 || r.slot >= kCustomSlots || custom_[r.slot].empty()) continue;
    GlobalVariableClass::storeMeterText(d.sz_str_$rmndrstr[r.slot], stDeviceObject::kNoteSize, custom_[r.slot]);
    // Tests what was actually written, so a text that ends up empty in the device data is not
    // counted.
    if (d.sz_str_$rmndrstr[r.slot][0] != '\0') ++withCustomText;
  }
  // Two reminders sharing one custom text count twice, giving 5; twelve with custom texts would
  // give 15 and are held to 12.
  d.nReminderStrCount = std::min(3 + withCustomText, kTextSlots);
  d.inputVal_$rmndr = 0;
  // Runs over the full capacity so that entries past the last reminder are zeroed and removed
  // reminders leave nothing behind.
  for (int k = 0; k < kMaxReminders; ++k) {
    const bool held = k < n;
    const ReminderRow r = held ? rows_[k] : ReminderRow{};
    d.nReminderType_$rmndr[k] = held ? r.kind + 1 : 0;
    // A text index the meter gave badly is saved as the text the screen showed.
    d.nReminderStringIndex_$rmndr[k] = held ? (r.slot >= 0 && r.slot < kTextSlots ? r.slot + 1 : kTextSlots) : 0;
    d.nStatusOfReminder_$rmndr[k] = held ? r.status : 0;
    d.nHH_$rmndr[k] = held ? r.hour : 0;
    d.nMM_$rmndr[k] = held ? r.minute : 0;
  }
  int order = 0;
  std::fill(std::begin(d.nReminderStringOrder_$rmdstrorder), std::end(d.nReminderStringOrder_$rmdstrorder), 0);
  // Offered custom slots 4 and 0 give the order 5, 1, 10, 11, 12 and a count of 5. Each slot is
  // listed once, so there are at most twelve entries.
  for (int s : offeredCustom_) d.nReminderStringOrder_$rmdstrorder[order++] = s + 1;
  for (int s = kBuiltInSlot; s < kTextSlots; ++s) d.nReminderStringOrder_$rmdstrorder[order++] = s + 1;
  d.nReminderStringOrderCount_$rmdstrorder = order;
}
