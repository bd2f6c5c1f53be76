#pragma once
// The personalisation editor: the picture the meter shows on its home screen, chosen among 18
// tiles (the meter's Default look, 16 stock pictures, My Picture). A click always leaves exactly
// the clicked tile selected; it counts as a change when it chose another tile. A save writes the
// theme number (command 18) and, for My Picture, the custom theme bitmap (command 20); a bitmap
// that is missing or not one the meter takes fails the save with its alert and sends nothing.
//
// When the meter holds a picture of its own, it becomes My Picture's files in the user's folder
// (CustomThemeFiles) as the screen is built; when they cannot be written, an alert says so and
// the screen works on. Without a picture, a click on My Picture opens the crop window to make
// one; the tile's edit control opens it to make another.
#include <array>
#include <memory>
#include <string>

#include "CropViewController.h"
#include "CustomBox.h"
#include "CustomLabel.h"
#include "MyReportImageView.h"
#include "PictureNotKeptAlert.h"
#include "Timer.h"
#include "WriteBackEditor.h"

class AlertBox;

class PersonalizationView : public WriteBackEditor, private MyReportImageViewDelegate, public CropViewCaller {
 public:
  static constexpr int kOwnTag = 14;
  static constexpr int kTileCount = 18;
  static constexpr int kDefaultTheme = 17;
  static constexpr int kMyPictureTheme = 0;

  explicit PersonalizationView(const kit::Rect& frame);
  ~PersonalizationView() override;

  int iSelectedIconIndex() const { return iSelectedIconIndex_; }
  // The tile of theme `theme` (0-17).
  MyReportImageView& tile(int theme) const { return *tiles_.at(static_cast<size_t>(theme)); }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

  // The crop window's answer: the picture set (shown on the My Picture tile) or null (the
  // selection goes back to the tile chosen before).
  void setMyPictureImage(std::shared_ptr<kit::Image> picture) override;
  void iconMyPictureEditClicked();
  // The alert that the meter's picture could not be kept (null when it was).
  AlertBox* notKeptAlert() const { return notKeptAlert_.get(); }
  // The crop window made last (null before the first).
  CropViewController* cropViewController() const { return objCropViewController_.get(); }

 protected:
  int saveChanges() override;

 private:
  void createTiles(const kit::Rect& area);
  void tellPictureNotKept(const CustomThemeFiles::Written& why);
  void setAllReport(bool selected);
  void setSelectIcon();
  void mouseClickedInReport(MyReportImageView& tile) override;
  // The theme number of a tile's identifier; -1 for none.
  static int themeOf(const std::string& identifier);

  int iSelectedIconIndex_ = kDefaultTheme;
  int iPreviouslySelectedImage_ = kDefaultTheme;
  std::shared_ptr<CustomLabel> labelHeader_, labelSubHeader_;
  std::shared_ptr<CustomBox> personalizationIconsBox_;
  std::array<std::shared_ptr<MyReportImageView>, kTileCount> tiles_;  // by theme number
  std::unique_ptr<CropViewController> objCropViewController_;
  std::shared_ptr<kit::Timer> enableTimer_;  // gives the My Picture tile back its clicks
  std::unique_ptr<AlertBox> notKeptAlert_;
};
