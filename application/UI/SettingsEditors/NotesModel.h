#pragma once
// The notes the notes editor works on, apart from the screen: up to eleven short texts in the
// order the meter offers them, each of which may be marked for deletion until the save, and what
// a save hands the meter.
#include <string>
#include <vector>

struct stDeviceObject;

class NotesModel {
 public:
  static constexpr int kMaxNotes = 11;  // the meter's capacity
  static constexpr int kMaxTextLength = 20;

  // Takes the notes of the device data in their order; counts and rows out of range and empty
  // texts are left out.
  void load(const stDeviceObject& d);
  // Writes the notes that are not marked, in list order and numbered afresh, and the notes
  // switch into `d`.
  void store(stDeviceObject& d, int notesOn) const;

  int size() const { return static_cast<int>(texts_.size()); }
  const std::string& text(int row) const { return texts_.at(row); }
  bool marked(int row) const { return marked_.at(row); }
  bool canAdd() const { return size() < kMaxNotes; }
  // False (nothing changed) for a text the meter cannot take as a note or with no room left.
  bool add(const std::string& text);
  bool edit(int row, const std::string& text);
  void setMarked(int row, bool marked);
  // Exchanges the row's text with that of the nearest row in direction `delta` (-1 up, +1 down)
  // that is not marked; false when there is none.
  bool move(int row, int delta);

  // What a note field keeps of typed or pasted text: no control characters, no comma, nothing
  // outside Latin-1 or in 128-160, at most 20 characters.
  static std::string filtered(const std::string& text);
  // A note is accepted when it is not empty and does not begin with a blank.
  static bool acceptable(const std::string& text);

 private:
  bool validRow(int row) const { return row >= 0 && row < size(); }
  std::vector<std::string> texts_;
  std::vector<bool> marked_;
};
