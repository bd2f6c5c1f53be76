#pragma once
// The crop area of the My Picture window: the loaded picture drawn zoomed (1.0 to 2.5) around
// the view's centre plus the offset the user dragged it by, under a fixed 160 x 165 frame in the
// middle; everything outside the frame is veiled in white. The hand cursors show that the
// picture can be dragged; a click in the frame (without a drag) asks the controller to open a
// file. Set Picture takes the framed part as the meter's custom theme.
#include <memory>
#include <optional>
#include <string>

#include "CustomThemeFiles.h"
#include "Image.h"
#include "PictureFile.h"
#include "View.h"

class CropView : public kit::View {
 public:
  // The one request the crop area makes of its controller (CropViewController).
  class Owner {
   public:
    // Opens a file panel for a picture.
    virtual void openPanel() = 0;

   protected:
    ~Owner() = default;
  };

  static constexpr double kFrameWidth = 160;
  static constexpr double kFrameHeight = 165;
  static constexpr double kMinZoom = 1.0;
  static constexpr double kMaxZoom = 2.5;

  explicit CropView(const kit::Rect& frame);

  void setAnObject(Owner* controller) { anObject_ = controller; }
  // The picture to load next and its kind: the file is decoded as that kind only.
  void setImagePath(const std::string& path, kit::PictureFile::Kind kind) {
    imagePath_ = path;
    imageKind_ = kind;
  }
  const std::string& imagePath() const { return imagePath_; }
  // Loads the picture at imagePath at zoom 1.0, keeping the offset; false when it is not of its
  // kind, cannot be decoded or is refused (there is then no picture to draw), `reason` saying why.
  bool imageAdd(std::string* reason = nullptr);
  // Takes the picture decoded from imagePath as imageAdd does; null (with the reason) leaves no
  // picture to draw.
  void imageDecoded(std::shared_ptr<kit::Image> image, const std::string& reason);
  bool hasImage() const { return image_ != nullptr; }
  const std::shared_ptr<kit::Image>& image() const { return image_; }
  void setZoomValue(double zoom);
  double stretchValue() const { return stretchValue_; }
  kit::Point mouseDraggingdiff() const { return mouseDraggingdiff_; }
  const kit::Rect& selectedArea() const { return selectedArea_; }
  void setInfoTextString(const std::string& text) { infoTextString_ = text; setNeedsDisplay(); }
  const std::string& infoTextString() const { return infoTextString_; }
  void setBDrawTextOnly(bool on) { bDrawTextOnly_ = on; setNeedsDisplay(); }
  bool bDrawTextOnly() const { return bDrawTextOnly_; }
  bool isMouseInside() const { return !m_bMouseStatus_; }

  // Set Picture: the framed part, as shown, becomes the custom theme bitmap and its preview;
  // cropedImage is then the grey picture. Otherwise nothing was written, and the answer says why.
  CustomThemeFiles::Written saveCropedImageToFile();
  std::shared_ptr<kit::Image> cropedImage() const { return cropedImage_; }

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;
  void mouseEntered(const kit::Event& e) override;
  void mouseExited(const kit::Event& e) override;
  void mouseDown(const kit::Event& e) override;
  void mouseDragged(const kit::Event& e) override;
  void mouseUp(const kit::Event& e) override;
  std::optional<kit::Cursor> cursorAt(kit::Point p) const override;

 private:
  // The framed part of the view as displayed (160 x 165 pixels), or null.
  cairo_surface_t* framedPicture();
  bool strictlyInsideFrame(kit::Point p) const;

  Owner* anObject_ = nullptr;
  kit::Rect selectedArea_;
  kit::Point centerPoint_;
  std::shared_ptr<kit::Image> image_;
  std::string imagePath_;
  kit::PictureFile::Kind imageKind_ = kit::PictureFile::Kind::Png;
  double normalWidth_ = 0, normalHeight_ = 0;
  double stretchValue_ = kMinZoom;
  kit::Point mouseDraggingdiff_;
  kit::Point mouseInitialPoit_;
  kit::Point diffAtMouseDown_;
  bool bDragged_ = false;
  bool pressed_ = false;
  bool m_bMouseStatus_ = true;  // the pointer is outside
  bool bDrawTextOnly_ = false;
  std::string infoTextString_ = " ";
  std::shared_ptr<kit::Image> cropedImage_;
};
