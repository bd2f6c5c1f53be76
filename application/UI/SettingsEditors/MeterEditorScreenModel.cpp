/*
 * Makes the editor for the middle frame and ties the status bar's buttons to it.
 */
#include "MeterEditorScreenModel.h"

#include "ScreenOperations.h"

MeterEditorScreenModel::MeterEditorScreenModel(std::string modelName, const MakeEditor& makeEditor)
    : MeterModeScreen(kStatusUnsavedChanges, NavigationController::Menu::Meter), name(std::move(modelName)) {
  editor = makeEditor(middleFrame());
  editor->setScreenModelName(name);
  add(editor);
  // Held weakly, so the buttons don't keep the editor alive; without it, Cancel still runs the
  // app-wide part.
  std::weak_ptr<WriteBackEditor> weak = editor;
  statusBar->saveToMeter_button().setAction([weak](kit::Control&) {
    if (auto view = weak.lock()) view->saveStatusBar();
  });
  statusBar->cancelChanges_button().setAction([weak](kit::Control&) {
    ScreenOperations::cancelChanges_buttonAction();
    if (auto view = weak.lock()) view->cancelChanges();
  });
}
