#include "PictureNotKeptAlert.h"

#include "AlertBox.h"
#include "CustomThemeFiles.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "ScreenContext.h"

namespace {
constexpr int kOkText = 1202;
}  // namespace

std::unique_ptr<AlertBox> PictureNotKeptAlert::show(int title, int detail) {
  GlobalVariableClass& gv = screen::state();
  auto alert = std::make_unique<AlertBox>(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight()));
  alert->createMyAlertBoxWithButton(1, screen::text(title), localizedFormat(screen::text(detail), {CustomThemeFiles::folder()}),
                                    screen::text(kOkText), "", "", false);
  AlertBox* shown = alert.get();
  shown->setAction_FirstButton([shown] { shown->closeAlertBox(); });
  shown->beginAlertBox();
  return alert;
}
