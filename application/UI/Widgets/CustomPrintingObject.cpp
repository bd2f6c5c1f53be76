#include "CustomPrintingObject.h"

#include "AppConfig.h"
#include "ScreenContext.h"

CustomPrintingObject::CustomPrintingObject() : customPrintView_(std::make_shared<kit::PrintAccessory>()) {
  customPrintView_->choices.resize(2);
}

void CustomPrintingObject::setPrintFiles(const std::string& blackAndWhite, const std::string& colour) {
  // The texts are read when printing: the string table is not loaded yet when this is made.
  customPrintView_->title = screen::text(1217);
  // Black and white is drawn in greys and printed in black only where the printer can.
  customPrintView_->choices[kBlackAndWhiteRow] = {blackAndWhiteTitle(), blackAndWhite, true};
  customPrintView_->choices[kColourRow] = {screen::text(1053), colour, false};
}

std::string CustomPrintingObject::blackAndWhiteTitle() {
  // The table's text doubles its ampersand and leaves out the blank after it.
  std::string title = screen::text(1027);
  for (size_t at = 0; (at = title.find("&&", at)) != std::string::npos; at += 2) title.replace(at, 2, "& ");
  return title;
}
