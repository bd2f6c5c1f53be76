/*
 * Lays out the save and restore boxes and runs their buttons as sequences of modal windows. A
 * restore passes the file panel, the reader, the check against the meter's data, the preview and
 * the confirmation in that order, and each of these can end it before the write starts. The
 * decoded backup is kept in decodeDeviceObject_, where the write's start action reads it. The
 * write itself is driven by a WriteBackController, whose result handler either moves to another
 * screen or returns this one to its normal state.
 */
#include "BackUpScreenView.h"

#include "AppConfig.h"
#include "BackupFileReader.h"
#include "CSaveBackup.h"
#include "Controller.h"
#include "FilePanel.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "MeterRestore.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "PanelTexts.h"
#include "RestorePreviewContent.h"
#include "RestoreWriteLink.h"
#include "SavePathChooser.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

constexpr int kHeaderText = 1030;
constexpr int kInstructionText = 1344;
constexpr int kSaveTitleText = 1246;
constexpr int kSaveText = 1247;
constexpr int kSaveButtonText = 1248;
constexpr int kRestoreTitleText = 1241;
constexpr int kSelectText = 1253;
constexpr int kRestoreText = 1207;
constexpr int kRestoreNoteText = 1541;
constexpr int kRestoreButtonText = 1242;
constexpr int kSaveErrorText = 1288;
constexpr int kCloseText = 1052;
constexpr int kRefusedTitleText = 1240;
constexpr int kRefusedText = 1300;
constexpr int kOkText = 1202;
constexpr int kConfirmTitleText = 1081;
constexpr int kConfirmText = 1235;
constexpr int kReplaceText = 1234;
constexpr int kCancelText = 1042;
constexpr int kLanguageCodeText = 1000;
constexpr double kBoxWidth = 346;
constexpr double kButtonHeight = 34;
constexpr int kMeterCategory = 1;
constexpr int kOwnTag = 13;
constexpr int kMeterUpdatedTag = 16;

// Portuguese (Portugal) texts need a taller instruction and wider buttons.
bool portugueseLayout() { return screen::text(kLanguageCodeText) == "PT_PT"; }

}  // namespace

// The y axis points up: each frame is placed by subtracting its height and a gap from the one
// above it, so header, footer and boxes have to be computed in this order.
BackUpScreenView::BackUpScreenView(const kit::Rect& frame) : ScreenMainView(frame) {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), ten = gv.tenPixelMeasure();
  const bool portuguese = portugueseLayout();

  const kit::Rect headerFrame = toKitRect(gv.mainHeaderFrameSize());
  header_ = addLabel(*this, headerFrame, kHeaderText, gv.headerFont());
  header_->setTextColor(toKitColor(gv.headerTextColor()));
  // The 20 extra units also move both boxes down, because boxY is derived from footerFrame.y.
  const double footerHeight = gv.footerBackupsHeight() + (portuguese ? 20 : 0);
  const kit::Rect footerFrame{tw, headerFrame.y - ten - footerHeight, 650, footerHeight};
  footer_ = addLabel(*this, footerFrame, kInstructionText, gv.instructionTextFont());

  const double boxHeight = gv.box1BackupsHeight();
  const double boxY = footerFrame.y - 1.2 * tw - boxHeight;
  box1_ = makeBox({tw, boxY, kBoxWidth, boxHeight});
  box2_ = makeBox({tw + kBoxWidth + tw, boxY, kBoxWidth, boxHeight});

  const double inner = kBoxWidth - 2 * tw;
  const double titleHeight = gv.customMessage1_headerBackupsHeight(), textHeight = gv.customMessage1_footerBackupsHeight();
  // These positions count from the box's own bottom edge. With a box height of 200, a title height
  // of 20, a text height of 60 and a gap of 10, titleY is 170 and textY is 100.
  const double titleY = boxHeight - ten - titleHeight, textY = titleY - ten - textHeight;
  // Both boxes use the same offsets, so their titles and texts line up across the screen.
  for (auto [box, title, body] : {std::tuple{box1_, kSaveTitleText, kSaveText}, std::tuple{box2_, kRestoreTitleText, kRestoreText}}) {
    addLabel(*box, {tw, titleY, inner, titleHeight}, title, gv.textFontBoldWithSize14());
    addLabel(*box, {tw, textY, inner, textHeight}, body, gv.instructionTextFont());
  }
  const double noteHeight = gv.messageLabelBackupsHeight();
  addLabel(*box2_, {tw, textY - ten - noteHeight, inner, noteHeight}, kRestoreNoteText, gv.instructionTextFont());

  const double buttonWidth = gv.SaveBackUpFile_buttonBackupsWidth() + (portuguese ? 80 : 0);
  SaveBackUpFile_button_ = makeButton(*box1_, buttonWidth, kSaveButtonText);
  // Captures a plain this: a shared pointer held in the button's action would make the view own
  // itself through its button and never be freed.
  SaveBackUpFile_button_->setAction([this](kit::Control&) { setAction_SaveBackUpFile(); });
  RestoreSettings_button_ = makeButton(*box2_, buttonWidth, kRestoreButtonText);
  RestoreSettings_button_->setAction([this](kit::Control&) { setAction_RestoreSettings(); });
  setDrawHandler([](kit::View& v, kit::Graphics& g) {
    cairo_set_source_rgb(g.cr(), 1, 1, 1);
    cairo_rectangle(g.cr(), 0, 0, v.frame().width, v.frame().height);
    cairo_fill(g.cr());
  });
}

// Defined here because the header only forward-declares stBackupDeviceObject, and the unique_ptr
// member needs the complete type to delete it.
BackUpScreenView::~BackUpScreenView() = default;

std::shared_ptr<CustomLabel> BackUpScreenView::addLabel(kit::View& parent, const kit::Rect& frame, int textId,
                                                        const AppFont& font) {
  auto label = std::make_shared<CustomLabel>(frame, screen::text(textId));
  label->setFont(toKitFont(font));
  // A default that the caller may replace afterwards, as the constructor does for the header.
  label->setTextColor(toKitColor(screen::state().informativeTextColor()));
  label->setDrawsBackground(false);
  parent.addSubview(label);
  return label;
}

std::shared_ptr<CustomBox> BackUpScreenView::makeBox(const kit::Rect& frame) {
  auto box = std::make_shared<CustomBox>(frame);
  box->initializeUnicolor(kit::Color::white());
  box->setLineColor(kit::Color::grey(0.702));
  box->setBordered(true);
  addSubview(box);
  return box;
}

std::shared_ptr<CustomButton> BackUpScreenView::makeButton(CustomBox& box, double width, int titleId) {
  const double tw = screen::state().twentyPixelMeasure();
  // The button sits one measure in from the left and bottom edges of its box, whatever the box's
  // height.
  auto button = std::make_shared<CustomButton>(kit::Rect(tw, tw, width, kButtonHeight));
  button->setTitle(screen::text(titleId));
  button->setFont(toKitFont(screen::state().textFontBoldWithSize12()));
  button->setBrownButton(true);
  box.addSubview(button);
  return button;
}

// ---- save

void BackUpScreenView::setAction_SaveBackUpFile() {
  CSaveBackup save(savePanelChooser(kSaveButtonText, "mrx"));
  // Results other than kFailed end here without a message.
  if (save.SaveBackup() == CSaveBackup::kFailed) showSaveError(save.backupFilePath());
}

void BackUpScreenView::showSaveError(const std::string& path) {
  GlobalVariableClass& gv = screen::state();
  // The file name and the volume name fill the alert text in this order.
  const CSaveBackup::SaveErrorNames names = CSaveBackup::saveErrorNames(path);
  saveErrorAlert_ = std::make_unique<AlertBox>(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight()));
  saveErrorAlert_->createMyAlertBoxWithButton(
      1, localizedFormat(screen::text(kSaveErrorText), {names.fileName, names.volumeName}), " ",
      screen::text(kCloseText), " ", " ", false);
  // The alert object stays in saveErrorAlert_ after it is closed, until the next failed save
  // replaces it, so the action can hold a raw pointer.
  AlertBox* alert = saveErrorAlert_.get();
  alert->setAction_FirstButton([alert] { alert->closeAlertBox(); });
  alert->addMyAlertBox();
}

// ---- restore

void BackUpScreenView::showRestoreRefused(const std::string& why) {
  // The specific reason is only printed; the alert shows the same text for every refusal.
  eprintf(1, "Restore refused: %s\n", why.c_str());
  alertN_ = std::make_unique<AlertBox>(kit::Rect(350, 50, 400, 150));
  alertN_->createMyAlertBoxWithButton(1, screen::text(kRefusedTitleText), screen::text(kRefusedText),
                                      screen::text(kOkText), "", "", false);
  alertN_->alertMessageLabel()->setFrame({12, 82, 360, 54});
  AlertBox* alert = alertN_.get();
  alert->setAction_FirstButton([alert] { alert->closeAlertBox(); });
  alert->addMyAlertBox();
}

void BackUpScreenView::setAction_RestoreSettings() {
  const std::string folder = CSaveBackup::backupFolder();
  kit::FilePanel panel = kit::FilePanel::openPanel();
  kit::FilePanelRequest& request = panel.request();
  panelTexts::apply(request, kHeaderText, kSelectText);  // the preview window that follows is "Restore Settings"
  request.directory = folder;
  request.allowedTypes = {"mrx"};
  request.canChooseFiles = true;
  request.canChooseDirectories = false;
  request.allowsMultipleSelection = false;
  const kit::FilePanelResult answer = panel.runModal();
  // Leaving the panel without a file is no refusal, so no alert appears.
  if (!answer.ok || answer.path().empty()) return;
  const std::string path = answer.path();

  // The file is refused whole before anything of it is used.
  BackupFileReader reader;
  if (reader.read(path) != BackupFileReader::kRead) return showRestoreRefused(reader.refusal());
  bool calcLockEnabled = false;
  // The backup is compared with the UI copy of the meter's data. calcLockEnabled is passed on from
  // here to the write.
  if (MeterRestore::check(*reader.backup(), stDeviceObject::sharedDevObj(), calcLockEnabled) != MeterRestore::kSucceeded)
    return showRestoreRefused("the backup's glucose unit, language or insulin calculator differs from the meter's");
  // Ownership moves out of the local reader only after both checks, so a refused file leaves the
  // previously decoded backup in place.
  decodeDeviceObject_ = reader.takeBackup();

  // The screen's view list may let go of this view while the modal windows run. This reference
  // keeps the members used after runModal() alive until the method returns.
  auto keep = shared_from_this();
  const RestorePreviewContent content(*decodeDeviceObject_, AppConfig::sharedConfigFile(),
                                      screen::state().HideInsulinCalcInfo(), path, reader.creationTime());
  meterSettingsWindow_ = std::make_unique<BackUpScreenWindow>(content);
  const bool restore = meterSettingsWindow_->runModal();
  // The preview is destroyed before the confirmation opens; from here on
  // meterSettingsWindowClose() finds no window and does nothing.
  meterSettingsWindow_.reset();
  if (restore && confirmRestore()) restoreDeviceObject(calcLockEnabled);
}

bool BackUpScreenView::meterSettingsWindowClose() {
  // Only closes the window: runModal() may still be running on it, so destroying it is left to
  // setAction_RestoreSettings().
  if (meterSettingsWindow_) meterSettingsWindow_->close();
  return true;
}

bool BackUpScreenView::confirmRestore() {
  GlobalVariableClass& gv = screen::state();
  alert_ = std::make_unique<AlertBox>(kit::Rect(0, 0, 500, 180));
  alert_->createMyAlertBoxWithButton(2, screen::text(kConfirmTitleText), screen::text(kConfirmText),
                                     screen::text(kReplaceText), screen::text(kCancelText), "", false);
  alert_->setCancelButton(1);
  alert_->alertMessageLabel()->setFont(toKitFont(gv.textFontBoldWithSize16()));
  alert_->customMessageLabel()->setFont(toKitFont(gv.textFontWithSize14()));
  AlertBox* alert = alert_.get();
  // The answer is shared with the action because alert_ outlives this call and a reference to a
  // local would dangle. Only the first button sets it, so closing the alert in another way counts
  // as a refusal.
  auto replace = std::make_shared<bool>(false);
  alert->setAction_FirstButton([alert, replace] {
    *replace = true;
    alert->closeAlertBox();
  });
  alert->setAction_SecondButton([alert] { alert->closeAlertBox(); });
  // The answer is read on the next line, so this call has to last until the alert is closed.
  alert->addMyAlertBox();
  return *replace;
}

// The write runs as a save of the editors: the status bar says "saving", the progress window
// stays until the meter has answered. Only a restore the meter took changes the screens' copy.
void BackUpScreenView::restoreDeviceObject(bool calcLockEnabled) {
  ScreenOperations::resetMeterNavigationID();
  // One object serves the write link, the start action and the result handler, so failureReason()
  // below belongs to the run started here.
  auto restore = std::make_shared<MeterRestore>();
  WriteBackPolicy policy;
  policy.ownTag = kOwnTag;
  // The restore's own time limit decides; the controller's is a last resort.
  policy.timeoutSeconds = MeterRestore::kTimeLimitMs / 1000.0 + 5;
  restoreWindows_ = std::make_shared<SaveProgressWindows>(toKitRect(screen::state().progressBarViewRectGlobal()));
  auto controller = WriteBackController::create(policy, std::make_shared<RestoreWriteLink>(restore), restoreWindows_);
  // Both lambdas hold self, so the view and its decoded backup exist for as long as the controller
  // keeps them.
  auto self = std::static_pointer_cast<BackUpScreenView>(shared_from_this());
  controller->start(
      [self, restore, calcLockEnabled] {
        // Turns the restore's result into the start action's code: 0 when it succeeded, -1 for
        // anything else.
        return restore->restoreDeviceObject(*self->decodeDeviceObject_, calcLockEnabled) == MeterRestore::kSucceeded ? 0 : -1;
      },
      [self, restore](WriteBackController::Result result) {
        self->lastRestoreResult_ = result;
        GlobalVariableClass& gv = screen::state();
        NavigationController::setRepeatBlock(0);
        if (WriteBackController::succeeded(result)) {
          // The flag is off only while execute() changes the screen, and is set to true again
          // right after.
          gv.setBShowLearnMoreButton(false);
          Controller::sharedController().execute(kMeterCategory, kMeterUpdatedTag);
          gv.setBShowLearnMoreButton(true);
          return;
        }
        // Nothing of the screen is unsaved: the user stays here, free to go.
        eprintf(1, "Restore failed: %s\n", restore->failureReason().c_str());
        gv.dirty = false;
        gv.setBCanceledOperation(false);
        gv.setBCanChangeLeftNavigation(true);
        // The list mixes different kinds of screen parts, so the cast picks out the status bar. It
        // gets back the status that the screen model gave it at creation, in place of the saving
        // one.
        for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews())
          if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) bar->changeStatus(kStatusConnectedWithChecks);
      });
  // Without this wait the method would return with the write still under way and give up its own
  // hold on the controller.
  controller->waitWhileWindowsUp();
  ScreenOperations::resetMeterNavigationID();
}
