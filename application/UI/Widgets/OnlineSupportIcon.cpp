/*
 * Lays out a help box of a picture and three text lines, and opens a PDF guide from the file
 * system or tells the user it is not there. createOnlineSupport places the texts to the right of
 * the picture and makes the last one clickable through createLink and guideAction. guideAction
 * builds the path anew at each click, so a guide put in place while the box is shown is found.
 * addSupportIcon then hangs the finished box into a screen's view.
 */
#include "OnlineSupportIcon.h"

#include <sys/stat.h>

#include <algorithm>

#include "AlertBox.h"
#include "AppBundle.h"
#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "URLOpener.h"
#include "fileio.h"

namespace {
constexpr int kNoGuideText = 2070;
constexpr int kNoGuideDetail = 2071;
constexpr int kOkText = 1202;
}  // namespace

OnlineSupportIcon::OnlineSupportIcon(const kit::Rect& frame) : kit::View(frame) {}

void OnlineSupportIcon::createOnlineSupport(const std::string& header, const std::string& footer,
                                            const std::string& message) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  const double w = frame().width, h = frame().height;
  std::shared_ptr<kit::Image> picture = loadBundleImage("SupportIcon.png");
  // Without the picture the size is zero by zero, and the texts begin at twentyPixelMeasure from
  // the left edge.
  const kit::Size iconSize = picture ? picture->size() : kit::Size{};
  icon_ = std::make_shared<kit::ImageView>(kit::Rect(0, 18, iconSize.width, iconSize.height), picture);
  icon_->setImageScaling(kit::ImageScaling::None);
  addSubview(icon_);

  const double x = iconSize.width + state.twentyPixelMeasure();
  header_ = std::make_shared<CustomLabel>(kit::Rect(x, 0.7 * h, w, 20), header);
  header_->setFont(toKitFont(state.textFontBoldWithSize16()));
  header_->setTextColor(kit::Color::rgb(1.0, 0.556863, 0.113725));
  addSubview(header_);

  footer_ = std::make_shared<CustomLabel>(kit::Rect(x, 0.5 * h, w, 8), footer);
  footer_->setFont(toKitFont(state.instructionTextFont()));
  footer_->setTextColor(toKitColor(state.informativeTextColor()));
  addSubview(footer_);

  // A long message takes two lines of the box's width less the icon's room. A line is reckoned
  // at 5.75 points a character, or at the width the text is drawn in where that is more (a
  // language of wider words would otherwise lose its line's end).
  hyperlink_ = std::make_shared<CustomLabel>(kit::Rect(x, 0.15 * h, 1e4, 20));
  // The text goes in while the label is still 10000 points wide, since the width reckoned below
  // asks the label for its drawn size.
  createLink(*hyperlink_, message);
  double width = std::max(5.75 * static_cast<double>(characterCount(message)),
                          hyperlink_->textSize().width + 2 * kit::Label::kTextInset + 1);
  double height = 20;
  // With a box 400 points wide the limit is 285: 40 characters reckon 230 points and stay on one
  // line, while 50 reckon 287.5 and get the 285 by 40 frame.
  if (width > w - 115) {
    width = w - 115;
    height = 40;
  }
  hyperlink_->setFrame(kit::Rect(x, 0.15 * h, width, height));
  hyperlink_->setAction([](kit::Control&) { guideAction(); });
  addSubview(hyperlink_);
}

// shared_from_this needs the box to be owned by a shared_ptr already, so it cannot be a local or a
// plain member object.
void OnlineSupportIcon::addSupportIcon(kit::View& view) { view.addSubview(shared_from_this()); }

void OnlineSupportIcon::createLink(CustomLabel& label, const std::string& message) {
  const size_t linkCharacters = characterCount(AppConfig::sharedConfigFile().getValueOfKey(1689));
  // The cut is counted in characters, not bytes, while the rest is taken from link.size(), the
  // byte length of that cut, so the two pieces join without loss or overlap. A message no longer
  // than the link words is blue throughout.
  const std::string link = firstCharacters(message, linkCharacters);
  kit::AttributedString text;
  kit::TextAttributes blue;
  blue.color = kit::Color::platformBlue();
  text.append(link, blue);
  if (link.size() < message.size()) text.append(message.substr(link.size()));
  label.setAttributedStringValue(text);
}

std::string OnlineSupportIcon::userGuidePath() {
  const std::string bundle = AppBundle::bundlePath();
  // Drops the last path component: a bundle at /opt/App gives /opt.
  const std::string beside = bundle.substr(0, bundle.find_last_of('/'));
  return beside + "/User Guide/OQ2.0_" + AppConfig::sharedConfigFile().getValueOfKey(1000) + ".pdf";
}

void OnlineSupportIcon::guideAction() {
  const std::string path = userGuidePath();
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    kit::URLOpener::openDocument(path);
    return;
  }
  eprintf(0, "User's Guide not found\n");
  // No guide has been fetched yet: the user is told so, not only the log.
  const GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  const AppConfig& strings = AppConfig::sharedConfigFile();
  static auto* notice = new std::shared_ptr<AlertBox>();  // lives until the program ends
  *notice = std::make_shared<AlertBox>(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight()));
  AlertBox& alert = **notice;
  alert.createMyAlertBoxWithButton(1, strings.getValueOfKey(kNoGuideText), strings.getValueOfKey(kNoGuideDetail),
                                   strings.getValueOfKey(kOkText), "", "", false);
  // The alert keeps this action, so a shared_ptr captured in it would make the alert own itself
  // and never be freed when a later notice replaces it.
  std::weak_ptr<AlertBox> weak = *notice;
  alert.setAction_FirstButton([weak] {
    if (auto open = weak.lock()) open->closeAlertBox();
  });
  alert.beginAlertBox();
}
