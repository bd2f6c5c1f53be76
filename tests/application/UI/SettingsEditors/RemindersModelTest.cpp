// The reminders editor's working lists apart from the screen: what loading makes of the device
// data (bad counts and codes included), the row operations, and what a save hands the meter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RemindersModel.h"
#include "stDeviceObject.h"

namespace {

// Feeds RemindersModel hand-built meter data and checks its rows, the texts it offers and what a
// save writes. The usual path is device() to fill an stDeviceObject, loaded() to build a model
// over these built-in texts and load it, some row edits, then store() into a second object that is
// compared. Text numbers depend on the side: device data counts from 1, with 1 to 9 custom and 10
// to 12 built-in, while a row's slot counts from 0, so device index 10 is slot 9. A position in
// offeredTexts() is a third numbering, since unused slots are left out of it.
const std::array<std::string, 3> kBuiltIn{"Take medicine", "Check glucose", "Eat something"};

// Raw meter values that nothing here checks, so a test can ask for hour 30 or text index 13.
struct Held {
  int type, index, status, hour, minute;
};

// Device data holding `reminders` and the custom texts `texts` (slot 1 first).
std::unique_ptr<stDeviceObject> device(const std::vector<Held>& reminders, const std::vector<std::string>& texts) {
  auto d = std::make_unique<stDeviceObject>();
  d->nReminderCount$getrmndr = static_cast<int>(reminders.size());
  for (size_t i = 0; i < reminders.size() && i < 12; ++i) {
    d->nReminderType_$rmndr[i] = reminders[i].type;
    d->nReminderStringIndex_$rmndr[i] = reminders[i].index;
    d->nStatusOfReminder_$rmndr[i] = reminders[i].status;
    d->nHH_$rmndr[i] = reminders[i].hour;
    d->nMM_$rmndr[i] = reminders[i].minute;
  }
  // Keep test texts shorter than kNoteSize - 1 bytes: a longer one is cut there, and strncpy then
  // adds no terminator of its own.
  for (size_t s = 0; s < texts.size(); ++s) std::strncpy(d->sz_str_$rmndrstr[s], texts[s].c_str(), stDeviceObject::kNoteSize - 1);
  return d;
}

// The braces hold two pointers, which cannot be ints, so they pick the vector's range constructor:
// a count of 4 copies the first four entries.
std::vector<int> order(const stDeviceObject& d) {
  return {d.nReminderStringOrder_$rmdstrorder, d.nReminderStringOrder_$rmdstrorder + d.nReminderStringOrderCount_$rmdstrorder};
}
std::vector<int> indexes(const stDeviceObject& d) {
  return {d.nReminderStringIndex_$rmndr, d.nReminderStringIndex_$rmndr + 12};
}

RemindersModel loaded(const stDeviceObject& d) {
  RemindersModel m(kBuiltIn);
  m.load(d);
  return m;
}

TEST(RemindersModel, SavesCountsTextsAndOrderAsTheMeterReadsThem) {
  struct Case {
    const char* name;
    std::vector<Held> reminders;
    std::vector<std::string> texts;
    // Three built-in texts plus one for each reminder on a custom text, shared or not: two
    // reminders on "Walk" give 5, though the order lists that text once.
    int strCount;
    std::vector<int> order;
    std::vector<std::string> slotTexts;  // slots 1-3 as written
  };
  const std::vector<Case> cases = {
      {"no reminders", {}, {}, 3, {10, 11, 12}, {"", "", ""}},
      {"two reminders share a text", {{1, 1, 1, 7, 0}, {2, 1, 0, 9, 15}}, {"Walk"}, 5, {1, 10, 11, 12}, {"Walk", "", ""}},
      {"a built-in text counts for nothing", {{1, 11, 1, 7, 0}}, {}, 3, {10, 11, 12}, {"", "", ""}},
      {"a text no reminder uses is cleared", {{1, 2, 1, 7, 0}, {2, 2, 1, 8, 0}}, {"Gym", "Walk", "Swim"}, 5, {2, 10, 11, 12}, {"", "Walk", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = device(c.reminders, c.texts);
    RemindersModel m = loaded(*d);
    // A second object, so that the values compared below come from store() and not from the input.
    auto out = std::make_unique<stDeviceObject>();
    m.store(*out, 4);
    EXPECT_EQ(out->nReminderCount$getrmndr, static_cast<int>(c.reminders.size()));
    EXPECT_EQ(out->nReminderStrCount, c.strCount);
    EXPECT_EQ(order(*out), c.order);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(std::string(out->sz_str_$rmndrstr[s]), c.slotTexts[s]) << "slot " << s + 1;
    for (size_t k = 0; k < 12; ++k) {
      const bool held = k < c.reminders.size();
      EXPECT_EQ(out->nReminderType_$rmndr[k], held ? c.reminders[k].type : 0);
      EXPECT_EQ(out->nReminderStringIndex_$rmndr[k], held ? c.reminders[k].index : 0);
      EXPECT_EQ(out->nHH_$rmndr[k], held ? c.reminders[k].hour : 0);
      EXPECT_EQ(out->nMM_$rmndr[k], held ? c.reminders[k].minute : 0);
      EXPECT_EQ(out->nLanguageID_$rmndrstr[k], 4);
    }
    EXPECT_EQ(out->inputVal_$rmndr, 0);
  }
}

TEST(RemindersModel, TwelveRemindersOnCustomTextsCountNoMoreTextsThanTheMeterHolds) {
  std::vector<Held> twelve(12, Held{1, 1, 1, 8, 0});
  auto d = device(twelve, {"Walk"});
  RemindersModel m = loaded(*d);
  auto out = std::make_unique<stDeviceObject>();
  m.store(*out, 0);
  // Twelve reminders on a custom text plus three built-in texts would make 15; the count stops at
  // 12.
  EXPECT_EQ(out->nReminderStrCount, 12);
  EXPECT_FALSE(m.canAdd());
  // Position 0 is "Walk", a valid choice, so the refusal comes from the full list and not from the
  // text.
  EXPECT_FALSE(m.add(ReminderRow{}, 0)) << "a thirteenth reminder";
}

TEST(RemindersModel, BadCountsAndCodesFromTheMeterAreBounded) {
  auto d = device({{7, 0, 5, 30, 75}, {2, 13, 1, 10, 0}}, {"Walk"});
  // Replaces the count of 2 that device() set; the model must stop at the twelve entries the
  // arrays hold.
  d->nReminderCount$getrmndr = 99;
  RemindersModel m = loaded(*d);
  ASSERT_EQ(m.size(), 12);
  EXPECT_EQ(m.rows()[0].kind, 0) << "an unknown kind shows as the first";
  EXPECT_EQ(m.rows()[0].status, 1);
  EXPECT_EQ(m.rows()[0].hour, 23);
  EXPECT_EQ(m.rows()[0].minute, 59);
  // The built-in texts come last in the offered list, so its final position is built-in text 12.
  const int lastBuiltIn = static_cast<int>(m.offeredTexts().size()) - 1;
  EXPECT_EQ(m.offeredIndexOfRow(0), lastBuiltIn) << "text index 0 shows the last built-in text";
  EXPECT_EQ(m.offeredIndexOfRow(1), lastBuiltIn) << "text index 13 too";
  auto out = std::make_unique<stDeviceObject>();
  m.store(*out, 0);
  // Loading already settles the bad index: 0 and 13 both lie outside 1 to 12, and both go back as
  // 12.
  EXPECT_EQ(out->nReminderStringIndex_$rmndr[0], 12) << "saved as the text the screen showed";
  EXPECT_EQ(out->nReminderStringIndex_$rmndr[1], 12);

  d->nReminderCount$getrmndr = -4;
  EXPECT_EQ(loaded(*d).size(), 0);
}

TEST(RemindersModel, ATextNoReminderUsesIsNotOffered) {
  auto d = device({{1, 2, 1, 7, 0}, {1, 10, 1, 8, 0}}, {"Gym", "Walk", "Swim"});
  RemindersModel m = loaded(*d);
  EXPECT_EQ(m.offeredTexts(), (std::vector<std::string>{"Walk", kBuiltIn[0], kBuiltIn[1], kBuiltIn[2]}));
  EXPECT_EQ(m.slotText(0), "");
  // Position 0 in the offered list is slot 1 here, because the unused "Gym" in slot 0 was dropped
  // by the load.
  EXPECT_EQ(m.offeredIndexOfRow(0), 0);
  // Its slot is free for a new text.
  ASSERT_TRUE(m.setTypedText(1, "Run", -1));
  EXPECT_EQ(m.rows()[1].slot, 0);
}

TEST(RemindersModel, ATextLeftToNoReminderIsClearedAtTheSave) {
  auto d = device({{1, 1, 1, 7, 0}, {1, 2, 1, 8, 0}, {1, 3, 1, 9, 0}}, {"Walk", "Gym", "Swim"});
  RemindersModel m = loaded(*d);
  // Row 2 takes offered position 3: the three custom texts fill positions 0 to 2.
  ASSERT_TRUE(m.setText(2, 3)) << "the third reminder takes the first built-in text";
  auto out = std::make_unique<stDeviceObject>();
  m.store(*out, 0);
  EXPECT_EQ(indexes(*out)[2], 10);
  EXPECT_STREQ(out->sz_str_$rmndrstr[2], "") << "its old text is written empty";
  EXPECT_EQ(order(*out), (std::vector<int>{1, 2, 10, 11, 12}));
  EXPECT_EQ(out->nReminderStrCount, 5);
  // Six were offered after the load, so store() also updates the model it saves from.
  EXPECT_EQ(m.offeredTexts().size(), 5u) << "the copy that saved offers it no more";
}

TEST(RemindersModel, DeletingEveryUserOfATextFreesItsSlotAtTheSave) {
  auto d = device({{1, 1, 1, 7, 0}, {1, 2, 1, 8, 0}, {1, 1, 1, 9, 0}}, {"Walk", "Gym"});
  RemindersModel m = loaded(*d);
  m.setMarked(0, true);
  m.setMarked(2, true);
  m.setMarked(1, true);
  m.setMarked(1, false);  // undone
  auto out = std::make_unique<stDeviceObject>();
  m.store(*out, 0);
  EXPECT_EQ(out->nReminderCount$getrmndr, 1);
  EXPECT_EQ(out->nHH_$rmndr[0], 8);
  // The surviving row moves up to entry 0 but keeps text number 2: custom texts are not renumbered
  // when a slot before them empties.
  EXPECT_EQ(indexes(*out)[0], 2);
  EXPECT_STREQ(out->sz_str_$rmndrstr[0], "") << "the freed slot is written empty";
  EXPECT_EQ(order(*out), (std::vector<int>{2, 10, 11, 12}));
}

TEST(RemindersModel, MovesSkipRowsMarkedForDeletion) {
  auto d = device({{1, 10, 1, 1, 0}, {1, 10, 1, 2, 0}, {1, 10, 1, 3, 0}, {1, 10, 1, 4, 0}}, {});
  RemindersModel m = loaded(*d);
  m.setMarked(1, true);
  // Rows 0 and 2 trade places and the marked row 1 stays put, so the hours now read 3, 2, 1, 4.
  ASSERT_TRUE(m.move(0, +1));
  EXPECT_EQ(m.rows()[2].hour, 1) << "past the marked row";
  EXPECT_EQ(m.rows()[0].hour, 3);
  m.setMarked(0, true);
  EXPECT_FALSE(m.move(2, -1)) << "only marked rows above";
  EXPECT_FALSE(m.move(3, +1)) << "the last row";
}

TEST(RemindersModel, TypedTextsFindTheirSlot) {
  // Slots 1-8 used by reminders, slot 9 free.
  std::vector<Held> eight;
  std::vector<std::string> texts;
  for (int s = 1; s <= 8; ++s) {
    eight.push_back({1, s, 1, s, 0});
    texts.push_back("Text " + std::to_string(s));
  }
  auto d = device(eight, texts);
  RemindersModel m = loaded(*d);
  EXPECT_FALSE(m.customFull());
  EXPECT_FALSE(m.setTypedText(0, "   ", -1)) << "blanks are no text";
  EXPECT_EQ(m.rows()[0].slot, 0);
  ASSERT_TRUE(m.setTypedText(1, "Text 3", -1)) << "a text held already";
  EXPECT_EQ(m.rows()[1].slot, 2);
  // Slot 2 is now free again of users, but the empty slot 9 is taken first.
  ASSERT_TRUE(m.add(ReminderRow{.kind = 2, .hour = 1, .minute = 30}, -1, "Walk"));
  EXPECT_EQ(m.rows().back().slot, 8);
  // Position 8 means "Text 2" is still offered though no row uses it now. Such a text stays during
  // editing until its slot is needed, as the next add shows.
  EXPECT_EQ(m.offeredTexts()[8], "Walk") << "after the custom texts";
  ASSERT_TRUE(m.add(ReminderRow{}, -1, "Run"));
  EXPECT_EQ(m.rows().back().slot, 1) << "then the slot no reminder uses";
  EXPECT_TRUE(m.customFull());
  EXPECT_FALSE(m.add(ReminderRow{}, -1, "Swim")) << "no slot left: nothing added";
  // Eight loaded rows plus "Walk" and "Run": there is still room for two reminders, so "Swim"
  // failed for want of a text slot.
  EXPECT_EQ(m.size(), 10);
  EXPECT_FALSE(m.setTypedText(0, "Swim", -1));
  EXPECT_EQ(m.rows()[0].slot, 0) << "the row keeps its text";
  ASSERT_TRUE(m.add(ReminderRow{}, 10));
  // Nine custom texts fill positions 0 to 8, so position 10 is the second built-in text, which
  // needs no free slot.
  EXPECT_EQ(m.rows().back().slot, 10) << "a built-in text";
}

}  // namespace
