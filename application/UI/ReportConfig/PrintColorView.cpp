/*
 * Shows two picture tiles as a radio pair and keeps the report settings in step with them. The
 * constructor selects a tile from the stored setting; from then on the tiles themselves hold the
 * choice. A click arrives through the tile delegate, moves the selection, passes it to the print
 * dialog and then saves it. Saving hands this view to UpdateReportObject as the editor, and
 * applyToReportSettings reads the choice back from the colour tile.
 */
#include "PrintColorView.h"

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "CommonButtonActionClass.h"
#include "CustomPrintingObject.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenShell.h"
#include "UpdateReportObject.h"

PrintColorView::PrintColorView(const kit::Rect& frame) : PreferenceView(frame) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  AppConfig& strings = AppConfig::sharedConfigFile();
  UpdateReportObject().arriveAtPreferenceScreen(true);
  const double W = frame.width, H = frame.height, twenty = gv.twentyPixelMeasure();
  const kit::Rect footer = addHeaders(1217, 1255, gv.footerReportPreferencesPrintColorHeight());

  // The box scales with the frame: 846 by 646 gives a box of 778 by 180. The tiles and captions
  // inside keep fixed sizes.
  const double boxHeight = H * 180 / 646;
  outerbox_ = std::make_shared<CustomBox>(kit::Rect{twenty, footer.y - twenty - boxHeight, width778(W), boxHeight});
  outerbox_->setLineColor(kit::Color::grey(0.702));
  outerbox_->setStartColor(kit::Color::grey(0.945));
  outerbox_->setStopColor(kit::Color::grey(0.97));
  outerbox_->setMultiColor(false);
  outerbox_->setBordered(true);
  addSubview(outerbox_);

  const auto makeTile = [&](double x, const char* picture, const char* identifier) {
    auto tile = std::make_shared<MyReportImageView>(kit::Rect{x, 55, 100, 100});
    tile->setImageForSelected(gv.imageFolderPath() + picture);
    tile->setIdentifierForMyView(identifier);
    // The tile reports its clicks to this view, which is how mouseClickedInReport gets called.
    tile->setDelegateToMyView(this);
    outerbox_->addSubview(tile);
    return tile;
  };
  selectBnW_ = makeTile(twenty, "BlackandWhite_Icon.png", "BnW");
  // With a twenty-point measure the first tile spans x 20 to 120 and this one starts at 140. The
  // captions sit at y 25, under the tiles at y 55, because y grows upwards.
  selectColored_ = makeTile(twenty + 100 + twenty, "Color_Icon.png", "Colored");

  const double captionHeight = gv._BnWHeight();
  BnW_ = std::make_shared<CustomLabel>(kit::Rect{twenty + 3, 25, 110, captionHeight},
                                       CustomPrintingObject::blackAndWhiteTitle());
  colored_ = std::make_shared<CustomLabel>(kit::Rect{selectColored_->frame().x + 3, 25, 120, captionHeight},
                                           strings.getValueOfKey(1053));
  for (CustomLabel* caption : {BnW_.get(), colored_.get()}) caption->setFont(toKitFont(gv.textFontWithSize12()));
  outerbox_->addSubview(BnW_);
  outerbox_->addSubview(colored_);

  // Any nonzero setting counts as colour. The two calls get opposite values, so exactly one tile
  // starts out selected.
  const bool colour = CReportSettingVO::Instance().isColorPrint() != 0;
  selectColored_->setReportSelected(colour);
  selectBnW_->setReportSelected(!colour);
}

void PrintColorView::mouseClickedInReport(MyReportImageView& tile) {
  // A radio choice: a click on the chosen tile keeps it chosen.
  const bool colour = tile.identifier() == "Colored";
  // The tiles must change before updateReportObject runs, because the setting is taken from their
  // state and not from the click. An identifier other than "Colored" selects black and white.
  selectBnW_->setReportSelected(!colour);
  selectColored_->setReportSelected(colour);
  // The print dialog's choice follows the preference.
  if (ScreenShell* shell = ScreenShell::shared()) shell->customPrintObject().selectColour(colour);
  updateReportObject();
}

void PrintColorView::applyToReportSettings(CReportSettingVO& settings) {
  // Asking one tile is enough, since the other is given the opposite state wherever the selection
  // is set.
  settings.setColorPrint(selectColored().reportSelected() ? 1 : 0);
}

bool PrintColorView::updateReportObject() {
  UpdateReportObject store;
  // The choice has to be in the settings before they are written, or the file would get the
  // previous one.
  store.applyEditor(*this);
  store.reportSettingWrite();
  return true;
}

bool PrintColorView::cleanUpViews() {
  updateReportObject();
  return true;
}

void PrintColorView::viewOnScreenAction() { CommonButtonActionClass::viewOnScreenButtonAction(*this); }
