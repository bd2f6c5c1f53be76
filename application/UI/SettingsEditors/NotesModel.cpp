/*
 * Keeps the notes editor's texts and deletion marks in two vectors that run in step, one mark per
 * text. load fills them from the device data, the editing methods change them, and store writes
 * the unmarked texts back without gaps. add and edit take a text only when it comes out of
 * filtered unchanged, so one that is too long or holds an unsuitable character is refused, not
 * shortened.
 */
#include "NotesModel.h"

#include <algorithm>
#include <cstring>

#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace {

// Decodes one UTF-8 character at `i`; -1 for a malformed one.
long decode(const std::string& s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // A character cut off by the end of the string is malformed. Only one byte is skipped, so
  // decoding resumes at the next one. Example: C3 A9 has extra 1, keeps 3 of the first byte and
  // gives 3 * 64 + 41 = 233.
  if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return -1;
  }
  long code = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += extra + 1;
  return code;
}

bool allowed(long code) { return (code >= 32 && code <= 127 && code != ',') || (code >= 161 && code <= 255); }

}  // namespace

std::string NotesModel::filtered(const std::string& text) {
  std::string out;
  int kept = 0;
  // The limit counts characters, not bytes: twenty two-byte letters are kept as 40 bytes.
  for (size_t i = 0; i < text.size() && kept < kMaxTextLength;) {
    const size_t start = i;
    const long code = decode(text, i);
    if (!allowed(code) || code == 127) continue;
    out.append(text, start, i - start);
    ++kept;
  }
  return out;
}

bool NotesModel::acceptable(const std::string& text) { return !text.empty() && text[0] != ' '; }

void NotesModel::load(const stDeviceObject& d) {
  texts_.clear();
  marked_.clear();
  const int count = std::clamp<int>(d.nSmartTagNumber_$tagorder, 0, kMaxNotes);
  for (int i = 0; i < count; ++i) {
    const int row = d.nSmartTagOrder_$tagorder[i];
    if (row < 0 || row >= stDeviceObject::kNoteRows) continue;
    const std::string text = GlobalVariableClass::convertCharToString(d.szNotes[row], stDeviceObject::kNoteSize);
    if (text.empty()) continue;
    texts_.push_back(text);
    marked_.push_back(false);
  }
}

void NotesModel::store(stDeviceObject& d, int notesOn) const {
  d.nTagStatus_$tagsenbl = notesOn;
  std::fill(std::begin(d.nSmartTagOrder_$tagorder), std::end(d.nSmartTagOrder_$tagorder), 0);
  std::memset(d.szNotes, 0, sizeof d.szNotes);
  int l = 0;
  for (int i = 0; i < size(); ++i) {
    if (marked_[i]) continue;
    // Only kept rows advance l: with the second of three notes marked, the third lands in row 1
    // and the count becomes 2.
    d.nSmartTagOrder_$tagorder[l] = l;
    GlobalVariableClass::storeMeterText(d.szNotes[l], stDeviceObject::kNoteSize, texts_[i]);
    d.nIndexModifiedArray[l] = l;
    ++l;
  }
  d.nSmartTagNumber_$tagorder = l;
  d.nNumberTagsModified = l;
}

bool NotesModel::add(const std::string& text) {
  if (!canAdd() || !acceptable(text) || filtered(text) != text) return false;
  texts_.push_back(text);
  marked_.push_back(false);
  return true;
}

bool NotesModel::edit(int row, const std::string& text) {
  if (!validRow(row) || !acceptable(text) || filtered(text) != text) return false;
  texts_[row] = text;
  return true;
}

void NotesModel::setMarked(int row, bool marked) {
  if (validRow(row)) marked_[row] = marked;
}

bool NotesModel::move(int row, int delta) {
  if (!validRow(row) || marked_[row] || delta == 0) return false;
  for (int other = row + delta; validRow(other); other += delta) {
    if (marked_[other]) continue;
    // Both rows are unmarked here, so the marks need no exchange.
    std::swap(texts_[row], texts_[other]);
    return true;
  }
  return false;
}
