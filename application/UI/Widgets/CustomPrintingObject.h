#pragma once
// The print dialog's choice between black-and-white and colour printing: row 0 black and white,
// row 1 colour. The application delegate keeps one for the whole run. The print colour screen
// keeps its row in step with the colour-print preference; the report view selects the row of
// the preference, hands the choice to the print dialog with both prepared print files, and the
// row the user leaves chosen there says which file is printed. A choice made in the dialog is
// for that print only: the preference stays as the print colour screen set it.
#include <memory>
#include <string>

#include "PrintService.h"

class CustomPrintingObject {
 public:
  static constexpr int kBlackAndWhiteRow = 0;
  static constexpr int kColourRow = 1;

  CustomPrintingObject();

  // The accessory shown in the print dialog.
  const std::shared_ptr<kit::PrintAccessory>& customPrintView() const { return customPrintView_; }

  void selectColour(bool colour) { customPrintView_->select(colour ? kColourRow : kBlackAndWhiteRow); }
  bool colourSelected() const { return customPrintView_->selected == kColourRow; }

  // Names the files the two rows print, with the rows' texts; "" for both forgets them.
  void setPrintFiles(const std::string& blackAndWhite, const std::string& colour);

  // The black-and-white choice's caption ("Black & White").
  static std::string blackAndWhiteTitle();

 private:
  std::shared_ptr<kit::PrintAccessory> customPrintView_;
};
