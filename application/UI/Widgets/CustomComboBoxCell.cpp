/*
 * Draws the closed drop-down list and decides when a pick counts as an unsaved change. Drawing
 * goes from back to front: the full box, the arrow button, the text box over the left part, then
 * the title. The title is first shrunk and only then shortened, both against the same text area
 * width and margin. Font, text colour and the unsaved-changes flag come from the application-wide
 * GlobalVariableClass object.
 */
#include "CustomComboBoxCell.h"

#include <cairo.h>

#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"

namespace {

constexpr double kButtonWidth = 27;
constexpr double kTitleMargin = 10;

void hairline(kit::Graphics& g, const kit::Rect& rect, const kit::Color& color) {
  cairo_save(g.cr());
  cairo_rectangle(g.cr(), rect.x, rect.y, rect.width, rect.height);
  g.setColor(color);
  cairo_set_line_width(g.cr(), 1);
  cairo_stroke(g.cr());
  cairo_restore(g.cr());
}

kit::Font titleFont(double size) {
  return toKitFont(GlobalVariableClass::sharedGlobalVariableClass().textFontWithSize16()).withSize(size);
}

CustomComboBoxCell::Measure measureWith(const kit::Font& font) {
  // The font is captured by value, so the returned function stays valid after this call's argument
  // is gone.
  return [font](const std::string& text) {
    kit::TextStyle style;
    style.font = font;
    // The huge width limit keeps the text from wrapping, so the result is its full one-line width.
    return kit::Graphics::measureText(kit::AttributedString(text), style, 1e6).width;
  };
}

}  // namespace

double CustomComboBoxCell::titleFontSize(const std::string& title, double width) {
  constexpr double kLargest = 16, kSmallest = 11;
  // Steps down by half a point until title plus margin fits or 11 is reached. A title that fits at
  // 13.5 but not at 14 is drawn at 13.5; one too wide even at 11 is left to fittedTitle.
  double size = kLargest;
  while (size > kSmallest && measureWith(titleFont(size))(title) + kTitleMargin > width) size -= 0.5;
  return size;
}

void CustomComboBoxCell::itemChosen(int shown, int chosen) const {
  // The flag is only ever raised here, so picking the former item again does not clear it. The
  // shown index must be taken before the selection changes, or the two would be equal.
  if (bMakeDirty_ && chosen != shown) GlobalVariableClass::sharedGlobalVariableClass().dirty = true;
}

// The start colour is at the top at 0, the stop colour at the bottom.
void CustomComboBoxCell::drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect) const {
  cairo_save(g.cr());
  cairo_rectangle(g.cr(), rect.x, rect.y, rect.width, rect.height);
  // Offsets run from the top here, so the stops are mirrored: 0.55 and 0.37 from the bottom become
  // 0.45 and 0.63.
  g.fillPathWithVerticalGradient(rect, {{0, stopColor}, {1 - 0.55, secondMidColor}, {1 - 0.37, firstMidColor}, {1, startColor}});
  cairo_restore(g.cr());
}

kit::Rect CustomComboBoxCell::textArea(const kit::Rect& frame) {
  kit::Rect r{frame.x, frame.y + 1, frame.width - 2, frame.height - 2};
  // A 100 by 20 frame at the origin gives {0, 1, 98, 18} for the box and a text area 72 wide.
  return {r.x, r.y, r.width - 26, r.height};
}

std::string CustomComboBoxCell::fittedTitle(const std::string& title, double width, const Measure& measure) {
  if (measure(title) + kTitleMargin <= width) return title;
  size_t characters = characterCount(title);
  size_t fitting = 0;
  while (fitting < characters && measure(firstCharacters(title, fitting + 1)) + kTitleMargin < width) ++fitting;
  // The three characters given up make room for the dots. At 10 points a character and a width of
  // 72, six characters fit (60 + 10 < 72), so three are kept before the "...".
  return (fitting >= 3 ? firstCharacters(title, fitting - 3) : std::string()) + "...";
}

void CustomComboBoxCell::drawWithFrame(kit::Graphics& g, const kit::Rect& frame, const std::string& title,
                                       bool enabled) const {
  kit::Rect r{frame.x, frame.y + 1, frame.width - 2, frame.height - 2};
  drawBoxWithPath(g, r);
  hairline(g, r.insetBy(1, 1), kit::Color::grey(0, 0.4));
  hairline(g, kit::Rect{r.x + r.width - kButtonWidth, r.y, kButtonWidth, r.height}.insetBy(2, 2), kit::Color::grey(1, 0.9));
  cairo_save(g.cr());
  // The arrow points down the screen: towards larger y in this flipped frame.
  double top = g.flipped() ? r.y + r.height / 3 : r.y + 2 * r.height / 3;
  double point = g.flipped() ? r.y + 2 * r.height / 3 : r.y + r.height / 3;
  cairo_move_to(g.cr(), r.x + r.width - 17, top);
  cairo_line_to(g.cr(), r.x + r.width - 9, top);
  cairo_line_to(g.cr(), r.x + r.width - 13, point);
  cairo_close_path(g.cr());
  g.setColor(kit::Color::grey(0.52));
  cairo_fill(g.cr());
  cairo_restore(g.cr());

  kit::Rect t = textArea(frame);
  // This must follow the full box and the arrow button, since it paints over the part of the box
  // where the title goes.
  drawBoxWithPath(g, t);
  hairline(g, t.insetBy(1, 1), kit::Color::grey(0, 0.4));
  hairline(g, t.insetBy(2, 2), kit::Color::grey(1, 0.9));
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  kit::TextStyle style;
  style.font = titleFont(titleFontSize(title, t.width));
  style.color = enabled ? toKitColor(gv.informativeTextColor()) : kit::Color::platformGrey();
  style.vertical = kit::VerticalAlignment::Center;
  // Measuring with the font just chosen matters: with another size the cut would not match what is
  // drawn.
  std::string shown = fittedTitle(title, t.width, measureWith(style.font));
  g.drawText(kit::AttributedString(shown), {t.x + kTitleMargin, t.y, t.width - kTitleMargin, t.height}, style);
}
