/*
 * Shows a report tile that switches between selected and unselected and tells its delegate,
 * anObject_, about hovering and clicks. Mouse, keyboard, accessibility and reportSelectAction all
 * end in toggle, after a check that the tile is not disabled. The coloured band with the edit
 * control is a subview that showBand attaches only while the tile is selected and the band is
 * switched on. The picture, frames and tick are painted by draw from the selection and hover
 * flags.
 */
#include "MyReportImageView.h"

#include <cairo.h>

#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "Window.h"

namespace {

const kit::Color kBandBlue = kit::Color::rgb(0, 0.56, 0.847);
const kit::Color kSelectedBlue = kit::Color::rgb(0, 0.42, 0.686);

// Strokes a rectangle, with rounded corners when `radius` is above 0.
void outline(kit::Graphics& g, const kit::Rect& rect, double radius, double lineWidth, const kit::Color& color) {
  // Both branches only add to cairo's current path. The stroke at the end paints and clears it, so
  // the next outline starts with an empty path.
  if (radius > 0) {
    g.addRoundedRect(rect, radius, radius);
  } else {
    cairo_rectangle(g.cr(), rect.x, rect.y, rect.width, rect.height);
  }
  g.setColor(color);
  cairo_set_line_width(g.cr(), lineWidth);
  cairo_stroke(g.cr());
}

// Layouts whose edit text takes two lines sit the edit control higher in the band.
bool tallEditControl() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  // Language 5 decides alone, and for language 1 the code stored under key 1000 decides: "SV_SE"
  // gives true, a code outside the list false. Other languages never reach the lookup.
  if (gv.iApplicationLanguage() == 5) return true;
  if (gv.iApplicationLanguage() != 1) return false;
  std::string code = AppConfig::sharedConfigFile().getValueOfKey(1000);
  return code == "DE_DE" || code == "EL_EL" || code == "SV_SE" || code == "DA_DA" || code == "NO_NO";
}

}  // namespace

MyReportImageView::MyReportImageView(const kit::Rect& frame) : kit::View(frame) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  AppConfig& strings = AppConfig::sharedConfigFile();
  double fw = frame.width, fh = frame.height;
  addTrackingArea({0, 0, fw, fh});
  setAutoresizingMask(45);
  setCursor(kit::Cursor::PointingHand);

  settingsLabel_ = std::make_shared<CustomLabel>(kit::Rect{5, 5, fw - 10, 25});
  settingsLabel_->setBackgroundColor(kBandBlue);
  settingsLabel_->setDrawsBackground(true);
  settingsLabel_->setTextColor(kit::Color::white());
  settingsLabel_->setFont(toKitFont(gv.textFontWithSize10()));

  double editWidth = gv.editButtonWidth();
  // Right-aligned in the band, in the band's own coordinates.
  double editY = tallEditControl() ? 25 - 13 : 25 - 20;
  // On a tile 110 wide the band is 100 wide, so an edit width of 40 gives x 60 and the right edges
  // meet. y is 12 for the tall layouts and 5 otherwise.
  editButton_ = std::make_shared<CustomLabel>(kit::Rect{(fw - 10) - editWidth, editY, editWidth, 15});
  editButton_->setAlignment(kit::TextAlignment::Right);
  editButtonString_ = strings.getValueOfKey(1090);

  myFrameRect_ = {6, 6, fw - 12, fh - 12};
  selectMarkImage_ = loadBundleImage("psok_Mac.png");

  // Language 4 gets a higher text box: on a tile 100 high it runs from 25 to 70, for the others
  // from 35 to 65.
  kit::Rect infoFrame = gv.iApplicationLanguage() == 4 ? kit::Rect{5, fh / 2 - 25, 80, 45} : kit::Rect{5, fh / 2 - 15, 80, 30};
  infoText_ = std::make_shared<CustomLabel>(infoFrame);
  // Stays hidden until draw finds bDrawTextOnly_ set.
  infoText_->setHidden(true);
  addSubview(infoText_);
}

void MyReportImageView::setImageForSelected(const std::string& path) { imageUnselected_ = loadPicture(path); }

void MyReportImageView::setImageForUnSelected(const std::string& path) { imageUnselected_ = loadPicture(path); }

void MyReportImageView::setEnabled(bool enabled) {
  bSetDisabled_ = !enabled;
  setCursor(enabled ? std::optional<kit::Cursor>(kit::Cursor::PointingHand) : std::nullopt);
}

// Sets the state without telling the delegate, so code can preset a selection; toggle is the path
// that reports it.
void MyReportImageView::setReportSelected(bool selected) {
  reportSelected_ = selected;
  showBand(reportSelected_ && bSettingLabelEndabled_);
  setNeedsDisplay();
}

void MyReportImageView::setBDrawTextOnly(bool on) {
  bDrawTextOnly_ = on;
  setNeedsDisplay();
}

// The edit control gets its text, colour and font only here, so the band has to be switched on
// once before it can show them. Switching it off takes the band away even from a selected tile.
void MyReportImageView::setBSettingLabelEndabled(bool on) {
  bSettingLabelEndabled_ = on;
  if (on) {
    editButton_->setStringValue(editButtonString_);
    editButton_->setTextColor(kit::Color::white());
    editButton_->setAlignment(kit::TextAlignment::Center);
    editButton_->setFont(toKitFont(GlobalVariableClass::sharedGlobalVariableClass().textFontWithSize10()));
  }
  showBand(reportSelected_ && on);
}

void MyReportImageView::setEditButtonAction(std::function<void()> action) {
  editButton_->setAction([action = std::move(action)](kit::Control&) {
    // An empty std::function would throw when called; with this test a click without an action
    // does nothing.
    if (action) action();
  });
}

void MyReportImageView::setSettingsLabelString(const std::string& text) { settingsLabel_->setStringValue(text); }

// Repeated calls leave the view tree as it is, because the superview is checked before anything is
// added or removed. The edit control stays inside the band when the band is taken off, so the two
// come and go together.
void MyReportImageView::showBand(bool show) {
  if (show) {
    editButton_->setEnabled(!bSetDisabled_);
    if (settingsLabel_->superview() == nullptr) addSubview(settingsLabel_);
    if (editButton_->superview() == nullptr) settingsLabel_->addSubview(editButton_);
  } else if (settingsLabel_->superview() != nullptr) {
    settingsLabel_->removeFromSuperview();
  }
}

// The edit frame is relative to the band, so the band's origin is added to get tile coordinates: a
// band at (5, 5) and an edit control at (60, 12) give (65, 17).
kit::Rect MyReportImageView::editControlRect() const {
  kit::Rect band = settingsLabel_->frame();
  kit::Rect edit = editButton_->frame();
  return {band.x + edit.x, band.y + edit.y, edit.width, edit.height};
}

// Runs on entering, leaving and toggling alike, so the delegate cannot take the call itself as a
// sign that the pointer came in.
void MyReportImageView::callDelegate() {
  if (anObject_ != nullptr) anObject_->mouseEnterToView(*this);
}

// The flag flips first, so both delegate calls see the new state. setReportSelected then takes the
// flag as the delegate left it: a delegate that sets the selection back during the first call has
// its choice kept. The click is reported last, when the band is already up to date.
void MyReportImageView::toggle() {
  reportSelected_ = !reportSelected_;
  callDelegate();
  setReportSelected(reportSelected_);
  if (anObject_ != nullptr) anObject_->mouseClickedInReport(*this);
}

bool MyReportImageView::accessibilityPress() {
  if (bSetDisabled_) return false;
  toggle();
  return true;
}

// Space counts only without Control or Alt, while Return counts with any modifier. Other keys, and
// presses on a disabled tile, go on to the base class.
void MyReportImageView::keyDown(const kit::Event& e) {
  const bool space = e.key == kit::Key::None && e.characters == " " && !(e.modifiers & (kit::ModifierControl | kit::ModifierAlt));
  const bool press = space || e.key == kit::Key::Return;
  if (!press || !accessibilityPress()) kit::View::keyDown(e);
}

void MyReportImageView::mouseEntered(const kit::Event&) {
  if (bSetDisabled_) return;
  mouseEntered_ = true;
  showBand(reportSelected_ && bSettingLabelEndabled_);
  setNeedsDisplay();
  callDelegate();
}

void MyReportImageView::mouseExited(const kit::Event&) {
  if (bSetDisabled_) return;
  mouseEntered_ = false;
  showBand(reportSelected_ && bSettingLabelEndabled_);
  setNeedsDisplay();
  callDelegate();
}

void MyReportImageView::mouseDown(const kit::Event& e) {
  kit::Point p = convertFromWindow(e.location);
  // Clicks on the edit control belong to it, and only while it is on the tile.
  if (settingsLabel_->superview() != nullptr && editControlRect().contains(p)) return;
  if (bSetDisabled_) return;
  toggle();
}

// A hit on the info text counts as a hit on the tile, so clicking the text still selects the
// report. Other subviews, such as the edit control, keep their own hits.
kit::View* MyReportImageView::hitTest(kit::Point p) {
  kit::View* hit = kit::View::hitTest(p);
  return hit == infoText_.get() ? this : hit;
}

void MyReportImageView::reportSelectAction() {
  if (bSetDisabled_) return;
  toggle();
}

// Works out the hover state from a window position instead of an enter or exit event. The edges
// count as inside: on a tile 100 wide, both x 0 and x 100 do. The delegate is not told.
void MyReportImageView::checkMousePointInsideIcon(const kit::Point& windowPoint) {
  kit::Point p = convertFromWindow(windowPoint);
  kit::Rect b = bounds();
  mouseEntered_ = p.x >= 0 && p.x <= b.width && p.y >= 0 && p.y <= b.height;
  setNeedsDisplay();
}

void MyReportImageView::draw(kit::Graphics& g, const kit::Rect&) {
  kit::Rect r = bounds();
  double x = r.x, y = r.y, w = r.width, h = r.height;
  if (bDrawTextOnly_) {
    infoText_->setAlignment(kit::TextAlignment::Center);
    infoText_->setTextColor(kit::Color::platformGrey());
    infoText_->setFont(toKitFont(GlobalVariableClass::sharedGlobalVariableClass().textFontWithSize10()));
    infoText_->setStringValue(infoTextString_);
    if (infoTextString_ == AppConfig::sharedConfigFile().getValueOfKey(1198)) infoText_->setFrame({5, h / 2 - 15, 80, 20});
    infoText_->setHidden(false);
  } else {
    infoText_->setHidden(true);
  }
  if (imageUnselected_) g.drawImage(*imageUnselected_, myFrameRect_);
  if (reportSelected_ || mouseEntered_) {
    // Strokes are centred on their path: this one covers insets 2.85 to 6.35 and the grey one 0.5
    // to 3.5. They overlap, so no gap shows, and the grey one, drawn second, lies on top.
    outline(g, {x + 4.6, y + 4.6, w - 9.2, h - 9.2}, 0, 3.5, kSelectedBlue);
    outline(g, {x + 2, y + 2, w - 4, h - 4}, 6, 3, kit::Color::grey(0.855));
  }
  if (reportSelected_) {
    if (selectMarkImage_) g.drawImage(*selectMarkImage_, {x + w - 25, y + h - 25, 25, 25});
    if (bSettingLabelEndabled_) g.fillRect(settingsLabel_->frame(), kBandBlue);
  } else if (mouseEntered_) {
    outline(g, {x + 1, y + 1, w - 2, h - 2}, 8, 1, kit::Color::grey(0.91));
  } else {
    outline(g, {x + 5, y + 5, w - 10, h - 10}, 4, 3, kit::Color::grey(0.855));
    outline(g, {x + 3.4, y + 3.4, w - 6.8, h - 6.8}, 4, 2, kit::Color::grey(0.91));
  }
}
