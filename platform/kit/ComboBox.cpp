/*
 * Holds a list of texts with one selected index, and shows it on demand in a borderless child
 * window. popUp sizes and places that window and puts a ComboList in it; the two then share
 * shownRows_, firstVisible_ and highlighted_. The list reports a pick through choose, which
 * selects, closes and runs the action in that order. selected_ is either -1 or a valid index,
 * which the selecting and clearing methods maintain.
 */
#include "ComboBox.h"

#include <algorithm>
#include <cmath>

#include "Application.h"
#include "ComboList.h"
#include "Window.h"

namespace kit {

class ComboBox::PopupDelegate : public WindowDelegate {
 public:
  explicit PopupDelegate(ComboBox& box) : box_(box) {}
  void windowWillClose(Window&) override {
    // When a click on the box itself closed the list, that click must not open it again.
    box_.dismissedAtEvent_ = Application::shared().eventSerial();
    if (box_.delegate_) box_.delegate_->comboBoxWillDismiss(box_);
  }
  void cancelOperation(Window& w) override { w.close(); }

 private:
  // Stays valid because the box owns this delegate and detaches it from the window in its
  // destructor.
  ComboBox& box_;
};

ComboBox::ComboBox(const Rect& frame) : Control(frame) { font_ = Font::helvetica(13); }

ComboBox::~ComboBox() {
  if (!popup_) return;
  // The box may go from inside its own list's event (its action changed the screen): the list
  // window is hidden now and released after that event.
  popup_->setDelegate(nullptr);
  // The delegate is already detached, so this close does not call back into a box that is being
  // destroyed.
  popup_->close();
  Application::releaseLater(std::move(popup_));
}

void ComboBox::addItem(const std::string& item) { items_.push_back(item); }

void ComboBox::addItems(const std::vector<std::string>& items) { items_.insert(items_.end(), items.begin(), items.end()); }

void ComboBox::removeAllItems() {
  items_.clear();
  selected_ = -1;
  setNeedsDisplay();
}

const std::string& ComboBox::itemAtIndex(int index) const {
  // The method returns a reference, so the empty result needs an object that outlives the call.
  static const std::string none;
  return (index < 0 || index >= numberOfItems()) ? none : items_[static_cast<size_t>(index)];
}

std::string ComboBox::selectedTitle() const { return itemAtIndex(selected_); }

void ComboBox::selectItemAtIndex(int index) {
  // An index out of range clears the selection instead of being clamped: with 3 items, 3 gives -1.
  selected_ = (index < 0 || index >= numberOfItems()) ? -1 : index;
  setNeedsDisplay();
}

bool ComboBox::selectItemWithObjectValue(const std::string& value) {
  // With duplicate texts the first match is selected.
  for (int i = 0; i < numberOfItems(); ++i) {
    if (items_[static_cast<size_t>(i)] == value) {
      selectItemAtIndex(i);
      return true;
    }
  }
  return false;
}

double ComboBox::rowHeight() const { return std::ceil(font_.lineHeight()) + 6; }

bool ComboBox::isPoppedUp() const { return popup_ && popup_->isVisible(); }

void ComboBox::popUp() {
  Window* host = window();
  if (!host || isPoppedUp() || items_.empty() || !isEnabled()) return;
  if (delegate_) delegate_->comboBoxWillPopUp(*this);
  // The list hangs below the box where its rows fit in the window, else on the side with more
  // room, showing as many rows as fit there (the rest scroll): every row stays clickable.
  const int wanted = std::min(visibleItems_, numberOfItems());
  const Rect inWindow = convertRectToWindow(bounds());
  const Rect content = host->contentRect();
  // Window coordinates grow upwards, so the box's lower edge is itself the room below.
  const double below = inWindow.y, above = content.height - inWindow.maxY();
  // wanted is at least 1, since the list is not empty and visibleItems_ is kept at 1 or more;
  // clamp needs that. A room of 70 with rows of 22 gives 3.
  const auto fitting = [&](double room) { return std::clamp(static_cast<int>(room / rowHeight()), 1, wanted); };
  // With 5 rows of 22 wanted, 50 below and 300 above, only 2 fit below, so the list opens upwards
  // with all 5.
  const bool down = fitting(below) == wanted || below >= above;
  shownRows_ = fitting(down ? below : above);
  const double height = shownRows_ * rowHeight();
  const double listY = down ? inWindow.y - height : inWindow.maxY();
  Rect listRect(content.x + inWindow.x, content.y + listY, inWindow.width, height);
  // A closed list's window stays in popup_ until the next opening. It is replaced before
  // popupDelegate_, so the old window goes while its delegate still exists.
  popup_ = std::make_unique<Window>(listRect, Window::Borderless);
  if (popupTitler()) popup_->setTitle(popupTitler()(*this));
  popupDelegate_ = std::make_unique<PopupDelegate>(*this);
  popup_->setDelegate(popupDelegate_.get());
  popup_->setCanBecomeKeyWindow(true);
  popup_->setClosesOnOutsideClick(true);
  auto list = std::make_shared<ComboList>(Rect(0, 0, listRect.width, height), *this);
  popup_->contentView().addSubview(list);
  highlighted_ = selected_;
  int maxFirst = std::max(0, numberOfItems() - shownRows_);
  // The selected item comes first where possible. With 10 items, 5 rows and item 8 selected, the
  // list starts at 5, so no row is left empty.
  firstVisible_ = std::clamp(selected_ < 0 ? 0 : selected_, 0, maxFirst);
  host->addChildWindow(*popup_);
  popup_->makeKeyAndOrderFront();
  popup_->makeFirstResponder(list.get());
}

std::function<std::string(ComboBox&)>& ComboBox::popupTitler() {
  static std::function<std::string(ComboBox&)> titler;
  return titler;
}

void ComboBox::dismiss() {
  if (isPoppedUp()) popup_->close();
  if (Window* host = window()) host->makeKeyWindow();
}

void ComboBox::choose(int index) {
  // The action may release the box, so it is held here. It runs last and finds the new selection
  // and a closed list.
  auto keep = shared_from_this();
  selectItemAtIndex(index);
  dismiss();
  sendAction();
}

void ComboBox::draw(Graphics& g, const Rect&) {
  Rect b = bounds().insetBy(0.5, 0.5);
  g.addRoundedRect(b, 3, 3);
  g.fillPathWithVerticalGradient(b, {{0, Color::grey(0.88)}, {1, Color::white()}});
  g.addRoundedRect(b, 3, 3);
  g.setColor(Color::grey(0.55));
  cairo_set_line_width(g.cr(), 1);
  cairo_stroke(g.cr());
  // The arrow button at the right end.
  double ax = b.maxX() - kArrowWidth;
  cairo_move_to(g.cr(), ax, b.y);
  cairo_line_to(g.cr(), ax, b.maxY());
  cairo_stroke(g.cr());
  // dir makes the arrow point down in flipped and unflipped views alike.
  double cy = b.midY(), dir = g.flipped() ? 1 : -1;
  cairo_move_to(g.cr(), ax + 6, cy - dir * 2);
  cairo_line_to(g.cr(), ax + 14, cy - dir * 2);
  cairo_line_to(g.cr(), ax + 10, cy + dir * 3);
  cairo_close_path(g.cr());
  g.setColor(Color::grey(isEnabled() ? 0.3 : 0.6));
  cairo_fill(g.cr());
  TextStyle style;
  style.font = font_;
  style.color = isEnabled() ? Color::black() : Color::disabledText();
  style.alignment = alignment();
  style.lineBreak = LineBreak::TruncateTail;
  style.vertical = VerticalAlignment::Center;
  // The text starts 6 from the left edge and ends 2 before the arrow's dividing line.
  g.drawText(AttributedString(selectedTitle()), {b.x + 6, b.y, b.width - kArrowWidth - 8, b.height}, style);
}

void ComboBox::mouseDown(const Event&) {
  // Equal serials mean that the list was closed during the very click being handled.
  if (dismissedAtEvent_ == Application::shared().eventSerial()) {
    return;
  } else if (isPoppedUp()) {
    dismiss();
  } else {
    popUp();
  }
}

void ComboBox::keyDown(const Event& e) {
  if (e.key == Key::Down || e.key == Key::Return || (e.key == Key::None && e.characters == " ")) {
    popUp();
    return;
  }
  Control::keyDown(e);
}

}  // namespace kit
