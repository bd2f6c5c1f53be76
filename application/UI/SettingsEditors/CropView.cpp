/*
 * Lets the user place a picture under a fixed frame and saves what the frame shows as the custom
 * theme. Loading sets the picture's size and resets the zoom, dragging changes only the offset,
 * and draw combines them around the view's centre. Saving takes a snapshot of the view itself, so
 * the result matches the display. The path must be set before a picture is loaded or handed in
 * decoded, since it is also used to report failures.
 */
#include "CropView.h"

#include <cairo.h>

#include "AttributedString.h"
#include "CustomThemeFiles.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"
#include "Window.h"
#include "fileio.h"

namespace {
constexpr double kVeilOpacity = 0.6;
}  // namespace

CropView::CropView(const kit::Rect& frame) : kit::View(frame) {
  // Centres the frame once, from the size given here: a view 460 wide puts its left edge at (460 -
  // 160) / 2 = 150.
  selectedArea_ = {(frame.width - kFrameWidth) / 2, (frame.height - kFrameHeight) / 2, kFrameWidth, kFrameHeight};
  centerPoint_ = {frame.width / 2, frame.height / 2};
  addTrackingArea(bounds());
}

bool CropView::imageAdd(std::string* reason) {
  std::string why;
  std::shared_ptr<kit::Image> image = kit::PictureFile::load(imagePath_, imageKind_, &why);
  if (image == nullptr && reason != nullptr) *reason = why;
  imageDecoded(std::move(image), why);
  return image_ != nullptr;
}

// The old picture is replaced even when the new one is null, so a failed load leaves none on
// display. The drag offset is not touched.
void CropView::imageDecoded(std::shared_ptr<kit::Image> image, const std::string& reason) {
  image_ = std::move(image);
  stretchValue_ = kMinZoom;
  if (image_ == nullptr) {
    eprintf(1, "The picture %s could not be read: %s\n", imagePath_.c_str(), reason.c_str());
    normalWidth_ = normalHeight_ = 0;
  } else {
    normalWidth_ = image_->size().width;
    normalHeight_ = image_->size().height;
  }
  setNeedsDisplay();
}

// The zoom is stored as given, so the caller keeps it between kMinZoom and kMaxZoom.
void CropView::setZoomValue(double zoom) {
  stretchValue_ = zoom;
  setNeedsDisplay();
}

void CropView::draw(kit::Graphics& g, const kit::Rect&) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  if (bDrawTextOnly_) {
    kit::TextStyle style;
    style.font = toKitFont(gv.textFontWithSize14());
    style.color = kit::Color::grey(0.5);
    style.alignment = kit::TextAlignment::Center;
    style.vertical = kit::VerticalAlignment::Center;
    g.drawText(kit::AttributedString(infoTextString_), bounds(), style);
  }
  if (image_ != nullptr) {
    // A 400 x 300 picture at zoom 1.5 becomes 600 x 450. With the centre at (230, 200) and an
    // offset of (10, 0) its corner lies at (-60, -25).
    const double w = normalWidth_ * stretchValue_, h = normalHeight_ * stretchValue_;
    const kit::Point centre{centerPoint_.x + mouseDraggingdiff_.x, centerPoint_.y + mouseDraggingdiff_.y};
    g.drawImage(*image_, {centre.x - w / 2, centre.y - h / 2, w, h});
  }
  // The veil: the view with the frame cut out of it.
  cairo_t* cr = g.cr();
  cairo_save(cr);
  const kit::Rect b = bounds();
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_rectangle(cr, selectedArea_.x, selectedArea_.y, selectedArea_.width, selectedArea_.height);
  // Points in the frame lie in both rectangles, an even count, and stay clear; points outside it
  // lie in one and are filled.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgba(cr, 1, 1, 1, kVeilOpacity);
  cairo_fill(cr);
  cairo_restore(cr);
}

void CropView::mouseEntered(const kit::Event&) { m_bMouseStatus_ = false; }

void CropView::mouseExited(const kit::Event&) { m_bMouseStatus_ = true; }

std::optional<kit::Cursor> CropView::cursorAt(kit::Point) const {
  return pressed_ ? kit::Cursor::ClosedHand : kit::Cursor::OpenHand;
}

// pressed_ must be set before the pointer event is sent on, because cursorAt reads it to choose
// the closed hand.
void CropView::mouseDown(const kit::Event& e) {
  bDragged_ = false;
  pressed_ = true;
  mouseInitialPoit_ = convertFromWindow(e.location);
  diffAtMouseDown_ = mouseDraggingdiff_;
  // The window picks the cursor on pointer movement: the pointer stands still, now pressed.
  if (kit::Window* w = window()) {
    kit::Event moved = e;
    moved.type = kit::EventType::MouseMoved;
    w->sendEvent(moved);
  }
}

// Each drag moves the picture on from where the previous one left it.
void CropView::mouseDragged(const kit::Event& e) {
  bDragged_ = true;
  const kit::Point p = convertFromWindow(e.location);
  // Measured from the press and not from the last event, so no error builds up. Pressing at (100,
  // 100) with offset (20, 0) and dragging to (130, 90) gives (50, -10).
  mouseDraggingdiff_ = {diffAtMouseDown_.x + p.x - mouseInitialPoit_.x, diffAtMouseDown_.y + p.y - mouseInitialPoit_.y};
  setNeedsDisplay();
}

void CropView::mouseUp(const kit::Event& e) {
  pressed_ = false;
  // The window picks the cursor again after this event.
  if (!bDragged_ && strictlyInsideFrame(convertFromWindow(e.location)) && anObject_ != nullptr) anObject_->openPanel();
}

// A point exactly on the frame's edge counts as outside.
bool CropView::strictlyInsideFrame(kit::Point p) const {
  const kit::Rect& f = selectedArea_;
  return p.x > f.x && p.x < f.maxX() && p.y > f.y && p.y < f.maxY();
}

// The caller owns the returned surface and must destroy it; null means that no snapshot could be
// had. The veil does not tint the result, as draw leaves the frame clear.
cairo_surface_t* CropView::framedPicture() {
  std::shared_ptr<kit::Image> whole = snapshot();
  if (whole == nullptr) return nullptr;
  // Image rows run top down; the view's y runs upwards.
  const double top = frame().height - selectedArea_.maxY();
  cairo_surface_t* framed = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kFrameWidth),
                                                       static_cast<int>(kFrameHeight));
  cairo_t* cr = cairo_create(framed);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The negative offsets move the frame's top left corner to the new surface's origin: with the
  // frame at x 150, snapshot column 150 lands in column 0.
  cairo_set_source_surface(cr, whole->surface(), -selectedArea_.x, -top);
  cairo_paint(cr);
  cairo_destroy(cr);
  return framed;
}

// The outcome starts as NotAPicture, which is the answer when there is no framed surface. A failed
// save also clears the cropped picture of an earlier one.
CustomThemeFiles::Written CropView::saveCropedImageToFile() {
  cairo_surface_t* framed = framedPicture();
  CustomThemeFiles::Written written;
  written.outcome = CustomThemeFiles::Written::Outcome::NotAPicture;
  if (framed != nullptr) {
    written = CustomThemeFiles::writeFromPicture(framed);
    cairo_surface_destroy(framed);
  }
  // The grey picture as written, from the preview's own bytes.
  cropedImage_ = written ? kit::PictureFile::decode(written.preview, kit::PictureFile::Kind::Png) : nullptr;
  if (!written) eprintf(1, "The framed picture could not be written as the custom theme\n");
  return written;
}
