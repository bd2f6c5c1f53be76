#pragma once
// The print-colour preference screen's view: a black-and-white tile and a colour tile that
// behave as a radio choice; each click applies the choice to the report settings and writes
// the report preferences file.
#include <memory>

#include "CustomBox.h"
#include "MyReportImageView.h"
#include "PreferenceScreen.h"
#include "ReportSettingsEditor.h"

class PrintColorView : public PreferenceView, public MyReportImageViewDelegate, public ReportSettingsEditor {
 public:
  explicit PrintColorView(const kit::Rect& frame);

  CustomLabel& header() const { return labelHeader(); }
  CustomLabel& footer() const { return labelSubHeader(); }
  CustomBox& outerbox() const { return *outerbox_; }
  MyReportImageView& selectBnW() const { return *selectBnW_; }
  MyReportImageView& selectColored() const { return *selectColored_; }
  CustomLabel& BnWLabel() const { return *BnW_; }
  CustomLabel& coloredLabel() const { return *colored_; }

  void mouseClickedInReport(MyReportImageView& tile) override;
  bool updateReportObject() override;
  // The colour-print choice.
  void applyToReportSettings(CReportSettingVO& settings) override;
  bool cleanUpViews() override;
  void viewOnScreenAction() override;
  std::string screenModelName() const override { return "PrintColorModel"; }

 private:
  std::shared_ptr<CustomBox> outerbox_;
  std::shared_ptr<MyReportImageView> selectBnW_, selectColored_;
  std::shared_ptr<CustomLabel> BnW_, colored_;
};
