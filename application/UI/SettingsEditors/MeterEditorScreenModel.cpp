#include "MeterEditorScreenModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"

MeterEditorScreenModel::MeterEditorScreenModel(std::string modelName, const MakeEditor& makeEditor)
    : name(std::move(modelName)) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();
  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  statusBar = std::make_shared<MyStatusBar>();
  statusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(kStatusUnsavedChanges);
  list.push_back(statusBar);
  navigationController = std::make_shared<NavigationController>(NavigationController::Menu::Meter);
  list.push_back(navigationController);
  editor = makeEditor(middle);
  editor->setScreenModelName(name);
  list.push_back(editor);
  std::weak_ptr<WriteBackEditor> weak = editor;
  statusBar->saveToMeter_button().setAction([weak](kit::Control&) {
    if (auto view = weak.lock()) view->saveStatusBar();
  });
  statusBar->cancelChanges_button().setAction([weak](kit::Control&) {
    ScreenOperations::cancelChanges_buttonAction();
    if (auto view = weak.lock()) view->cancelChanges();
  });
}
