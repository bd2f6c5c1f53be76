#pragma once
// The tool bar of the report viewer: the report list, the previous- and next-page arrows with
// "page / pages" between them, and the Print, Save, Modify and close buttons. It pages through
// the report set as the one document the report view planned: the list, the arrows and the page
// total all read that plan, so they cannot disagree with each other or with a saved file.
#include <functional>
#include <memory>
#include <string>

#include "CustomButton.h"
#include "CustomComboBox.h"
#include "Label.h"
#include "View.h"

class ReportView;

class ReportViewerComponent : public kit::View {
 public:
  // `reportView` is the view the pages are shown on; the set must be loaded into it.
  ReportViewerComponent(const kit::Rect& frame, std::shared_ptr<ReportView> reportView);

  // Tells the user what went wrong (the application's alert with the string-table text of
  // `messageId` and the reason); replaceable for embedding.
  using MessageHandler = std::function<void(int messageId, const std::string& detail)>;
  void setMessageHandler(MessageHandler handler) { tell_ = std::move(handler); }

  // ---- the controls' actions
  void comboBoxClick(int item);
  void increasePage();
  void reducePage();
  void printAction();
  void saveActionWithOutAutoSave();
  void modifyAction();
  void closeAction();

  int pageNo() const { return pageNo_; }
  int numberofPages() const;
  std::string pageText() const { return text_->stringValue(); }

  CustomComboBox& reportList() const { return *reportViewerComboBox_; }
  CustomButton& backArrow() const { return *back_; }
  CustomButton& forwardArrow() const { return *forward_; }
  CustomButton& printButton() const { return *printButton_; }
  CustomButton& saveButton() const { return *saveButton_; }
  CustomButton& modifyButton() const { return *modifyButton_; }
  CustomButton& closeButton() const { return *closeButton_; }

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 private:
  void setupView();
  void showPage(int page);
  void tell(int messageId, const std::string& detail);
  // Asks before a saved file replaces one of the same name.
  static bool mayReplace(const std::string& path);

  std::shared_ptr<ReportView> reportView_;
  std::shared_ptr<CustomComboBox> reportViewerComboBox_;
  // The arrows and the plate between them that the page number is shown on.
  std::shared_ptr<CustomButton> back_, lblbtn_, forward_;
  std::shared_ptr<kit::Label> text_;
  std::shared_ptr<CustomButton> printButton_, saveButton_, modifyButton_;
  std::shared_ptr<CustomButton> closeButton_;
  MessageHandler tell_;
  int pageNo_ = 1;
};
