/*
 * Builds the screens that the actions ask for. Each function creates a screen model as a local,
 * passes the model's parts to renderPieces(), and where the screen has a navigation item, selects
 * it afterwards. The parts are shared pointers, so they can outlive the model, which ends with its
 * function. Templates cover the screens that differ only in their view class; the others spell out
 * their parts because their order, or a later step, differs.
 */
#include "ShellScreens.h"

#include "BackUpScreenViewModel.h"
#include "BaseAction.h"
#include "CreateReportsModel.h"
#include "DoseIncreView.h"
#include "GlobalVariableClass.h"
#include "AutoSavePreferenceView.h"
#include "GlucoseTargetPreferenceView.h"
#include "GuidedReportScreenModel.h"
#include "InsulinSettingView.h"
#include "MeterConnectedUpdatedAvailableModel.h"
#include "MeterEditorScreenModel.h"
#include "MeterHasBeenUpdatedScreenModel.h"
#include "MeterOutOfSyncViewModel.h"
#include "MeterReadyToUseScreenModel.h"
#include "MyStatusBar.h"
#include "NameView.h"
#include "NoMeterConnectedModel.h"
#include "NotesComponent.h"
#include "Profile.h"
#include "ReminderComponent.h"
#include "ReadyToCreateReportsViewModel.h"
#include "ReadyToSave.h"
#include "ReportHomeModel.h"
#include "PreferenceScreenModel.h"
#include "PersonalizationView.h"
#include "PrintColorView.h"
#include "QuickPrintView.h"
#include "ReportSetModel.h"
#include "TimeDateLanguageView.h"
#include "TimeFramePreferenceView.h"
#include "ReportViewerScreenModel.h"
#include "Settings.h"
#include "SetupWizardScreenModel.h"
#include "StandInScreen.h"
#include "UIRenderer.h"
#include "WeeklyPatterns.h"
#include "WelcomeView.h"

namespace {

using Menu = NavigationController::Menu;
enum class Part { Navigation, View, StatusBar, MeterView, HeaderView };

// Shows the stand-in of screen model `name`: its parts in `order`, then the navigation items.
class StandIn : public BaseAction {
 public:
  static StandInScreenModel show(const char* name, int status, Menu menu, std::vector<Part> order,
                                 std::vector<int> select = {}) {
    unsigned extras = StandInScreenModel::kNoExtra;
    bool navigation = false;
    for (Part p : order) {
      if (p == Part::MeterView) extras |= StandInScreenModel::kMeterView;
      if (p == Part::HeaderView) extras |= StandInScreenModel::kHeaderView;
      if (p == Part::Navigation) navigation = true;
    }
    StandInScreenModel model(name, status, menu, extras, navigation);
    std::vector<std::shared_ptr<ScreenView>> pieces;
    for (Part p : order) {
      switch (p) {
        case Part::Navigation: pieces.push_back(model.navigationController); break;
        case Part::View: pieces.push_back(model.mainView); break;
        case Part::StatusBar: pieces.push_back(model.statusBar); break;
        case Part::MeterView: pieces.push_back(model.meterView); break;
        case Part::HeaderView: pieces.push_back(model.headerView); break;
      }
    }
    renderPieces(pieces);
    selectNavigation(model.navigationController.get(), select);
    return model;
  }
};

const std::vector<Part> kNavStatusView{Part::Navigation, Part::StatusBar, Part::View};

// Derives from BaseAction to reach renderPieces(). The screen is opened through the static show(),
// so doAction() has nothing to do. It has no navigation panel, hence no selection.
class ReportViewerScreen : public BaseAction {
 public:
  static void show() {
    ReportViewerScreenModel model;
    renderPieces({model.statusBarInReportViewerModel, model.reportViewerPrintControllerInReportViewerModel});
  }
  void doAction(int) override {}
};

// Renders the parts of a screen built by its real model.
class Screen : public BaseAction {
 public:
  // Selection comes after rendering and happens only if a navigation controller is passed; without
  // one, `select` is ignored. The pointer is borrowed for the call, while the caller's model keeps
  // ownership.
  static void render(const std::vector<std::shared_ptr<ScreenView>>& pieces, const std::vector<int>& select = {},
                     NavigationController* navigation = nullptr) {
    renderPieces(pieces);
    if (navigation != nullptr) selectNavigation(navigation, select);
  }
};

void createReports() {
  // Here the view goes before the navigation panel and status bar, unlike on the reports home
  // screen. Keep the order of the list, since renderPieces() receives the parts in that order.
  CreateReportsModel model;
  Screen::render({model.objCreatedReportsView, model.objNavigationController, model.objStatusBar}, {0},
                 model.objNavigationController.get());
}

void reportHome() {
  ReportHomeModel model;
  Screen::render({model.objNavigationController, model.objStatusBar, model.objReportHomeView});
}

void readyToCreateReports() {
  ReadyToCreateReportsViewModel model;
  Screen::render({model.navigationControllerInReadyToCreateReportsViewModel, model.myStatusBarInReadyToCreateReportsViewModel,
                  model.readyToCreateReportsViewInReadyToCreateReportsViewModel});
}

// A step of the guided report set-up: navigation panel, status bar, then the step's view.
void guidedReportStep(int tag) {
  // The tag goes straight to the model, which supplies the matching step view. reportScreen()
  // calls this for tags 1 to 6 only.
  GuidedReportScreenModel model(tag);
  Screen::render({model.navigationController, model.statusBar, model.stepView});
}

void reportSet() {
  // Selects item 1 alone; the preference screens select the same item followed by one of its
  // sub-items.
  ReportSetModel model;
  Screen::render({model.objNavigationController, model.objStatusBar, model.objReportsSet}, {1},
                 model.objNavigationController.get());
}

// A report preference screen: its navigation item is sub-item `item` of the preferences.
template <class View>
void preferenceScreen(int item) {
  // The selection is a path from item to sub-item: for the time frame preferences, `item` is 201
  // and the path is {1, 201}.
  PreferenceScreenModel<View> model;
  Screen::render({model.objNavigationController, model.objStatusBar, model.mainView}, {1, item},
                 model.objNavigationController.get());
}

// A meter editor's screen: its model, its pieces on screen, then its navigation items selected.
template <class Editor>
void showEditor(const char* screenModelName, const std::vector<int>& select) {
  // The model receives a factory rather than a finished editor, because the frame is known only
  // when the model calls it. Any Editor used here therefore needs a constructor that takes just a
  // kit::Rect.
  MeterEditorScreenModel model(screenModelName, [](const kit::Rect& frame) { return std::make_shared<Editor>(frame); });
  Screen::render(model.pieces(), select, model.navigationController.get());
}

// A step of the meter set-up wizard.
template <class Step>
void showWizardStep() {
  // The step has to be created with make_shared: TimeDateLanguageView, for one, calls
  // shared_from_this() when it is left, and that throws for an object no shared pointer owns. No
  // navigation item is selected for wizard steps.
  SetupWizardScreenModel model([](const kit::Rect& frame) { return std::make_shared<Step>(frame); });
  Screen::render({model.navigationController, model.statusBar, model.page});
}

}  // namespace

namespace ShellScreens {

// The update screens' meter boxes sit inside their views, as on the ready-to-use screen.
void meterConnectedUpdateAvailable() {
  // Reached from both modes: by meter tag 4 when an update is to be shown, and by report tag 12.
  MeterConnectedUpdatedAvailableModel model;
  Screen::render({model.navigationControllerInMeterConnectedUpdatedAvailableModel,
                  model.meterConnectedUpdatedAvailableViewInMeterConnectedUpdatedAvailableModel,
                  model.myStatusBarInMeterConnectedUpdatedAvailableModel});
}

void meterOutOfSync() {
  MeterOutOfSyncViewModel model;
  Screen::render({model.navigationControllerInMeterOutOfSyncViewModel, model.myStatusBarInMeterOutOfSyncViewModel,
                  model.meterOutOfSyncViewInMeterOutOfSyncViewModel});
}

// The screen's meter box sits inside its view: the model's meter view stays empty and nothing
// more is rendered for it.
void meterReadyToUse(bool) {
  MeterReadyToUseScreenModel model;
  Screen::render({model.navigationControllerInReadyToUseComponentModel, model.statusBarInReadyToUseComponentModel,
                  model.readyToUseInReadyToUseComponentModel});
}

void meterGuidedWelcome() {
  // The factory must go on making a WelcomeView. The static_pointer_cast below is not checked at
  // run time, so another type here would give undefined behaviour instead of an error.
  SetupWizardScreenModel model([](const kit::Rect& frame) { return std::make_shared<WelcomeView>(frame); });
  // The page's meter box goes after the page, so that its clock stops with the screen.
  UIRenderer::sharedUIRenderer().currentViewsInWindowArray().push_back(
      std::static_pointer_cast<WelcomeView>(model.page)->objMeterView());
  Screen::render({model.navigationController, model.page, model.statusBar});
}

// These three are the wizard's steps in order, for meter tags 1 to 3. They differ only in the view
// class given to the template.
void enterYourName() { showWizardStep<NameView>(); }
void timeDateLanguage() { showWizardStep<TimeDateLanguageView>(); }
void readyToSave() { showWizardStep<ReadyToSave>(); }
void profile() { showEditor<Profile>("ProfileScreenModel", {0}); }

void settings(bool legacyMeter) {
  // Written out instead of using showEditor(), because the model is still needed after rendering
  // to reach its status bar.
  MeterEditorScreenModel model("SettingsScreenModel", [](const kit::Rect& frame) { return std::make_shared<Settings>(frame); });
  Screen::render(model.pieces(), {1}, model.navigationController.get());
  // A legacy meter gets the same screen without the save and cancel buttons. The status bar
  // changed here is the object already passed to the renderer, so hiding them affects the screen
  // on show.
  if (legacyMeter) {
    model.statusBar->saveToMeter_button().setHidden(true);
    model.statusBar->cancelChanges_button().setHidden(true);
  }
}

// The insulin and notes editors share navigation item 2 and differ in the sub-item, 300 or 301. An
// editor without a sub-item, such as the reminders, passes a single number.
void insulinSetting() { showEditor<InsulinSettingView>("InsulinSettingScreenModel", {2, 300}); }

void notesComponent() { showEditor<NotesComponent>("NotesComponentScreenModel", {2, 301}); }

void reminderComponent() { showEditor<ReminderComponent>("ReminderComponentScreenModel", {3}); }

// Both screens sit under item 4, along with personalization, which takes sub-item 500.
void weeklyPattern() { showEditor<WeeklyPatterns>("WeeklyPatternScreenModel", {4, 501}); }
void insulinCalculator() { showEditor<DoseIncreView>("InsulinCalculatorScreenModal", {4, 502}); }

void backUp() {
  // Back-up has a model of its own instead of MeterEditorScreenModel, so its parts are listed
  // here, with the view ahead of the status bar.
  BackUpScreenViewModel model;
  Screen::render({model.navigationControllerInBackUpScreenViewModel, model.backUpScreenViewInBackUpScreenViewModel,
                  model.myStatusBarInBackUpScreenViewModel},
                 {5}, model.navigationControllerInBackUpScreenViewModel.get());
}

void personalization() {
  // Lists the parts itself rather than taking model.pieces(), which fixes the order as navigation,
  // editor, status bar.
  MeterEditorScreenModel model("PersonalizationScreenModel",
                               [](const kit::Rect& frame) { return std::make_shared<PersonalizationView>(frame); });
  Screen::render({model.navigationController, model.editor, model.statusBar}, {4, 500}, model.navigationController.get());
}

void noMeterConnected() {
  // No navigation item is selected, since neither a selection nor a controller is passed to
  // render().
  NoMeterConnectedModel model;
  Screen::render({model.objNaviagationController, model.objStatusBar, model.objNoMeterConnectedView});
}
void meterHasBeenUpdated() {
  MeterHasBeenUpdatedScreenModel model;
  Screen::render({model.navigationControllerInMeterHasBeenUpdatedScreenModel,
                  model.myStatusBarInMeterHasBeenUpdatedScreenModel,
                  model.meterHasBeenUpdatedViewInMeterHasBeenUpdatedScreenModel});
}

void reportScreen(int tag) {
  // Sub-items 201 to 205 do not follow the tags in one run: tags 10 and 11 give 201 and 202, then
  // 14 to 16 give 203 to 205, because 12 and 13 are other screens. A new preference screen needs
  // both a free tag and its own sub-item, and ReportAction must let the tag through, as it drops
  // those outside 0 to 16.
  switch (tag) {
    case 0: readyToCreateReports(); break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: guidedReportStep(tag); break;
    case 7: ReportViewerScreen::show(); break;
    case 8: createReports(); break;
    case 9: reportSet(); break;
    case 10: preferenceScreen<TimeFramePreferenceView>(201); break;
    case 11: preferenceScreen<GlucoseTargetPreferenceView>(202); break;
    case 12: meterConnectedUpdateAvailable(); break;
    case 13: reportHome(); break;
    case 14: preferenceScreen<AutoSavePreferenceView>(203); break;
    case 15: preferenceScreen<PrintColorView>(204); break;
    case 16: preferenceScreen<QuickPrintView>(205); break;
    default: break;
  }
}

}  // namespace ShellScreens
