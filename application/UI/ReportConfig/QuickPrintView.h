#pragma once
// The quick-print preference screen's view: one check box; each click applies it to the report
// settings and writes the report preferences file.
#include <memory>

#include "CustomBox.h"
#include "MyCheckBox.h"
#include "PreferenceScreen.h"
#include "ReportSettingsEditor.h"

class QuickPrintView : public PreferenceView, public ReportSettingsEditor {
 public:
  explicit QuickPrintView(const kit::Rect& frame);

  CustomLabel& header() const { return labelHeader(); }
  CustomLabel& footer() const { return labelSubHeader(); }
  CustomBox& quickPrintbox() const { return *quickPrintbox_; }
  MyCheckBox& checkBoxButton() const { return *checkBoxButton_; }

  void setActionForcheckBoxButton();
  // Applies the check box and writes the file (also when the screen goes, meter or not).
  bool updateReportObject() override;
  // The quick-print choice.
  void applyToReportSettings(CReportSettingVO& settings) override;
  bool cleanUpViews() override;
  void viewOnScreenAction() override;
  std::string screenModelName() const override { return "QuickPrintModel"; }

 private:
  std::shared_ptr<CustomBox> quickPrintbox_;
  std::shared_ptr<MyCheckBox> checkBoxButton_;
};
