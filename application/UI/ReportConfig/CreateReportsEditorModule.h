#pragma once
// The glucose-target and auto-save editors as modules of the create-reports screen, both in
// their small size: the screen coordinates their enable flags, asks them whether reports may
// start and copies them into the report settings before reports are made.
#include <memory>

#include "CreateReportsModule.h"

template <class Editor>
class CreateReportsEditorModule : public CreateReportsModule {
 public:
  explicit CreateReportsEditorModule(std::shared_ptr<Editor> editor) : editor_(std::move(editor)) {}

  Editor& editor() const { return *editor_; }
  kit::View& moduleView() override { return *editor_; }
  bool bEnableMode() const override { return editor_->bEnableMode(); }
  void setBEnableMode(bool enable) override { editor_->setBEnableMode(enable); }
  bool bEditMode() const override { return editor_->bEditMode(); }
  bool isValidate() override;
  void updateReportObject() override;

 private:
  std::shared_ptr<Editor> editor_;
};

// The makers the create-reports screen uses for its glucose-target and auto-save modules.
CreateReportsModuleMakers createReportsEditorMakers();
