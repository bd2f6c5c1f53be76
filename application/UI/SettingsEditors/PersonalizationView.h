#pragma once
// The personalisation editor: the picture the meter shows on its home screen, chosen among 18
// tiles (the meter's Default look, 16 stock pictures, My Picture). A click always leaves exactly
// the clicked tile selected and counts as a change. A save writes the theme number (command 18)
// and, for My Picture, the custom theme bitmap (command 20); a bitmap that is missing or not one
// the meter takes fails the save with its alert and sends nothing.
//
// When the meter holds a picture of its own, it becomes My Picture's files in the user's folder
// (CustomThemeFiles) as the screen is built.
#include <array>
#include <memory>
#include <string>

#include "CustomBox.h"
#include "CustomLabel.h"
#include "MyReportImageView.h"
#include "WriteBackEditor.h"

class PersonalizationView : public WriteBackEditor, private MyReportImageViewDelegate {
 public:
  static constexpr int kOwnTag = 14;
  static constexpr int kTileCount = 18;
  static constexpr int kDefaultTheme = 17;
  static constexpr int kMyPictureTheme = 0;

  explicit PersonalizationView(const kit::Rect& frame);

  int iSelectedIconIndex() const { return iSelectedIconIndex_; }
  // The tile of theme `theme` (0-17).
  MyReportImageView& tile(int theme) const { return *tiles_.at(static_cast<size_t>(theme)); }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  int saveChanges() override;

 private:
  void createTiles(const kit::Rect& area);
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
};
