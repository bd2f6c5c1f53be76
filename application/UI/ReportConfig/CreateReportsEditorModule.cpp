/*
 * Adapts two editors to the create-reports screen. Each maker builds and fills its editor, then
 * wraps it in a module that shares ownership; the module forwards the validity question to the
 * editor's own check and hands the editor to UpdateReportObject for copying.
 */
#include "CreateReportsEditorModule.h"

#include "AutoSaveView.h"
#include "GlucoseTargetView.h"
#include "UpdateReportObject.h"

template <>
bool CreateReportsEditorModule<GlucoseTargetView>::isValidate() {
  return editor_->isValidate();
}

template <>
bool CreateReportsEditorModule<AutoSaveView>::isValidate() {
  return editor_->validateData(true);
}

template <class Editor>
void CreateReportsEditorModule<Editor>::updateReportObject() {
  UpdateReportObject().applyEditor(*editor_);
}

// The member bodies are in this source file, so other files can link only the editors instantiated
// here. A further editor needs its own isValidate and a line here.
template class CreateReportsEditorModule<GlucoseTargetView>;
template class CreateReportsEditorModule<AutoSaveView>;

CreateReportsModuleMakers createReportsEditorMakers() {
  CreateReportsModuleMakers makers;
  makers.glucoseTargets = [](const kit::Rect& frame, CreateReportsView&) {
    // A meter in mmol/L: values left as shown keep their exact stored mg/dL.
    UpdateReportObject().keepShownGlucoseTargets();
    auto editor = std::make_shared<GlucoseTargetView>(frame);
    editor->createGlucoseTargetView({0, 0, frame.width, frame.height}, false);
    return std::make_shared<CreateReportsEditorModule<GlucoseTargetView>>(editor);
  };
  makers.autoSave = [](const kit::Rect& frame, CreateReportsView&) {
    auto editor = std::make_shared<AutoSaveView>(frame);
    editor->setAllStringValues();
    editor->createAutoSave({0, 0, frame.width, frame.height}, false);
    return std::make_shared<CreateReportsEditorModule<AutoSaveView>>(editor);
  };
  return makers;
}
