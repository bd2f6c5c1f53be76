#pragma once
// The help box that meter, settings and report screens put beside their content: the support
// icon, an orange header line, a grey footer line and a blue message line that opens the local
// user's guide when clicked.
#include <memory>
#include <string>

#include "CustomLabel.h"
#include "ImageView.h"

class OnlineSupportIcon : public kit::View {
 public:
  explicit OnlineSupportIcon(const kit::Rect& frame);

  // Builds the icon and the three lines; the first and last arguments of the original interface
  // had no effect and are not taken.
  void createOnlineSupport(const std::string& header, const std::string& footer, const std::string& message);
  void addSupportIcon(kit::View& view);
  // Link style: the first characters (as many as the link words of string 1689) in blue.
  static void createLink(CustomLabel& label, const std::string& message);
  // The user's guide beside the application bundle, in the string table's language.
  static std::string userGuidePath();
  // Opens the user's guide; while none has been fetched, an alert tells the user so.
  static void guideAction();

  CustomLabel* header() const { return header_.get(); }
  CustomLabel* footer() const { return footer_.get(); }
  CustomLabel* hyperlink() const { return hyperlink_.get(); }

 private:
  std::shared_ptr<kit::ImageView> icon_;
  std::shared_ptr<CustomLabel> header_, footer_, hyperlink_;
};
