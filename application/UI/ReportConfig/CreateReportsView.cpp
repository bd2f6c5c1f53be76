/*
 * Lays out the report modules in three rows under a heading, keeps their enable flags in step and
 * moves the choices into the shared report settings. Modules and the icons panel call back through
 * the delegate methods, which switch the other modules off while one is edited or a popup is open.
 * canStartRenderReport() relies on those flags: a disabled module means that something is still
 * being edited. createReports() has to run before the coordination, start and validation methods,
 * because they use the pieces it makes without a null check.
 */
#include "CreateReportsView.h"

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "CreateReportsEditorModule.h"
#include "GlobalVariableClass.h"
#include "GuidedSetUpButton.h"
#include "KitBridge.h"
#include "MyStatusBar.h"
#include "ReportType.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "UIRenderer.h"
#include "UpdateReportObject.h"

namespace {

constexpr int kHeadingText = 1062;
constexpr int kPatientIdPlaceholder = 1530;

CReportSettingVO& settings() { return CReportSettingVO::Instance(); }

// The screen's two report buttons.
void setStatusBarButtons(bool enabled) {
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) {
      bar->saveToMeter_button().setEnabled(enabled);
      bar->cancelChanges_button().setEnabled(enabled);
      return;
    }
  }
}

}  // namespace

CreateReportsView::ModuleMakers& CreateReportsView::moduleMakers() {
  // Made at the first call and handed out by reference, so a maker replaced before createReports()
  // runs is the one that gets used.
  static ModuleMakers makers = createReportsEditorMakers();
  return makers;
}

CreateReportsView::CreateReportsView(const kit::Rect& frame) : ScreenMainView(frame) {}

CreateReportsView::~CreateReportsView() {
  // The name module must not call back into a view that is being destroyed.
  if (objNameController_) objNameController_->nameModule().setDelegate(nullptr);
}

void CreateReportsView::createReports() {
  const double width = frame().width;
  createHeader();
  const double y0 = headerLabel_->frame().y;
  // Three equal rows share the height under the heading; the 65 is 20 below the bottom row and 15
  // above each row. With y0 = 665, h is 200 and the rows start at 20, 235 and 450, the top one
  // ending at 650.
  const double h = (y0 - 65) / 3;
  // Two columns with 20 at the left, 15 between them and 25 at the right: a width of 860 gives c =
  // 400, so they span 20 to 420 and 435 to 835. The middle row, width - 45, ends at 835 too.
  const double c = (width - 60) / 2;
  // Kept in a local because createNameModule() clears the flag in the shared state.
  const bool fromViewer = screen::state().bFromViewReports();
  if (!fromViewer) refreshTimeFrame();

  // The report icons take the middle row, as tall as the others: a taller panel would reach up
  // behind the name and time-frame panels and show its top in the gap between them.
  createReportSelection({20, h + 35, width - 45, h});
  createNameModule({20, 2 * h + 50, c, h}, fromViewer);

  objTimeFrameComponent_ = std::make_shared<TimeFrameComponentCreateReports>(kit::Rect(c + 35, 2 * h + 50, c, h));
  objTimeFrameComponent_->setDelegate(this);
  addSubview(objTimeFrameComponent_);

  const ModuleMakers& makers = moduleMakers();
  if (makers.glucoseTargets) objGlucoseTargetView_ = makers.glucoseTargets({20, 20, c, h}, *this);
  if (makers.autoSave) objAutoSaveView_ = makers.autoSave({c + 35, 20, c, h}, *this);
  // shared_from_this() needs the module's view to be owned by a shared_ptr already; a view held as
  // a plain member would throw here.
  for (CreateReportsModule* module : otherModules()) addSubview(module->moduleView().shared_from_this());

  // Print belongs to the viewer: it stays off while this screen shows.
  if (ScreenShell* shell = ScreenShell::shared()) {
    shell->setPrintAction(false);
    shell->setExportDataMenuEnableState(true);
  }
}

void CreateReportsView::createHeader() {
  const GlobalVariableClass& app = screen::state();
  kit::Rect heading = toKitRect(app.mainHeaderFrameSize());
  // Without a stored heading size the heading is placed from the frame: for a height of 700 it
  // spans 645 to 680, 20 below the top edge.
  if (heading.height <= 0) heading = {20, frame().height - 55, frame().width - 40, 35};
  headerLabel_ = std::make_shared<CustomLabel>(heading, screen::text(kHeadingText));
  headerLabel_->setFont(toKitFont(app.headerFont()));
  headerLabel_->setTextColor(toKitColor(app.headerTextColor()));
  addSubview(headerLabel_);
  // Until the report preferences have been set up (no preferences file when the meter was read),
  // the set-up is offered at the right end of the heading.
  if (!app.bGuidedReportCompleted()) {
    constexpr double kWidth = 150, kHeight = 30;
    // The right edge lies 25 from the frame's, in line with the right column of modules.
    guidedSetUpButton_ = makeGuidedSetUpButton({frame().width - 25 - kWidth, heading.y + 2, kWidth, kHeight});
    addSubview(guidedSetUpButton_);
  }
}

// Entering afresh (not back from the viewer): the time frame of the current type is counted
// back from today again; a custom range keeps its dates. Daily statistics reports take it too.
void CreateReportsView::refreshTimeFrame() {
  const std::shared_ptr<CTimeFrameVO> frame = settings().getTimeFrame();
  if (!frame) return;
  // The reports that share the settings' time frame follow it.
  if (frame->getType() < TimeFrameComponentCreateReports::kCustomRange) {
    CMRXDate from, to;
    CMRXDate::getDayRange(static_cast<int>(frame->getType()), CMRXDate::today(), from, to);
    frame->setStartDate(from);
    frame->setEndDate(to);
  }
  const std::shared_ptr<CReportSetVO>& set = settings().getReportSet();
  // The set is filled from slot 0 on, so the first empty slot ends the loop. It runs outside the
  // type check above, so daily statistics reports get a custom range as well.
  for (int slot = 0; set && slot < CReportSetVO::kSlots && set->getReportSet(slot); ++slot) {
    const std::shared_ptr<CReportVO>& report = set->getReportSet(slot);
    if (report->getReportType() == static_cast<unsigned>(ReportType::DailyStatistics)) report->setTimeFrame(frame);
  }
}

void CreateReportsView::createReportSelection(const kit::Rect& frame) {
  // The same row height as in createReports(), which is why the heading must exist first. Icons
  // take half of it: h = 200 makes them 100 tall, and a panel 810 wide makes them (810 - 90) / 6 =
  // 120 wide.
  const double h = (headerLabel_->frame().y - 65) / 3;
  objReportSelectionView_ = std::make_shared<ReportSelectionView>(frame);
  objReportSelectionView_->createReportSelection({0, 0, frame.width, frame.height},
                                                 {20, 50, (frame.width - 90) / 6, h / 2}, false, true);
  // The set on this screen is not written to the preferences file, and Print stays the viewer's.
  ReportSelectionModel::Hooks& hooks = objReportSelectionView_->model().hooks();
  hooks.printMenuEnabled = [](bool) {};
  hooks.viewOnScreenButtonState = [](int count) { setStatusBarButtons(count > 0); };
  objReportSelectionView_->setDelegateObject(this);
  objReportSelectionView_->setBCreateReportsView(true);
  objReportSelectionView_->setBShouldPrintEnabled(true);
  screen::state().setBFromCreateReports(true);
  const std::shared_ptr<CReportSetVO>& set = settings().getReportSet();
  // The hooks above are set after the panel was built, so the buttons get their starting state
  // here: on if slot 0 holds a report.
  setStatusBarButtons(set && set->getReportSet(0));
  addSubview(objReportSelectionView_);
}

// The name module shows the stored name: only a last name, nothing, or the whole name.
void CreateReportsView::createNameModule(const kit::Rect& frame, bool fromViewer) {
  objNameController_ = std::make_unique<NameModuleController>(frame, false);
  objNameController_->addSubviewInSuperview(*this);
  NameModule& module = objNameController_->nameModule();
  module.setDelegate(this);
  // The refresh has to come before the name is read below, or the fields would show the old one.
  // Coming back from the viewer, the name in the settings is kept.
  if (!fromViewer) UpdateReportObject().refreshNameInReportSetting();
  const CNameVO& name = *settings().getName();
  const std::string& first = name.getFirstName();
  const std::string& middle = name.getMiddleName();
  const std::string& last = name.getLastName();
  const std::string& id = name.getPatientID();
  // The placeholder text can be stored as the ID and counts as no ID.
  const bool noId = id.empty() || id == screen::text(kPatientIdPlaceholder);
  // The box shows the stored choice whatever the name holds: the panel stores it back below.
  module.hideNameIdCheckBox().setState(name.isHideName() ? 1 : 0);
  if (first.empty() && noId && middle.empty()) {
    if (!last.empty()) module.setFieldText(NameModule::kLastName, last);
    // With no first name, middle name or ID, the state is 2 if the last name is empty too, else 4.
    module.setNameModuleState(last.empty() ? 2 : 4);
  } else {
    module.setFieldText(NameModule::kFirstName, first);
    module.setFieldText(NameModule::kMiddleName, middle);
    module.setFieldText(NameModule::kLastName, last);
    module.setFieldText(NameModule::kPatientID, id);
    // State 0 needs first name, middle name and a real ID together; a first name and an ID without
    // a middle name give 4. The last name has no say here.
    module.setNameModuleState(!first.empty() && !noId && !middle.empty() ? 0 : 4);
  }
  // The flag serves one entry: unless it is set again, the next visit counts as a fresh one.
  screen::state().setBFromViewReports(false);
  module.editLabelClicked();
}

std::vector<CreateReportsModule*> CreateReportsView::otherModules() const {
  std::vector<CreateReportsModule*> modules;
  for (CreateReportsModule* m : {objGlucoseTargetView_.get(), objAutoSaveView_.get()})
    if (m) modules.push_back(m);
  return modules;
}

// ---- module coordination

void CreateReportsView::setAllFrameMode(bool enable) {
  objNameController_->nameModule().setBEnableMode(enable);
  objTimeFrameComponent_->setBEnableMode(enable);
  for (CreateReportsModule* module : otherModules()) module->setBEnableMode(enable);
}

void CreateReportsView::editButton(NameModule& module, bool mode) {
  // Entering edit mode turns all modules off first and then the edited one back on; in the other
  // order it would be switched off again. Leaving edit mode turns all of them on.
  setAllFrameMode(!mode);
  if (mode) module.setBEnableMode(mode);
}

void CreateReportsView::editButton(TimeFrameComponentCreateReports& module, bool mode) {
  setAllFrameMode(!mode);
  if (mode) module.setBEnableMode(mode);
}

void CreateReportsView::editButton(CreateReportsModule& module, int mode) {
  setAllFrameMode(mode == 0);
  if (mode != 0) module.setBEnableMode(true);
}

bool CreateReportsView::popupShown() const {
  return objReportSelectionView_->bDailyStatiticsDisplayed() || objReportSelectionView_->bMealEventDisplayed();
}

void CreateReportsView::delegateMethod(kit::View&) {
  // An open popup outranks a module in edit mode: everything is switched off until the panel
  // reports again.
  if (popupShown()) {
    setAllFrameMode(false);
    return;
  }
  bool anyEditing = false;
  NameModule& name = objNameController_->nameModule();
  // The assignment inside the call enables the module and records that one is being edited, which
  // keeps the last line from enabling the rest.
  if (name.bEditMode()) name.setBEnableMode(anyEditing = true);
  if (objTimeFrameComponent_->bEditMode()) objTimeFrameComponent_->setBEnableMode(anyEditing = true);
  for (CreateReportsModule* module : otherModules())
    if (module->bEditMode()) module->setBEnableMode(anyEditing = true);
  if (!anyEditing) setAllFrameMode(true);
}

void CreateReportsView::changeAllReportModuleState() {
  // Works while the panel still counts its popup as shown; called later, it changes nothing.
  if (popupShown()) setAllFrameMode(true);
}

// ---- starting reports

bool CreateReportsView::canStartRenderReport() {
  if (!screen::state().bViewCanChange()) return false;
  // This check has an effect: the popup is asked to close, and it stays closed even if a later
  // check refuses the start.
  if (!objReportSelectionView_->closePopUp()) return false;
  // An edited module leaves the others disabled, so editing the name makes the time frame fail
  // this check and blocks the start.
  if (!objNameController_->nameModule().bEnableMode() || !objTimeFrameComponent_->bEnableMode()) return false;
  for (CreateReportsModule* module : otherModules())
    if (!module->bEnableMode()) return false;
  bool chosen = false;
  for (const ReportSelectionModel::Icon& icon : objReportSelectionView_->model().icons())
    chosen = chosen || (icon.present && icon.selected);
  if (!chosen) return false;
  // The name module writes each accepted edit into the settings as it is typed.
  objTimeFrameComponent_->storeAllData();
  if (objAutoSaveView_) objAutoSaveView_->updateReportObject();
  if (objGlucoseTargetView_) objGlucoseTargetView_->updateReportObject();
  // Comes after storeAllData(), so the reports are given the time frame just stored and not the
  // one before it.
  objReportSelectionView_->setTimeFrameForAllReports();
  return true;
}

// ---- screen validation

std::optional<bool> CreateReportsView::isValidate() {
  // Stops at the first module that fails, so the user is not shown messages from several modules
  // at once. The popup windows are closed when all have passed.
  if (objAutoSaveView_ && !objAutoSaveView_->isValidate()) return false;
  if (!objTimeFrameComponent_->isValidate()) return false;
  if (objGlucoseTargetView_ && !objGlucoseTargetView_->isValidate()) return false;
  objReportSelectionView_->removeChildWindows();
  return true;
}

bool CreateReportsView::cleanUpViews() {
  if (objNameController_) {
    // Delegates are cleared before the views are removed, so nothing set off by the removal
    // reaches this screen.
    objNameController_->nameModule().setDelegate(nullptr);
    NameModuleController::removeSubviewFromSuperview(objNameController_->nameModule());
  }
  objTimeFrameComponent_->setDelegate(nullptr);
  objTimeFrameComponent_->removeCalenderWindow();
  for (CreateReportsModule* module : otherModules()) module->moduleView().removeFromSuperview();
  objReportSelectionView_->setDelegateObject(nullptr);
  objReportSelectionView_->removeFromSuperview();
  headerLabel_->removeFromSuperview();
  objTimeFrameComponent_->removeFromSuperview();
  return true;
}

void CreateReportsView::removeCalenderAndGlucoseTargetWindows() {
  objTimeFrameComponent_->removeCalenderWindow();
  // Without a popup the flags stay as they are, so a module in edit mode keeps the others
  // disabled. The question must come before the windows are removed.
  if (!popupShown()) return;
  objReportSelectionView_->removeChildWindows();
  setAllFrameMode(true);
}

void CreateReportsView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }
