#include "PictureNotKeptAlert.h"

#include "AlertBox.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "ScreenContext.h"

namespace {
constexpr int kOkText = 1202;
// Half again as tall as other alerts: the detail names a whole path (in a home folder, with a
// user's long name), which takes five lines in the longer translations.
constexpr double kHeightScale = 1.5;
}  // namespace

std::string PictureNotKeptAlert::detail(const Texts& texts, const CustomThemeFiles::Written& why) {
  using Outcome = CustomThemeFiles::Written::Outcome;
  switch (why.outcome) {
    case Outcome::InTheWay: return localizedFormat(screen::text(texts.inTheWay), {why.path});
    case Outcome::FileNotReplaceable: return localizedFormat(screen::text(texts.fileNotReplaceable), {why.path});
    case Outcome::NoRoom: return screen::text(texts.noRoom);
    case Outcome::NotAPicture: return screen::text(texts.notAPicture);
    case Outcome::FolderNotWritable:
    case Outcome::Written: break;
  }
  return localizedFormat(screen::text(texts.folderNotWritable), {why.path});
}

std::unique_ptr<AlertBox> PictureNotKeptAlert::show(const Texts& texts, const CustomThemeFiles::Written& why) {
  GlobalVariableClass& gv = screen::state();
  auto alert = std::make_unique<AlertBox>(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight() * kHeightScale));
  alert->createMyAlertBoxWithButton(1, screen::text(texts.title), detail(texts, why), screen::text(kOkText), "", "", false);
  AlertBox* shown = alert.get();
  shown->setAction_FirstButton([shown] { shown->closeAlertBox(); });
  shown->beginAlertBox();
  return alert;
}
