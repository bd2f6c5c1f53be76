// The notes editor's list apart from the screen: loading what the meter gave (bad counts and rows
// included), the text rule, and what a save hands the meter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NotesModel.h"
#include "stDeviceObject.h"

namespace {

// Drives NotesModel in memory, comparing plain values. device() builds a meter record from an
// order of row numbers and the note texts, load() takes it into the model, and texts() reads the
// list back in its shown order. The save case goes the other way: store() fills a second record,
// whose raw fields are compared one by one. Cases that need no record start from an empty model
// and use add().
std::unique_ptr<stDeviceObject> device(const std::vector<int>& order, const std::vector<std::string>& rows) {
  auto d = std::make_unique<stDeviceObject>();
  d->nSmartTagNumber_$tagorder = static_cast<int>(order.size());
  // Row numbers start at 0, so a zeroed entry would name the first note; -1 names none.
  std::fill(std::begin(d->nSmartTagOrder_$tagorder), std::end(d->nSmartTagOrder_$tagorder), -1);  // empty entries
  for (size_t i = 0; i < order.size() && i < 11; ++i) d->nSmartTagOrder_$tagorder[i] = order[i];
  for (size_t r = 0; r < rows.size(); ++r) std::strncpy(d->szNotes[r], rows[r].c_str(), stDeviceObject::kNoteSize - 1);
  return d;
}

std::vector<std::string> texts(const NotesModel& m) {
  std::vector<std::string> t;
  for (int i = 0; i < m.size(); ++i) t.push_back(m.text(i));
  return t;
}

TEST(NotesModel, LoadsTheMetersOrderLeavingOutEmptyRowsAndBadEntries) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> order;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> rows{"Fasting", "", "Sick", "Snack"};
  // A bad entry is skipped without ending the list: {3, -1, 22, 0} still yields rows 3 and 0. With
  // a count of 40, the -1 entries after 0 and 2 add nothing.
  for (const Case& c : {Case{"in order", 3, {0, 2, 3}, {"Fasting", "Sick", "Snack"}},
                        Case{"an empty row", 3, {0, 1, 2}, {"Fasting", "Sick"}},
                        Case{"rows out of range", 4, {3, -1, 22, 0}, {"Snack", "Fasting"}},
                        Case{"a count above the meter's", 40, {0, 2}, {"Fasting", "Sick"}},
                        Case{"a negative count", -3, {0}, {}}}) {
    SCOPED_TRACE(c.name);
    auto d = device(c.order, rows);
    // Replaces the count device() took from the order's size, so the two can disagree.
    d->nSmartTagNumber_$tagorder = c.count;
    NotesModel m;
    m.load(*d);
    EXPECT_EQ(texts(m), c.expected);
  }
}

TEST(NotesModel, KeepsOnlyWhatANoteMayHold) {
  struct Case {
    std::string typed, kept;
  };
  // The 25 digits are cut to 20. The two-byte \xC3\xA9 stays whole, while the three-byte
  // \xE2\x82\xAC goes entirely, leaving the blank before it.
  for (const Case& c : {Case{"Pre,meal", "Premeal"}, Case{"a,,b", "ab"}, Case{"1234567890123456789012345", "12345678901234567890"},
                        Case{"Tab\there", "Tabhere"}, Case{"Caf\xC3\xA9", "Caf\xC3\xA9"}, Case{"Euro \xE2\x82\xAC", "Euro "},
                        Case{"ctl\x01" "\x7F", "ctl"}}) {
    EXPECT_EQ(NotesModel::filtered(c.typed), c.kept) << c.typed;
  }
  NotesModel m;
  EXPECT_FALSE(m.add("")) << "empty";
  EXPECT_FALSE(m.add(" Walk")) << "a leading blank";
  // add() refuses a comma where filtered() would drop it and keep the rest.
  EXPECT_FALSE(m.add("Walk,Run")) << "a comma";
  EXPECT_TRUE(m.add("Walk"));
  EXPECT_FALSE(m.edit(0, " x"));
  EXPECT_EQ(m.text(0), "Walk") << "a refused edit keeps the note";
}

TEST(NotesModel, SavesTheLiveNotesRenumberedWithTheSwitch) {
  auto d = device({0, 1, 2, 3}, {"A", "B", "C", "D"});
  NotesModel m;
  m.load(*d);
  m.setMarked(1, true);
  EXPECT_FALSE(m.move(1, +1)) << "a marked note does not move";
  // A at 0 trades places with C at 2, the nearest unmarked note below; marked B keeps index 1.
  ASSERT_TRUE(m.move(0, +1)) << "past the marked note";
  EXPECT_EQ(texts(m), (std::vector<std::string>{"C", "B", "A", "D"}));
  m.setMarked(3, true);
  EXPECT_FALSE(m.move(2, +1)) << "only marked notes below";
  auto out = std::make_unique<stDeviceObject>();
  // A stale entry beyond the saved notes, which store() must reset to 0.
  out->nSmartTagOrder_$tagorder[5] = 9;
  m.store(*out, 0);
  EXPECT_EQ(out->nSmartTagNumber_$tagorder, 2);
  EXPECT_EQ(out->nNumberTagsModified, 2);
  EXPECT_EQ(out->nTagStatus_$tagsenbl, 0);
  // Only C and A are unmarked, so they take rows 0 and 1.
  EXPECT_EQ(std::vector<int>(out->nSmartTagOrder_$tagorder, out->nSmartTagOrder_$tagorder + 11),
            (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_STREQ(out->szNotes[0], "C");
  EXPECT_STREQ(out->szNotes[1], "A");
  EXPECT_STREQ(out->szNotes[2], "");
}

TEST(NotesModel, HoldsElevenNotesAtMost) {
  NotesModel m;
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(m.add("Note " + std::to_string(i)));
  EXPECT_FALSE(m.canAdd());
  EXPECT_FALSE(m.add("Twelfth"));
  EXPECT_EQ(m.size(), 11);
}

}  // namespace
