/*
 * Builds a pair of toggle buttons that behave as one switch. Each button gets its own
 * CustomTabCell, which paints it from its on or off state, and its action leads through
 * firstTabClicked or secondTabClicked to tabClicked. That method keeps the two states opposite and
 * then informs the delegate, which is held weakly and may be gone.
 */
#include "CustomTabFromButton.h"

#include <cairo.h>

#include "AppConfig.h"
#include "BundleImages.h"

CustomTabCell::CustomTabCell()
    : left_active(loadBundleImage("meter_active_left.png")),
      center_active(loadBundleImage("meter_active_mid.png")),
      right_active(loadBundleImage("meter_active_right.png")),
      left_inactive(loadBundleImage("meter_inactive_left.png")),
      center_inactive(loadBundleImage("meter_inactive_mid.png")),
      right_inactive(loadBundleImage("meter_inactive_right.png")) {}

bool CustomTabCell::hasPictures() const {
  return left_active && center_active && right_active && left_inactive && center_inactive && right_inactive;
}

void CustomTabCell::draw(kit::Graphics& g, const kit::Rect& r, const kit::Button& button) {
  cairo_t* cr = g.cr();
  cairo_save(cr);
  if (flipVertical_) {
    // Mirrored left to right within the control view (the tab's own bounds here).
    cairo_matrix_t mirror;
    // Maps x to r.x + r.maxX() - x: in a tab from 0 to 100, a left cap drawn at 0 to 8 lands at 92
    // to 100. The pictures can therefore be placed below as if nothing were mirrored.
    cairo_matrix_init(&mirror, -1, 0, 0, 1, r.x + r.maxX(), 0);
    cairo_transform(cr, &mirror);
  }
  const bool on = button.state() == 1;
  const kit::Image* left = (on ? left_active : left_inactive).get();
  const kit::Image* mid = (on ? center_active : center_inactive).get();
  const kit::Image* right = (on ? right_active : right_inactive).get();
  // A missing picture counts as zero wide, so the middle one takes over its room; with caps of 8
  // in a tab of 100, the middle is stretched to 84.
  const double leftWidth = left ? left->size().width : 0, rightWidth = right ? right->size().width : 0;
  if (left) g.drawImage(*left, {r.x, r.y, leftWidth, r.height});
  if (mid) g.drawImage(*mid, {r.x + leftWidth, r.y, r.width - leftWidth - rightWidth, r.height});
  if (right) g.drawImage(*right, {r.maxX() - rightWidth, r.y, rightWidth, r.height});
  cairo_restore(cr);

  // The title unmirrored: black, Helvetica Bold 16, left aligned after its indent.
  kit::TextStyle style;
  style.font = kit::Font::helveticaBold(16);
  style.color = kit::Color::black();
  style.alignment = kit::TextAlignment::Left;
  style.lineBreak = kit::LineBreak::Clip;
  style.vertical = kit::VerticalAlignment::Center;
  g.drawText(kit::AttributedString(button.title()), r, style);
}

// Half the width is cut to a whole number: a frame 301 wide gives two tabs of 150 and leaves the
// last point uncovered.
CustomTabFromButton::CustomTabFromButton(const kit::Rect& frame)
    : kit::View(frame),
      tabLocX_(static_cast<int>(frame.x)),
      tabLocY_(static_cast<int>(frame.y)),
      tabWidth_(static_cast<int>(frame.width / 2)),
      tabHeight_(static_cast<int>(frame.height)) {
  setAccessibilityRole(kit::AccessibilityRole::PageTabList);
  initialiseTabs();
}

std::shared_ptr<kit::Button> CustomTabFromButton::makeTab(const kit::Rect& frame, int state, int titleId, bool mirrored) {
  auto cell = std::make_shared<CustomTabCell>();
  cell->setFlipVertical(mirrored);
  auto tab = std::make_shared<kit::Button>(frame, "", kit::ButtonType::Toggle);
  tab->setAccessibilityRole(kit::AccessibilityRole::PageTab);
  tab->setCell(cell);
  tab->setState(state);
  // The blanks are the title's indent, since the cell draws the text from the tab's left edge,
  // across the cap.
  tab->setTitle("    " + AppConfig::sharedConfigFile().getValueOfKey(titleId));
  tab->setFont(kit::Font::helveticaBold(tabHeight_ / 2.0));
  addSubview(tab);
  return tab;
}

void CustomTabFromButton::initialiseTabs() {
  firstTab_ = makeTab({0, 0, static_cast<double>(tabWidth_), static_cast<double>(tabHeight_)}, 1, 1170, false);
  secondTab_ = makeTab({static_cast<double>(tabWidth_), 0, static_cast<double>(tabWidth_), static_cast<double>(tabHeight_)},
                       0, 1239, true);
  // The tabs call back through the control without keeping it alive.
  auto* self = this;
  firstTab_->setAction([self](kit::Control&) { self->firstTabClicked(); });
  secondTab_->setAction([self](kit::Control&) { self->secondTabClicked(); });
}

void CustomTabFromButton::tabClicked(kit::Button& clicked, kit::Button& other, int tag) {
  const int state = clicked.state();
  // Any state other than on or off leaves both tabs as they are and the delegate uninformed.
  if (state != 0 && state != 1) return;
  // Set to 1 whatever the click left there, so clicking the active tab again cannot turn both off.
  // Both states are settled before the delegate is called, which also hears of such a repeated
  // click.
  clicked.setState(1);
  other.setState(0);
  if (auto delegate = delegate_.lock()) delegate->segmentClicked(clicked, tag);
}
