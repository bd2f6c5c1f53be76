/*
 * Builds the viewer's tool bar and turns its controls into page changes, printing, saving and
 * leaving the viewer. The list and both arrows end in showPage, which stores the page number, has
 * the report view display that page and then brings list, arrows and counter into line with it.
 * Pages count from 1 through the whole planned set, and 0 stands for an empty one. The set must be
 * planned before construction, because the list is filled once, from the document as it then is.
 * Printing plans the set anew, so the current page is looked up again afterwards.
 */
#include "ReportViewerComponent.h"

#include <filesystem>

#include "AlertBox.h"
#include "AutoSavePath.h"
#include "BundleImages.h"
#include "CustomCombinationButtonCell.h"
#include "CReportSettingVO.h"
#include "Controller.h"
#include "FilePanel.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "NavigationController.h"
#include "PanelTexts.h"
#include "ReportMessageWindow.h"
#include "ReportView.h"
#include "ReportsSideViewVO.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "Window.h"
#include "stDeviceObject.h"

namespace {

constexpr int kPrintText = 1216;
constexpr int kSaveText = 1245;
constexpr int kModifyText = 1185;
constexpr int kReplaceQuestionText = 1287;
constexpr int kReplaceDetailText = 1008;
constexpr int kReplaceText = 1234;
constexpr int kCancelText = 1042;
constexpr int kCloseText = 1052;
constexpr int kPreviousPageText = 2801, kNextPageText = 2802;
// The list of reports has no label on the screen; its value is the page's name.
constexpr int kReportListName = 9543;
// modifyAction passes this category and tag to the controller as a pair to reach report creation.
constexpr int kReportModeCategory = 2;
constexpr int kCreateReportsTag = 8;
// The application language of the European Portuguese table.
constexpr int kEuropeanPortuguese = 16;

std::shared_ptr<CustomButton> commandButton(const kit::Rect& frame, int title, bool brown) {
  auto button = std::make_shared<CustomButton>(frame);
  button->setTitle(screen::text(title));
  button->setBrownButton(brown);
  return button;
}

// A brown paging control: one end of the arrow pair, or the plate between them (no rounded
// corner) that the page number is shown on.
std::shared_ptr<CustomButton> pagingButton(const kit::Rect& frame, std::shared_ptr<CustomButtonCell> cell) {
  auto button = std::make_shared<CustomButton>(frame);
  button->setButtonCell(std::move(cell));
  button->setBrownButton(true);
  return button;
}

std::shared_ptr<CustomButtonCell> plateCell() {
  auto cell = std::make_shared<CustomButtonCell>();
  cell->setTopLeft(false);
  cell->setTopRight(false);
  cell->setBottomLeft(false);
  cell->setBottomRight(false);
  return cell;
}

}  // namespace

// setupView reads the document through reportView_ at once, so the pointer must not be null and
// has to be stored before the call.
ReportViewerComponent::ReportViewerComponent(const kit::Rect& frame, std::shared_ptr<ReportView> reportView)
    : kit::View(frame), reportView_(std::move(reportView)) {
  tell_ = [](int messageId, const std::string& detail) { ReportMessageWindow::show(messageId, detail); };
  setupView();
}

void ReportViewerComponent::setupView() {
  const GlobalVariableClass& app = GlobalVariableClass::sharedGlobalVariableClass();
  const double y = app.tenPixelMeasure();
  // A measure of zero or less means no width was set, and 80 is used. Save and Modify start 100
  // apart, so a width above 100 would make them overlap.
  const double saveWidth = app.saveButtonReportViewerComponentWidth() > 0 ? app.saveButtonReportViewerComponentWidth() : 80;
  // European Portuguese names its reports at length: the list is wider and the commands move
  // right by as much.
  const double o = app.iRealApplicationLanguage() == kEuropeanPortuguese ? 10 : 0;

  printButton_ = commandButton({428 + o, y, 80, 30}, kPrintText, false);
  // The actions hold a bare this. A shared pointer would form a cycle, component to button to
  // action and back, and neither would ever be freed.
  printButton_->setAction([this](kit::Control&) { printAction(); });
  saveButton_ = commandButton({528 + o, y, saveWidth, 30}, kSaveText, false);
  saveButton_->setAction([this](kit::Control&) { saveActionWithOutAutoSave(); });
  modifyButton_ = commandButton({628 + o, y, saveWidth, 30}, kModifyText, false);
  modifyButton_->setAction([this](kit::Control&) { modifyAction(); });
  auto close = std::make_shared<CustomButton>(kit::Rect(948, y, 36, 33));
  close->setBrownButton(true);
  // Without the picture the button shows a plain X. The accessibility label is set in both cases,
  // since neither an image nor an X tells a screen reader what the button does.
  if (auto picture = loadBundleImage("CloseX_Button.png")) {
    close->setImage(picture);
    close->setImagePosition(kit::ImagePosition::ImageOnly);
  } else {
    close->setTitle("X");
  }
  close->setAction([this](kit::Control&) { closeAction(); });
  close->setAccessibilityLabel(screen::text(kCloseText));
  closeButton_ = close;
  for (const auto& button : {printButton_, saveButton_, modifyButton_}) addSubview(button);
  addSubview(closeButton_);

  reportViewerComboBox_ = std::make_shared<CustomComboBox>(kit::Rect(y + 13, y, 200 + o, 30));
  // Looking through the reports changes nothing that could be saved.
  reportViewerComboBox_->comboBoxCell().setBMakeDirty(false);
  // Labels go in by document order, so an index in the list is also an index into items().
  // comboBoxClick and showPage both depend on that match.
  for (const ReportDocument::Item& item : reportView_->document().items()) reportViewerComboBox_->addItem(item.label);
  reportViewerComboBox_->setNumberOfVisibleItems(6);
  reportViewerComboBox_->setAccessibilityLabel(screen::text(kReportListName));
  // The list sends its action only when the user chooses, so selecting from here never re-enters.
  reportViewerComboBox_->setAction([this](kit::Control&) { comboBoxClick(reportViewerComboBox_->indexOfSelectedItem()); });
  addSubview(reportViewerComboBox_);

  const kit::Rect list = reportViewerComboBox_->frame();
  // Each piece is placed from the one before it. With y at 10 and o at 0 the list covers 23 to
  // 223, the back arrow 253 to 286, the plate 281 to 359 and the forward arrow 354 to 387, short
  // of Print at 428. The overlaps of 5 join the three into one control.
  back_ = pagingButton({list.x + list.width + 30, y, 33, 31}, CustomCombinationButtonCell::pairEnd(0));
  back_->setAction([this](kit::Control&) { reducePage(); });
  back_->setAccessibilityLabel(screen::text(kPreviousPageText));
  const kit::Rect backFrame = back_->frame();
  lblbtn_ = pagingButton({backFrame.x + backFrame.width - 5, y, 78, 31}, plateCell());
  lblbtn_->setEnabled(false);
  // The plate is no button: the counter on it is a text, which screen readers read in words.
  lblbtn_->setAccessibilityHidden(true);
  const kit::Rect box = lblbtn_->frame();
  text_ = std::make_shared<kit::Label>(box, "");
  text_->setVerticalAlignment(kit::VerticalAlignment::Center);
  text_->setAlignment(kit::TextAlignment::Center);
  text_->setTextColor(kit::Color::white());
  text_->setFont(toKitFont(app.instructionTextFont()));
  forward_ = pagingButton({box.x + box.width - 5, y, 33, 31}, CustomCombinationButtonCell::pairEnd(1));
  forward_->setAction([this](kit::Control&) { increasePage(); });
  forward_->setAccessibilityLabel(screen::text(kNextPageText));
  addSubview(back_);
  addSubview(lblbtn_);
  addSubview(text_);
  addSubview(forward_);

  // This comes last because showPage uses the list, the arrows and the counter, which must all
  // exist by then. Page 0 leaves the report view white and the back arrow disabled.
  showPage(reportView_->document().empty() ? 0 : 1);
}

int ReportViewerComponent::numberofPages() const { return reportView_->document().pageCount(); }

// Stores the page unchecked, so callers keep it within the document. On page 1 of 4 the back arrow
// is off, the forward arrow is on and the counter reads "1 / 4".
void ReportViewerComponent::showPage(int page) {
  const int pages = numberofPages();
  pageNo_ = page;
  reportView_->showDocumentPage(page);
  const int item = reportView_->document().itemOfPage(page);
  // A report of several pages keeps its list entry while the user pages through it. A negative
  // item means that no report holds the page, and the selection then stays as it was.
  if (item >= 0 && item != reportViewerComboBox_->indexOfSelectedItem()) reportViewerComboBox_->selectItemAtIndex(item);
  back_->setEnabled(page > 1);
  forward_->setEnabled(page < pages);
  text_->setStringValue(std::to_string(page) + " / " + std::to_string(pages));
  text_->setAccessibilityLabel(ReportsSideViewVO().getNumberOfPages(page, pages));
  setNeedsDisplay();
}

// Jumps to the document page stored with the chosen report. An index outside the items, such as -1
// for no selection, changes nothing.
void ReportViewerComponent::comboBoxClick(int item) {
  const auto& items = reportView_->document().items();
  if (item < 0 || item >= static_cast<int>(items.size())) return;
  showPage(items[item].documentPage);
}

// Paging stops at the last page and does not wrap round, even when called without the arrow.
void ReportViewerComponent::increasePage() {
  if (pageNo_ < numberofPages()) showPage(pageNo_ + 1);
}

void ReportViewerComponent::reducePage() {
  if (pageNo_ > 1) showPage(pageNo_ - 1);
}

// An empty handler is allowed: the message is then dropped.
void ReportViewerComponent::tell(int messageId, const std::string& detail) {
  if (tell_) tell_(messageId, detail);
}

// Without a shell there is no accessory, and the print dialog offers no colour choice. Success and
// cancelling stay silent; a missing printer gets a fixed explanation, a failure the reason from
// the report view. If the new plan no longer holds the current page, for example page 7 of a set
// that now ends at 5, the viewer goes back to page 1.
void ReportViewerComponent::printAction() {
  std::string error;
  ScreenShell* shell = ScreenShell::shared();
  CustomPrintingObject* accessory = shell != nullptr ? &shell->customPrintObject() : nullptr;
  switch (reportView_->printStartsWithDefaultPrintOption(window(), error, accessory)) {
    case ReportView::PrintOutcome::Printed:
    case ReportView::PrintOutcome::Cancelled: break;
    case ReportView::PrintOutcome::NoPrinter:
      tell(ReportMessageWindow::kNoPrinterText, screen::text(ReportMessageWindow::kNoPrinterDetailText));
      break;
    case ReportView::PrintOutcome::Failed: tell(ReportMessageWindow::kNotPrintedText, error); break;
  }
  // Printing loaded the set afresh; keep showing the page the user was on.
  showPage(reportView_->document().locate(pageNo_) ? pageNo_ : 1);
}

// Nothing is written until the panel has given a path and any replacement has been agreed to. Only
// a failed write is reported to the user.
void ReportViewerComponent::saveActionWithOutAutoSave() {
  kit::FilePanel panel = kit::FilePanel::savePanel();
  panelTexts::apply(panel.request(), kSaveText, kSaveText);
  panel.request().allowedTypes = {"pdf"};
  // The folder the panel opens in is set before it runs.
  const CAutoSaveVO& autoSave = *CReportSettingVO::Instance().getAutoSave();
  panel.request().directory = AutoSavePath::expandTilde(autoSave.getPath());
  // The name field offers the name an automatic save would give the set.
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  panel.request().nameFieldString = AutoSavePath::suggestedFileName(
      autoSave, GlobalVariableClass::convertCharToString(device.sz_SerialNumber, sizeof device.sz_SerialNumber));
  const kit::FilePanelResult answer = panel.runModal();
  // Cancelling the panel ends the save without a message.
  if (!answer.ok || answer.path().empty()) return;
  // Refusing the replacement ends the save as well; the panel does not open a second time.
  if (!mayReplace(answer.path())) return;
  std::string error;
  if (!reportView_->fileNameforPDF(answer.path(), error)) tell(ReportMessageWindow::kNotSavedText, error);
}

// A file already at the path is replaced only when the user says so; the other answer keeps it.
bool ReportViewerComponent::mayReplace(const std::string& path) {
  std::error_code ignored;
  // The error_code overload does not throw. A path that is missing, cannot be examined or is a
  // folder gives false here and goes on to the write, whose failure the caller reports.
  if (!std::filesystem::is_regular_file(path, ignored)) return true;
  AlertBox alert(kit::Rect(350, 50, 450, 170));
  alert.createMyAlertBoxWithButton(2, screen::text(kReplaceQuestionText), screen::text(kReplaceDetailText),
                                   screen::text(kReplaceText), screen::text(kCancelText), "", false);
  alert.setCancelButton(1);
  // Starts as false, so closing the box by anything but the first button keeps the file. The
  // actions refer to these locals and the result is read right after addMyAlertBox, so that call
  // must last until the box is closed.
  bool replace = false;
  alert.setAction_FirstButton([&] {
    replace = true;
    alert.closeAlertBox();
  });
  alert.setAction_SecondButton([&] { alert.closeAlertBox(); });
  alert.addMyAlertBox();
  return replace;
}

// The flags are set before the controller runs, so that the screen it opens already finds them in
// place.
void ReportViewerComponent::modifyAction() {
  GlobalVariableClass& app = GlobalVariableClass::sharedGlobalVariableClass();
  app.dirty = false;
  NavigationController::setRepeatBlock(0);
  app.setBFromViewReports(true);
  Controller::sharedController().execute(kReportModeCategory, kCreateReportsTag);
}

// Leaves by the same route as Modify, then switches off the shell's print action if there is a
// shell. No member of this object is used after modifyAction returns.
void ReportViewerComponent::closeAction() {
  modifyAction();
  if (ScreenShell* shell = ScreenShell::shared()) shell->setPrintAction(false);
}

void ReportViewerComponent::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), rgb255(218, 240, 180)); }
