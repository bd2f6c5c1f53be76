/*
 * Shows the rows of an open combo box and turns mouse, wheel and key input into a highlight or a
 * choice. The scroll position, highlight and row count live in the box, which also carries out the
 * choice. Drawing and accessibility both take their rows from shownRows, so they agree.
 */
#include "ComboList.h"

#include <algorithm>

#include "ComboBox.h"

namespace kit {

// With item 3 first and rows of 22, y = 50 gives item 5. The result may lie out of range, so
// callers check it. At y = -30 it is the item before the first shown, which lets a drag scroll the
// list.
int ComboList::rowAt(Point p) const { return box_.firstVisible_ + static_cast<int>(p.y / box_.rowHeight()); }

std::vector<ComboList::ShownRow> ComboList::shownRows() const {
  std::vector<ShownRow> rows;
  const double h = box_.rowHeight();
  // Also stops at the last item, in case fewer remain than there are rows.
  for (int i = 0; i < box_.shownRows_ && box_.firstVisible_ + i < box_.numberOfItems(); ++i) {
    const int item = box_.firstVisible_ + i;
    rows.push_back({Rect(0, i * h, bounds().width, h), item, box_.items_[static_cast<size_t>(item)], item == box_.highlighted_});
  }
  return rows;
}

std::vector<AccessibilityElement> ComboList::accessibilityElements() const {
  std::vector<AccessibilityElement> elements;
  for (const ShownRow& row : shownRows()) {
    elements.push_back({AccessibilityRole::ListItem, row.text, row.frame, row.highlighted, true, true});
  }
  return elements;
}

bool ComboList::accessibilityPressElement(size_t index) {
  const auto rows = shownRows();
  if (index >= rows.size()) return false;
  auto keep = shared_from_this();
  // The index counts shown rows, not items: with item 3 first, element 1 chooses item 4.
  box_.choose(rows[index].item);
  return true;
}

void ComboList::draw(Graphics& g, const Rect&) {
  Rect b = bounds();
  g.fillRect(b, Color::white());
  TextStyle style;
  style.font = box_.font();
  style.lineBreak = LineBreak::TruncateTail;
  style.vertical = VerticalAlignment::Center;
  for (const ShownRow& row : shownRows()) {
    if (row.highlighted) g.fillRect(row.frame, Color::rgb(0.22, 0.46, 0.84));
    style.color = row.highlighted ? Color::white() : Color::black();
    g.drawText(AttributedString(row.text), row.frame.insetBy(6, 0), style);
  }
  g.strokeRect(b.insetBy(0.5, 0.5), Color::grey(0.55));
}

void ComboList::mouseDown(const Event& e) { highlight(rowAt(convertFromWindow(e.location))); }

void ComboList::mouseDragged(const Event& e) { highlight(rowAt(convertFromWindow(e.location))); }

void ComboList::mouseUp(const Event& e) {
  Point p = convertFromWindow(e.location);
  int row = rowAt(p);
  // rowAt ignores x, so the bounds are tested too; a release outside chooses nothing.
  if (bounds().contains(p) && row >= 0 && row < box_.numberOfItems()) box_.choose(row);
}

void ComboList::scrollWheel(const Event& e) {
  int maxFirst = std::max(0, box_.numberOfItems() - box_.shownRows_);
  // Moves one row per event, whatever the size of the delta, and leaves the highlight where it is.
  box_.firstVisible_ = std::clamp(box_.firstVisible_ + (e.deltaY > 0 ? -1 : 1), 0, maxFirst);
  setNeedsDisplay();
}

void ComboList::keyDown(const Event& e) {
  int n = box_.numberOfItems();
  switch (e.key) {
    // The highlight stops at both ends. From -1, with nothing highlighted, Down and Up both go to
    // item 0.
    case Key::Down: highlight(std::min(box_.highlighted_ + 1, n - 1)); break;
    case Key::Up: highlight(std::max(box_.highlighted_ - 1, 0)); break;
    case Key::Return: if (box_.highlighted_ >= 0) box_.choose(box_.highlighted_); break;
    case Key::Escape: box_.dismiss(); break;
    default: break;
  }
}

void ComboList::highlight(int row) {
  if (row < 0 || row >= box_.numberOfItems()) return;
  box_.highlighted_ = row;
  int maxFirst = std::max(0, box_.numberOfItems() - box_.shownRows_);
  if (row < box_.firstVisible_) box_.firstVisible_ = row;
  // Scrolls just far enough: with 5 rows starting at 0, row 7 makes item 3 the first, so 3 to 7
  // show.
  if (row >= box_.firstVisible_ + box_.shownRows_) box_.firstVisible_ = std::min(row - box_.shownRows_ + 1, maxFirst);
  setNeedsDisplay();
}

}  // namespace kit
