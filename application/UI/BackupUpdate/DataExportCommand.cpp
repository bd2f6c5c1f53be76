/*
 * Runs the meter export behind a save panel for "txt" files and hands its result back to the
 * caller. Exported and cancelled pass straight through; only a failure builds an alert, which
 * names the file that was not written.
 */
#include "DataExportCommand.h"

#include <filesystem>

#include "AlertBox.h"
#include "AppConfig.h"
#include "CDataExport.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "ScreenContext.h"

namespace {

constexpr int kExportFailedText = 2611;
constexpr int kExportTitleText = 1245;  // "Save"
constexpr int kOkText = 1202;

// This static pointer owns the alert, so the raw pointer captured by the button's action stays
// valid until the next failed export replaces the box.
std::unique_ptr<AlertBox>& lastAlert() {
  static std::unique_ptr<AlertBox> alert;
  return alert;
}

}  // namespace

int DataExportCommand::exportMeterData() {
  CDataExport exporter(savePanelChooser(kExportTitleText, "txt"));
  const int result = exporter.ExportMeterData();
  if (result != CDataExport::kFailed) return result;
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  // Only the last component of the path goes into the message, not its folder.
  const std::string name = std::filesystem::path(exporter.exportFilePath()).filename().string();
  auto& alert = lastAlert();
  alert = std::make_unique<AlertBox>(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight()));
  alert->createMyAlertBoxWithButton(1, localizedFormat(screen::text(kExportFailedText), {name}), " ",
                                    screen::text(kOkText), "", "", false);
  AlertBox* shown = alert.get();
  shown->setAction_FirstButton([shown] { shown->closeAlertBox(); });
  shown->addMyAlertBox();
  return result;
}

AlertBox* DataExportCommand::failureAlert() { return lastAlert().get(); }
