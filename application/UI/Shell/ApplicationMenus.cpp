/*
 * Builds the main menu and runs its commands. setupMenus creates the items, some of them without a
 * command; the state setters later attach or remove that command together with the enabled flag,
 * through bind. Mode changes, export and backup first ask the views on display and the shared
 * state in screen::state() for permission, then hand over to the Controller, the installed command
 * or a backup view. A question of the device server takes its own path: handler, main loop,
 * queryUser, then the chosen button's value back through queryUserRsp.
 */
#include "ApplicationMenus.h"

#include <cstdio>

#include "AppConfig.h"
#include "AppSettings.h"
#include "Application.h"
#include "BackUpScreenView.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "OnlineSupportIcon.h"
#include "PrintController.h"
#include "ReportViewerScreenModel.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "Timer.h"
#include "UIRenderer.h"
#include "UpdateAddress.h"
#include "UpdateManager.h"
#include "URLOpener.h"
#include "fileio.h"
#include "queryUser.h"
#include "stDeviceObject.h"

namespace {

constexpr int kLanguageCode = 1000;
constexpr int kMgdlText = 1180;
constexpr int kMmolText = 1537;
constexpr int kOkText = 1202;
constexpr int kCancelText = 1042;
constexpr int kCloseText = 1052;

// The string tables mark each menu title's mnemonic with "&" ("&View"); the menu shows it
// without the mark and opens with Alt and that letter.
std::shared_ptr<kit::MenuItem> item(const std::string& markedTitle, std::function<void()> command) {
  auto made = std::make_shared<kit::MenuItem>("");
  made->setMarkedTitle(markedTitle);
  // An empty command is not wrapped: calling an empty std::function throws, so such an item gets
  // no action at all until bind sets one.
  if (command) made->setAction([command](kit::MenuItem&) { command(); });
  return made;
}

std::shared_ptr<kit::Menu> submenuOf(kit::Menu& main, const std::string& markedTitle) {
  auto holder = std::make_shared<kit::MenuItem>("");
  holder->setMarkedTitle(markedTitle);
  // The title is read back from the holder after setMarkedTitle, so the menu carries the same
  // title as the entry that opens it.
  auto menu = std::make_shared<kit::Menu>(holder->title());
  holder->setSubmenu(menu);
  main.addItem(holder);
  return menu;
}

std::string encoded(const std::string& value) { return UpdateAddress::percentEncode(value); }

// The query values after the language of the owner's booklet and the online support.
std::string versionAndMeter(const ApplicationMenus::AddressFacts& f) {
  // The result begins with "&", so it has to follow a first query value. Only the values are
  // encoded; the keys are fixed text.
  return "&pcappversion=" + encoded(f.appVersion) + "&meterlanguage=" + encoded(f.meterLanguage) +
         "&meterswversion=" + encoded(f.meterSoftwareVersion) + "&gunits=" + encoded(f.glucoseUnits);
}

// The pointer is borrowed from the views on display and is null when none of them is a status bar.
// Callers look it up anew instead of keeping it, since the views can change.
MyStatusBar* firstStatusBar() {
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) return bar;
  }
  return nullptr;
}

// The enabled flag and the action change together, so an item that is off holds no callback. A
// null item is ignored, which lets the state setters run before setupMenus.
void bind(kit::MenuItem* menuItem, bool on, std::function<void()> command) {
  if (menuItem == nullptr) return;
  menuItem->setEnabled(on);
  if (on) {
    menuItem->setAction([command](kit::MenuItem&) { command(); });
  } else {
    menuItem->setAction({});
  }
}

}  // namespace

ApplicationMenus::ApplicationMenus() = default;

ApplicationMenus::~ApplicationMenus() {
  *alive_ = false;
  // The handler captures this object, so it is taken out before the members go. A question already
  // posted to the main loop finds the cleared flag, or an expired token, and does nothing.
  setQueryUserHandler(nullptr);
  if (timerForstatusBar_) timerForstatusBar_->invalidate();
}

void ApplicationMenus::setupMenus(std::function<void()> about) {
  auto main = std::make_shared<kit::Menu>();

  // The order of the submenuOf calls fixes the menu positions: application 0, File 1, View 2, Help
  // 3. It must agree with the position constants in the header.
  auto application = submenuOf(*main, screen::text(1273));
  auto aboutItem = item(screen::text(1475), std::move(about));
  aboutItem->setTag(kAboutItemTag);
  application->addItem(aboutItem);
  auto quit = item(screen::text(1741) + " " + screen::text(1273), [] { kit::Application::shared().terminate(); });
  quit->setTag(kQuitItemTag);
  quit->setKeyEquivalent("q", kit::ModifierControl);
  application->addItem(quit);

  auto file = submenuOf(*main, screen::text(1459));
  // Print, export and backup get no command here. Their setters supply it through bind when a
  // screen switches them on.
  printMenuItem_ = item(screen::text(1464), nullptr);
  printMenuItem_->setKeyEquivalent("p", kit::ModifierControl);
  file->addItem(printMenuItem_);
  exportDataMenuItem_ = item(screen::text(1465), nullptr);
  exportDataMenuItem_->setEnabled(false);
  file->addItem(exportDataMenuItem_);
  saveBackUpMenuItem_ = item(screen::text(1248), nullptr);
  saveBackUpMenuItem_->setEnabled(false);
  file->addItem(saveBackUpMenuItem_);

  auto view = submenuOf(*main, screen::text(1461));
  // The two modes are one choice: each shows whether it is the one on.
  meterMenuItem_ = item(screen::text(1743), [this] { meterMode(); });
  meterMenuItem_->setMark(kit::MenuItem::Mark::Radio);
  // Meter mode starts as the chosen one. From here on the mode commands set both marks, one on and
  // one off, because neither item clears the other by itself.
  meterMenuItem_->setState(1);
  view->addItem(meterMenuItem_);
  reportMenuItem_ = item(screen::text(1744), [this] { reportMode(); });
  reportMenuItem_->setMark(kit::MenuItem::Mark::Radio);
  reportMenuItem_->setState(0);
  view->addItem(reportMenuItem_);

  auto help = submenuOf(*main, screen::text(1462));
  ownersBookLetMenuItem_ = item(screen::text(1471), [this] { ownersBookLetAction(); });
  help->addItem(ownersBookLetMenuItem_);
  onlineSupportMenuItem_ = item(screen::text(2026), [this] { onlineSupportAction(); });
  onlineSupportMenuItem_->setHidden(true);
  help->addItem(onlineSupportMenuItem_);
  vantrelMenuItem_ = item(screen::text(2025), [this] { vantrelAction(); });
  help->addItem(vantrelMenuItem_);
  checkforupdatesItem_ = item(screen::text(1474), nullptr);
  checkforupdatesItem_->setEnabled(false);
  help->addItem(checkforupdatesItem_);
  usersGuide_ = item(screen::text(2026), [this] { usersGuideAction(); });
  // Counting from 0, the items added so far are the booklet, the hidden online support, the web
  // page and the update check. Inserting at 2 puts the guide before the web page, in the place
  // next to the hidden item whose title text it shares.
  help->insertItem(usersGuide_, 2);

  enableAuto_ = item(screen::text(2027), nullptr);
  enableAuto_->setTag(kEnableAutoTag);
  enableAuto_->setEnabled(false);
  enableAuto_->setState(0);
  // Made last but added to File, so it follows the backup item there.
  file->addItem(enableAuto_);

  kit::Application::shared().setMainMenu(main);

  // The question of the device server comes on the meter link's thread: it is shown on the main
  // loop, in the order asked.
  std::weak_ptr<bool> alive = alive_;
  // The handler keeps only a weak token, and the test runs inside the posted call, not when the
  // question is raised. The menus may be destroyed between the two, and then the member call must
  // not happen.
  setQueryUserHandler([this, alive](int messageId, int detailId) {
    kit::Application::performOnMainThread([this, alive, messageId, detailId] {
      if (auto token = alive.lock(); token && *token) queryUser(messageId, detailId);
    });
  });
}

// ---- states

void ApplicationMenus::setExportDataMenuEnableState(int on) {
  // Offered only with data to export, and once the export is part of the application.
  bind(exportDataMenuItem_.get(), on != 0 && screen::state().meterHasData() && exportCommand_,
       [this] { exportData(); });
}

void ApplicationMenus::setPrintAction(int on) { bind(printMenuItem_.get(), on != 0, [this] { print(); }); }

void ApplicationMenus::setSaveBackUpDataMenuEnableState(int on) {
  bind(saveBackUpMenuItem_.get(), on != 0, [this] { backUp(); });
}

void ApplicationMenus::setMeterMenuState(int on) {
  if (meterMenuItem_) meterMenuItem_->setState(on != 0 ? 1 : 0);
}

void ApplicationMenus::setReportMenuState(int on) {
  if (reportMenuItem_) reportMenuItem_->setState(on != 0 ? 1 : 0);
}

void ApplicationMenus::setViewOnScreenButtonState(int on) {
  // Every status bar on display is switched, not just the first, and the Print item follows the
  // same state.
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) {
      bar->saveToMeter_button().setEnabled(on != 0);
      bar->cancelChanges_button().setEnabled(on != 0);
    }
  }
  setPrintAction(on);
}

void ApplicationMenus::checkUpdateMenu() {
  // The installed command is tested at the time of this call, so setCheckForUpdateCommand has to
  // come first. Without a command the item is disabled.
  bind(checkforupdatesItem_.get(), static_cast<bool>(checkForUpdateCommand_), [this] { checkForUpdate(); });
}

void ApplicationMenus::enableAutoLaunchItem() {
  // The enabled flag doubles as the "already done" mark: later ticks return here and leave the
  // check mark alone.
  if (!enableAuto_ || enableAuto_->isEnabled()) return;
  bind(enableAuto_.get(), true, [this] { enableAutoAction(); });
  enableAuto_->setState(screen::state().getAuto() ? 1 : 0);
}

// ---- commands

bool ApplicationMenus::validation() {
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    // An empty optional means the view gives no verdict and counts as passed; only an explicit
    // false stops the command, at the first such view. A true result is not the whole permission:
    // callers still read bViewCanChange and bCanceledOperation, which can differ after the alerts.
    if (std::optional<bool> valid = piece->validateEntries(); valid && !*valid) return false;
    if (screen::state().bViewCanChange() && piece->respondsToAlertBoxForNavigationBar())
      piece->alertBoxForNavigationBar();
  }
  return true;
}

void ApplicationMenus::meterMode() {
  GlobalVariableClass& gv = screen::state();
  if (!gv.bViewCanChange()) return;
  // This loop differs from validation(): each view gets isValidate before its entries are judged,
  // and the permission to change the view is read once, before the loop.
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    piece->isValidate();
    if (std::optional<bool> valid = piece->validateEntries(); valid && !*valid) return;
    if (piece->respondsToAlertBoxForNavigationBar()) piece->alertBoxForNavigationBar();
  }
  // Taken before the marks, tabs and mode number change, because keepMode needs the earlier state
  // if the Controller refuses the switch.
  const ScreenOperations::ModeBefore before = ScreenOperations::modeBefore();
  setMeterMenuState(1);
  setReportMenuState(0);
  ScreenOperations::setTabsState(true);
  gv.setIApplicationMode(0);
  // As the meter tab does: no screen is pending any more, so a later save stays put and every
  // meter item of the panel leads to its screen again.
  MeterNavigationID::sharedManager().setExecuteID(1);
  ScreenOperations::resetMeterNavigationID();
  // The screen may refuse to be left: then everything stays as it was.
  if (!Controller::sharedController().execute(0, 1)) ScreenOperations::keepMode(before);
}

void ApplicationMenus::reportMode() {
  GlobalVariableClass& gv = screen::state();
  // validation() runs first since it may raise the views' alerts; bViewCanChange is read
  // afterwards and so reflects their outcome.
  if (!validation() || !gv.bViewCanChange()) return;
  if (gv.bCanceledOperation()) {
    // The cancel mark is used up here. Left set, it would also stop the next command that tests
    // it.
    gv.setBCanceledOperation(false);
    return;
  }
  if (!gv.bViewCanChange()) return;
  const ScreenOperations::ModeBefore before = ScreenOperations::modeBefore();
  setReportMenuState(1);
  setMeterMenuState(0);
  ScreenOperations::setTabsState(false);
  gv.setIApplicationMode(1);
  // The second number is 8 once the guided report is completed and 0 before that. When execute
  // returns false, the state saved above goes to keepMode.
  if (!Controller::sharedController().execute(2, gv.bGuidedReportCompleted() ? 8 : 0)) ScreenOperations::keepMode(before);
}

void ApplicationMenus::usersGuideAction() { OnlineSupportIcon::guideAction(); }

void ApplicationMenus::ownersBookLetAction() {
  // The address is put together at each click, so it carries the settings and meter details of
  // that moment.
  kit::URLOpener::open(ownersBookletAddress(settingsHosts(), addressFacts(stDeviceObject::sharedDevObj())));
}

void ApplicationMenus::vantrelAction() {
  kit::URLOpener::open(vantrelAddress(settingsHosts(), addressFacts(stDeviceObject::sharedDevObj())));
}

void ApplicationMenus::onlineSupportAction() {
  kit::URLOpener::open(onlineSupportAddress(settingsHosts(), addressFacts(stDeviceObject::sharedDevObj())));
}

void ApplicationMenus::checkForUpdate() {
  if (checkForUpdateCommand_) checkForUpdateCommand_();
}

// The save of the backup screen, run on a backup view that is never shown.
void ApplicationMenus::backUp() {
  GlobalVariableClass& gv = screen::state();
  if (!validation() || !gv.bViewCanChange()) return;
  if (gv.bCanceledOperation()) {
    gv.setBCanceledOperation(false);
    return;
  }
  // The temporary pointer owns the view for the length of this statement, which covers the whole
  // save call.
  std::make_shared<BackUpScreenView>(kit::Rect())->setAction_SaveBackUpFile();
}

void ApplicationMenus::exportData() {
  GlobalVariableClass& gv = screen::state();
  if (!validation() || !gv.bViewCanChange()) return;
  if (gv.bCanceledOperation()) {
    gv.setBCanceledOperation(false);
    return;
  }
  if (!exportCommand_) return;
  // 0 cancelled; below 0 failed, which the command has told the user.
  const bool written = exportCommand_() > 0;
  // Looked up after the export has run, so the pointer is not held across the command. With no bar
  // on display there is nothing left to update.
  MyStatusBar* bar = firstStatusBar();
  if (bar == nullptr) return;
  // Cancelled (0) and failed (below 0) end alike here: the bar goes back to its connected status.
  if (!written) {
    bar->changeStatus(kStatusConnectedWithChecks);
    return;
  }
  bar->changeStatus(kStatusSaving);
  bar->changeStatus(kStatusSavingComplete);
  // A timer from an earlier export would cut the new message short. With exports finishing 0.4
  // seconds apart, the old timer would fire only 0.6 seconds after the second one.
  if (timerForstatusBar_) timerForstatusBar_->invalidate();
  // Runs once, after one second. It captures nothing and searches for the bar again, because the
  // one used above may be gone by then.
  timerForstatusBar_ = kit::Timer::scheduled(1.0, false, [](kit::Timer&) {
    if (MyStatusBar* later = firstStatusBar()) later->changeStatus(kStatusConnectedWithChecks);
  });
}

// Printing belongs to the report viewer: the command opens it when another screen shows (the
// create-reports screen, quick printing), then prints the set the way its Print button does, so
// a missing printer or a failed file is told to the user.
void ApplicationMenus::print() {
  if (!screen::state().bViewCanChange()) return;
  if (!ReportViewerScreenModel::currentViewer()) Controller::sharedController().execute(2, 7);
  // The viewer is asked for again after execute; if the report screen did not open, the pointer is
  // null and nothing is printed.
  if (PrintController* viewer = ReportViewerScreenModel::currentViewer()) viewer->reportViewer().printAction();
}

void ApplicationMenus::enableAutoAction() {
  // The new value is worked out once and used for both the stored setting and the check mark, so
  // the two agree.
  const bool on = !screen::state().getAuto();
  screen::state().setAuto(on);
  if (enableAuto_) enableAuto_->setState(on ? 1 : 0);
}

// ---- addresses

ApplicationMenus::AddressFacts ApplicationMenus::addressFacts(const stDeviceObject& ui) {
  AddressFacts facts;
  facts.appLanguageCode = screen::text(kLanguageCode);
  facts.appVersion = UpdateManager::sharedManager().currentVersion();
  // Without a meter only the language code and the application's version are filled. The other
  // fields stay empty strings, and the addresses keep their keys with empty values.
  if (ui.m_nIsDeviceConnected == 0) return facts;
  // Derived from the language code, which therefore has to be filled first.
  facts.appLanguage = GlobalVariableClass::getFullAppLanguageName(facts.appLanguageCode);
  facts.meterLanguage = GlobalVariableClass::meterLanguage(ui.nLanguageID_$lang);
  facts.meterSoftwareVersion = GlobalVariableClass::convertCharToString(ui.szSoftwareVer_$swver, sizeof ui.szSoftwareVer_$swver);
  facts.glucoseUnits = screen::text(ui.nGluUnits_$gunits != 0 ? kMgdlText : kMmolText);
  return facts;
}

ApplicationMenus::Hosts ApplicationMenus::settingsHosts() {
  const AppSettings& settings = AppSettings::shared();
  // The values are matched by position to ownersBooklet, maker and onlineSupport. All three are
  // strings, so a swapped pair would still compile and send users to the wrong page.
  return {settings.ownersBookletAddress(), settings.makerWebAddress(), settings.onlineSupportAddress()};
}

std::string ApplicationMenus::ownersBookletAddress(const Hosts& hosts, const AddressFacts& f) {
  // This page gets the language's full name, while the other two get its code. With no meter the
  // query reads "pcapplanguage=&pcappversion=...&meterlanguage=&meterswversion=&gunits=".
  return hosts.ownersBooklet + "/documentation?pcapplanguage=" + encoded(f.appLanguage) + versionAndMeter(f);
}

std::string ApplicationMenus::vantrelAddress(const Hosts& hosts, const AddressFacts& f) {
  return hosts.maker + "/worldwide-locations.html?pcapplanguage=" + encoded(f.appLanguageCode) +
         "&meterlanguage=" + encoded(f.meterLanguage);
}

std::string ApplicationMenus::onlineSupportAddress(const Hosts& hosts, const AddressFacts& f) {
  return hosts.onlineSupport + "?pcapplanguage=" + encoded(f.appLanguageCode) + versionAndMeter(f);
}

// ---- the query alert

void ApplicationMenus::queryUser(int messageId, int detailId) {
  // At most one question is held: an earlier one is closed before the ids are looked at, and no
  // answer is sent for it from here. That is how a call with a zero id withdraws a question.
  if (userQueryAlert_) {
    userQueryAlert_->closeAlertBox();
    userQueryAlert_.reset();
  }
  if (messageId == 0 || detailId == 0) return;
  auto alert = std::make_shared<AlertBox>(kit::Rect(350, 50, 400, 150));
  alert->createMyAlertBoxWithButton(1, screen::text(messageId), screen::text(detailId), screen::text(kOkText),
                                    screen::text(kCancelText), screen::text(kCloseText), false);
  alert->setCancelButton(1);
  // The alert holds its button actions, so an action holding the alert strongly would form a cycle
  // and the alert would never be freed.
  std::weak_ptr<AlertBox> weak = alert;
  // Makes one action per button: close the alert if it still exists, then send the value. It does
  // not capture this object, as queryUserRsp is static.
  auto answer = [weak](int value) {
    return [weak, value] {
      if (auto open = weak.lock()) open->closeAlertBox();
      queryUserRsp(value);
    };
  };
  alert->setAction_FirstButton(answer(1));
  alert->setAction_SecondButton(answer(2));
  // The third button answers 8, not 3; the values are what the server receives, not button
  // positions.
  alert->setAction_ThirdButton(answer(8));
  // The member becomes the owner before the alert begins, since the buttons' weak pointers need a
  // living owner in order to close it.
  userQueryAlert_ = alert;
  alert->beginAlertBox();
}

void ApplicationMenus::queryUserRsp(int answer) {
  eprintf(0, "queryUserRsp(%d)\n", answer);
  screen::state().queryUserRsp(answer);
}
